/*
 * Builds the shop window: labelled boxes and buttons at fixed places above a browser pane, each
 * reached later by its object name through access_. The constructor applies the form and then
 * loads saved values. It next builds the page capture over the pane and the shop harvest over the
 * capture, and only then connects the buttons, which all forward to the harvest. closeEvent saves
 * the values and stops the harvest.
 */
#include "ui/shop_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "harvest/page_capture.h"
#include "harvest/shop_harvest.h"
#include "settings/network_settings.h"
#include "settings/shop_window_settings.h"
#include "ui/accessible_names.h"
#include "ui/browser_pane.h"
#include "ui/desktop.h"
#include "ui/form_widgets.h"
#include "ui/place_control.h"
#include "ui/qt_capture_timing.h"

using namespace Qt::Literals::StringLiterals;

namespace qm {

namespace {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;
// The pane fills the window below the two rows of controls.
constexpr int kPaneTop = 72;

}  // namespace

ShopWindow::ShopWindow(SettingsFile& settings, MessageBoxes& messages, Desktop& desktop, BrowserEngine& engine,
                       QWidget* owner, CaptureTiming timing)
    : QWidget(owner, Qt::Window), settings_(settings), desktop_(desktop), access_(*this) {
    // The adjusted timing is given to the pane below and then moved into the capture, so both wait
    // with the same sleeps.
    timing = window_capture_timing(std::move(timing));
    setObjectName(u"店铺窗口"_s);
    resize(kClientWidth, kClientHeight);
    setMinimumSize(520, 240);

    place(new QLabel(this), u"标签1"_s, 8, 8, 64, 24);
    place(new QLineEdit(this), u"编辑框数据包文件"_s, 72, 8, 400, 24);
    auto* choose = place(new QPushButton(this), u"按钮选择"_s, 472, 8, 24, 24);
    place(new QLabel(this), u"标签2"_s, 8, 40, 64, 24);
    place(new QLineEdit(this), u"编辑框店铺地址"_s, 72, 40, 400, 24);
    // Each box is announced by the label before it.
    label_controls(*this, {{u"标签1"_s, u"编辑框数据包文件"_s}, {u"标签2"_s, u"编辑框店铺地址"_s}});
    auto* help = place(new QPushButton(this), u"按钮1"_s, 472, 40, 24, 24);
    auto* count = place(new QPushButton(this), u"按钮查询宝贝数"_s, 512, 8, 280, 24);
    auto* start = place(new QPushButton(this), u"按钮开始"_s, 512, 40, 280, 24);
    pane_ = create_browser_pane(engine, *this, kPaneTop, timing);

    // The form is applied before the settings load, so the saved values land on controls the form
    // has already set up.
    apply_form(*this, access_, shop_window_form());
    load_shop_window_settings(settings_, access_);

    capture_ = std::make_unique<PageCapture>(*pane_, messages, std::move(timing));
    // The request interval is read once here; a later change to the network settings does not
    // reach this harvest.
    harvest_ = std::make_unique<ShopHarvest>(ShopHarvestEnvironment{
        access_, messages, *capture_, read_network_settings(settings_).request_interval_ms});
    connect(choose, &QPushButton::clicked, this, &ShopWindow::choose_output_file);
    connect(help, &QPushButton::clicked, this, [this] { harvest_->click_address_help(); });
    connect(count, &QPushButton::clicked, this, [this] { harvest_->click_count(); });
    connect(start, &QPushButton::clicked, this, [this] { harvest_->click_start(); });
}

ShopWindow::~ShopWindow() = default;

void ShopWindow::closeEvent(QCloseEvent* event) {
    // Values are saved from the controls as the user left them, before the harvest is stopped.
    save_shop_window_settings(settings_, access_);
    // Work still under way ends at its next stop check, not behind a hidden window.
    harvest_->stop();
    event->accept();
}

void ShopWindow::choose_output_file() {
    auto* path = findChild<QLineEdit*>(u"编辑框数据包文件"_s);
    const QString chosen = desktop_.choose_save_file(
        this, u"选择数据包文件："_s, path->text(),
        u"文本文件（*.txt）(*.txt *.text);;配置文件（*.ini）(*.ini *.inf);;全部文件（*.*）(*)"_s);
    // A cancelled chooser returns an empty string and leaves the box unchanged.
    if (!chosen.isEmpty()) path->setText(chosen);
}

}  // namespace qm
