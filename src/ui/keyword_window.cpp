/*
 * Builds the keyword window with controls at fixed positions, each named so that WindowAccess, the
 * form and the settings find it by objectName, and wires its buttons. The order matters: the
 * controls are built, the form fills the combos and initial values, saved settings then overwrite
 * them, and the mode-2 rule finally sets the dependent check box. Closing saves the settings and
 * asks a running harvest to stop.
 */
#include "ui/keyword_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "settings/keyword_window_settings.h"
#include "settings/network_settings.h"
#include "settings/settings_file.h"
#include "text/gbk.h"
#include "ui/accessible_names.h"
#include "ui/desktop.h"
#include "ui/form_widgets.h"
#include "ui/place_control.h"

using namespace Qt::Literals::StringLiterals;

namespace qm {

namespace {

// The fixed client size; the two rows of controls end at y 68 (44 + 24), so the pane starting at
// kPaneTop leaves an 8-pixel gap below them.
constexpr int kClientWidth = 800;
constexpr int kClientHeight = 560;
constexpr int kPaneTop = 76;

}  // namespace

// harvest_ is built from access_, so access_ must come before harvest_ in the class declaration;
// the request interval is read from the network settings once, here.
KeywordWindow::KeywordWindow(SettingsFile& settings, MessageBoxes& messages, Desktop& desktop, WebAccess& web,
                             BrowserEngine& engine, QWidget* owner)
    : QWidget(owner, Qt::Window),
      settings_(settings),
      desktop_(desktop),
      access_(*this),
      harvest_(HarvestEnvironment{access_, messages, web, read_network_settings(settings).request_interval_ms}) {
    setObjectName(u"关键词窗口"_s);
    setFixedSize(kClientWidth, kClientHeight);
    build(engine);
    apply_form(*this, access_, keyword_window_form());
    // The saved values come after apply_form so that they replace the form's initial ones.
    load_keyword_window_settings(settings_, access_);
    apply_mode2_rule();
}

void KeywordWindow::build(BrowserEngine& engine) {
    place(new QLabel(this), u"标签1"_s, 8, 10, 40, 24);
    place(new QComboBox(this), u"组合框排序"_s, 48, 10, 72, 24);
    place(new QLabel(this), u"标签2"_s, 136, 10, 40, 24);
    place(new QLineEdit(this), u"编辑框页数"_s, 176, 10, 40, 24);
    place(new QLabel(this), u"标签3"_s, 232, 10, 52, 24);
    place(new QLineEdit(this), u"编辑框关键词"_s, 284, 10, 200, 24);
    auto* collect = place(new QPushButton(this), u"按钮采集"_s, 500, 8, 96, 28);
    place(new QLabel(this), u"标签4"_s, 8, 44, 64, 24);
    place(new QLineEdit(this), u"编辑框保存"_s, 72, 44, 320, 24);
    auto* choose = place(new QPushButton(this), u"按钮选择"_s, 396, 44, 88, 24);
    auto* mode2 = place(new QCheckBox(this), u"选择框模式2"_s, 500, 44, 112, 24);
    place(new QCheckBox(this), u"选择框模式2强制"_s, 620, 44, 150, 24);
    // The start page on the first activation, new windows refused.
    pane_ = create_browser_pane(engine, *this, kPaneTop);
    // Plain text keeps every caption from being taken as rich text.
    for (QLabel* label : findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    // Each box is announced by the label before it; the check boxes by their captions.
    label_controls(*this, {
                              {u"标签1"_s, u"组合框排序"_s},
                              {u"标签2"_s, u"编辑框页数"_s},
                              {u"标签3"_s, u"编辑框关键词"_s},
                              {u"标签4"_s, u"编辑框保存"_s},
                          });

    connect(collect, &QPushButton::clicked, this, [this] { harvest_.click_harvest(); });
    connect(choose, &QPushButton::clicked, this, &KeywordWindow::choose_output_file);
    connect(mode2, &QCheckBox::clicked, this, &KeywordWindow::apply_mode2_rule);
}

void KeywordWindow::apply_mode2_rule() {
    // Enables 选择框模式2强制 only while 选择框模式2 is checked; it runs on clicks and after the settings
    // load, because a check state set by code emits no clicked signal.
    findChild<QCheckBox*>(u"选择框模式2强制"_s)->setEnabled(findChild<QCheckBox*>(u"选择框模式2"_s)->isChecked());
}

void KeywordWindow::choose_output_file() {
    auto* path = findChild<QLineEdit*>(u"编辑框保存"_s);
    const QString chosen = desktop_.choose_file(this, path->text(), u"文本文件(*.txt);;全部文件(*.*)"_s, u"txt"_s);
    // An empty result means cancelled, and the path field keeps what it had.
    if (!chosen.isEmpty()) path->setText(chosen);
}

void KeywordWindow::closeEvent(QCloseEvent* event) {
    save_keyword_window_settings(settings_, access_);
    // A harvest still running stops at its next check instead of going on
    // behind a window that is gone.
    if (harvest_.state() == KeywordHarvestState::running) harvest_.request_stop();
    event->accept();
}

}  // namespace qm
