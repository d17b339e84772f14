/*
 * Builds the main window: a toolbar of picture boxes with link labels, three grouped steps of
 * controls at fixed positions, and the handlers behind them. Settings load at the first
 * activation, or earlier before any click or close that needs them, and they are saved on close
 * and from the toolbar. The harvesting, sign-in and overview windows are made on first use and
 * then reused; each needs its collaborators (engine, web access, cookies, store) to be present,
 * and without them the press does nothing. The collection run, when present, receives the start
 * clicks.
 */
#include "ui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "collect/collection_run.h"
#include "collect/table_export.h"
#include "harvest/shop_harvest.h"
#include "market/market_rules.h"
#include "store/review_store.h"
#include "text/regex_object.h"
#include "settings/main_window_settings.h"
#include "window/message_box.h"
#include "settings/settings_file.h"
#include "web/sign_in_status.h"
#include "text/gbk.h"
#include "web/shared_cookies.h"
#include "web/web_access.h"
#include "ui/accessible_names.h"
#include "ui/desktop.h"
#include "ui/form_widgets.h"
#include "ui/help_texts.h"
#include "ui/keyword_window.h"
#include "ui/picture_box.h"
#include "ui/place_control.h"
#include "ui/qt_text.h"
#include "ui/review_overview_window.h"
#include "ui/shop_window.h"
#include "ui/sign_in_window.h"
#include "ui/spaced_label.h"
#include "ui/text_dialog.h"

using namespace Qt::Literals::StringLiterals;

namespace qm {

namespace {

// The client area; with the platform's frame the window is 670 x 568.
constexpr int kClientWidth = 664;
// The width and height of the client area; setFixedSize keeps the window at exactly this size.
constexpr int kClientHeight = 540;

// Labels show their text as plain text, so captions loaded from the form are never read as rich
// text.
QLabel* add_label(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* label = place(new QLabel(parent), name, left, top, width, height);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Each helper places a control by name and position and returns it with its own type, so callers
// can connect its signals.
QPushButton* add_button(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    return place(new QPushButton(parent), name, left, top, width, height);
}

QLineEdit* add_edit(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    return place(new QLineEdit(parent), name, left, top, width, height);
}

QCheckBox* add_check(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    return place(new QCheckBox(parent), name, left, top, width, height);
}

// The title that every message box of this window shares.
const std::string& info_title() { return "信息："_gbk; }

}  // namespace

MainWindow::MainWindow(SettingsFile& settings, MessageBoxes& messages, Desktop& desktop,
                       TextDialogArgs& dialog_args, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      messages_(messages),
      desktop_(desktop),
      dialog_args_(dialog_args),
      access_(*this) {
    setObjectName(u"主窗口"_s);
    setFixedSize(kClientWidth, kClientHeight);

    build_toolbar();
    build_step_one();
    build_step_two();
    build_step_three();
    // The controls come first, then the form's values, then the replace rule on those initial
    // values; the saved settings come only at activation.
    apply_form(*this, access_, main_window_form());
    apply_replace_rule();
    name_input_controls();
}

// Every box is announced by the label before it; the three with none (the
// replacement pair follows a check box and "为", the extension follows the
// folder) by what they hold. Check boxes are announced by their captions;
// the two ".." buttons by what they choose.
void MainWindow::name_input_controls() {
    label_controls(*this, {
                              {u"标签1"_s, u"编辑框商品ID文件"_s},
                              {u"标签9"_s, u"编辑框序号"_s},
                              {u"标签8"_s, u"组合框类型"_s},
                              {u"标签7"_s, u"编辑框字数"_s},
                              {u"标签4"_s, u"编辑框页数"_s},
                              {u"标签3"_s, u"编辑框组合"_s},
                              {u"标签5"_s, u"编辑框保存目录"_s},
                          });
    name_controls(*this, {
                             {u"编辑框匹配式"_s, u"匹配式"_s},
                             {u"编辑框替换式"_s, u"替换式"_s},
                             {u"编辑框扩展名"_s, u"扩展名"_s},
                             {u"按钮2"_s, u"选择商品ID文件"_s},
                             {u"按钮选择目录"_s, u"选择保存目录"_s},
                         });
}

void MainWindow::build_toolbar() {
    // One toolbar entry: the object names of the picture box and its link label, the picture's
    // resource path, and the address to open (empty for the save and help entries).
    struct Picture {
        const char16_t* box;
        const char16_t* link;
        const char16_t* picture;
        const char* address;
    };
    const Picture pictures[] = {
        {u"图片框保存", u"超级链接框保存", u":/pictures/save.svg", ""},
        {u"图片框更新", u"超级链接框更新", u":/pictures/update.svg", links::updates_page},
        {u"图片框操作", u"超级链接框操作", u":/pictures/help.svg", ""},
        {u"图片框软件", u"超级链接框软件", u":/pictures/software.svg", links::software_page},
        {u"图片框QQ", u"超级链接框QQ", u":/pictures/contact.svg", links::contact_page},
    };
    // Boxes are 64 wide and sit side by side from x 0, so the five of them end at 320, where the
    // banner begins.
    int left = 0;
    for (const Picture& p : pictures) {
        auto* box = place(new PictureBox(QString::fromUtf16(p.picture), this), QString::fromUtf16(p.box), left, 0,
                          64, 90);
        // The link label is a child of the box, placed in its bottom strip (y 63, 24 high), so it
        // moves with the box.
        auto* link = place(new LinkLabel(QString(), QString::fromUtf8(p.address), box),
                           QString::fromUtf16(p.link), 0, 63, 63, 24);
        left += 64;

        // Save and help get their own handlers; the other three entries open their address.
        const QString name = box->objectName();
        if (name == u"图片框保存"_s) {
            connect(box, &PictureBox::pressed, this, &MainWindow::save_from_toolbar);
            connect(link, &LinkLabel::pressed, this, &MainWindow::save_from_toolbar);
        } else if (name == u"图片框操作"_s) {
            connect(box, &PictureBox::pressed, this, &MainWindow::show_operation_help);
            connect(link, &LinkLabel::pressed, this, &MainWindow::show_operation_help);
        } else {
            // The picture opens the address its link text carries, as the link does.
            const auto open = [this, link] { desktop_.open_link(link->address()); };
            connect(box, &PictureBox::pressed, this, open);
            connect(link, &LinkLabel::pressed, this, open);
        }
    }
    // The banner spans x 320 to 664, the rest of the row.
    auto* banner = place(new PictureBox(u":/pictures/banner.svg"_s, this), u"图片框官网"_s, 320, 0, 344, 90);
    connect(banner, &PictureBox::pressed, this,
            [this] { desktop_.open_link(QString::fromUtf8(links::home_page)); });
    // The sign-in entry and its status lie over the banner's right end, so
    // the three steps below keep their places.
    auto* sign_in = place(new PictureBox(u":/pictures/sign_in.svg"_s, this), u"图片框登录"_s, 576, 0, 88, 72);
    // The sign-in link has no text or address of its own; its presses open the sign-in window, as
    // the picture's do.
    auto* sign_in_link = place(new LinkLabel(QString(), QString(), sign_in), u"超级链接框登录"_s, 0, 50, 88, 20);
    connect(sign_in, &PictureBox::pressed, this, &MainWindow::open_sign_in_window);
    connect(sign_in_link, &LinkLabel::pressed, this, &MainWindow::open_sign_in_window);
    // Centred under the sign-in entry; show_sign_in_status gives it its text.
    add_label(this, u"标签登录状态"_s, 568, 70, 96, 20)->setAlignment(Qt::AlignCenter);
    // The export entry sits beside the sign-in entry, over the banner too.
    auto* export_box = place(new PictureBox(u":/pictures/export.svg"_s, this), u"图片框导出"_s, 508, 0, 68, 72);
    auto* export_link = place(new LinkLabel(QString(), QString(), export_box), u"超级链接框导出"_s, 0, 50, 68, 20);
    connect(export_box, &PictureBox::pressed, this, &MainWindow::export_table);
    connect(export_link, &LinkLabel::pressed, this, &MainWindow::export_table);
    // The overview entry takes x 440 to 508, the export entry 508 to 576, and the sign-in entry
    // 576 to 664, so the three abut.
    auto* overview = place(new PictureBox(u":/pictures/overview.svg"_s, this), u"图片框概览"_s, 440, 0, 68, 72);
    auto* overview_link = place(new LinkLabel(QString(), QString(), overview), u"超级链接框概览"_s, 0, 50, 68, 20);
    connect(overview, &PictureBox::pressed, this, &MainWindow::open_overview);
    connect(overview_link, &LinkLabel::pressed, this, &MainWindow::open_overview);

    // A 2-pixel sunken line under the 90-high toolbar separates it from the steps.
    auto* line = place(new QFrame(this), u"标签10"_s, 0, 91, kClientWidth, 2);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
}

void MainWindow::build_step_one() {
    // Group 1 starts at y 104; children of a group are placed relative to the group.
    auto* group = place(new QGroupBox(this), u"分组框1"_s, 8, 104, 648, 94);
    auto* keyword = add_button(group, u"按钮按关键词"_s, 8, 24, 304, 24);
    auto* by_shop = add_button(group, u"按钮按店铺"_s, 328, 24, 304, 24);
    add_label(group, u"标签1"_s, 8, 58, 72, 24);
    add_edit(group, u"编辑框商品ID文件"_s, 80, 58, 360, 24);
    auto* choose_file = add_button(group, u"按钮2"_s, 440, 58, 24, 24);
    place(new SpacedLabel(group), u"标签9"_s, 488, 58, 144, 24);
    // Lies over the gap in the label.
    add_edit(group, u"编辑框序号"_s, 520, 58, 32, 24)->raise();

    connect(choose_file, &QPushButton::clicked, this, &MainWindow::choose_item_file);
    connect(keyword, &QPushButton::clicked, this, &MainWindow::open_keyword_window);
    connect(by_shop, &QPushButton::clicked, this, &MainWindow::open_shop_window);
}

void MainWindow::build_step_two() {
    // Group 2 starts at y 208, ten pixels below group 1's end at 198 (104 + 94).
    auto* group = place(new QGroupBox(this), u"分组框2"_s, 8, 208, 648, 93);
    add_label(group, u"标签8"_s, 8, 24, 60, 24);
    place(new QComboBox(group), u"组合框类型"_s, 71, 26, 65, 20);
    add_label(group, u"标签7"_s, 160, 24, 88, 24);
    add_edit(group, u"编辑框字数"_s, 248, 24, 48, 24);
    add_label(group, u"标签4"_s, 336, 24, 64, 24);
    add_edit(group, u"编辑框页数"_s, 400, 24, 48, 24);
    add_check(group, u"选择框标题打乱"_s, 488, 24, 68, 24);
    add_check(group, u"选择框内容打乱"_s, 571, 24, 68, 24);
    auto* replace = add_check(group, u"选择框过滤"_s, 8, 56, 72, 24);
    add_edit(group, u"编辑框匹配式"_s, 72, 56, 245, 24);
    add_label(group, u"标签6"_s, 323, 56, 12, 24);
    add_edit(group, u"编辑框替换式"_s, 339, 56, 221, 24);
    add_check(group, u"选择框正则"_s, 571, 61, 68, 16);

    // clicked fires only when the user toggles the box, so the constructor and load_settings also
    // call apply_replace_rule themselves.
    connect(replace, &QCheckBox::clicked, this, &MainWindow::apply_replace_rule);
}

void MainWindow::build_step_three() {
    // Group 3 runs from y 312 to 528, leaving 12 pixels of the 540-high client area below it.
    auto* group = place(new QGroupBox(this), u"分组框3"_s, 8, 312, 648, 216);
    add_label(group, u"标签3"_s, 8, 16, 64, 24);
    auto* reference = add_button(group, u"按钮引用说明"_s, 72, 16, 88, 24);
    auto* start = add_button(group, u"按钮采集"_s, 256, 8, 248, 32);
    add_check(group, u"选择框仅信息框"_s, 518, 8, 120, 32);
    // In the free space between the reference button and the start button.
    add_check(group, u"选择框只采新评论"_s, 164, 16, 88, 24);
    place(new QPlainTextEdit(group), u"编辑框组合"_s, 8, 40, 624, 128);
    add_label(group, u"标签5"_s, 8, 176, 64, 24);
    add_edit(group, u"编辑框保存目录"_s, 72, 176, 496, 24);
    add_edit(group, u"编辑框扩展名"_s, 568, 176, 40, 24);
    auto* choose_directory = add_button(group, u"按钮选择目录"_s, 609, 176, 24, 24);

    connect(reference, &QPushButton::clicked, this, &MainWindow::show_template_reference);
    connect(start, &QPushButton::clicked, this, &MainWindow::start_clicked);
    connect(choose_directory, &QPushButton::clicked, this, &MainWindow::choose_output_directory);
}

bool MainWindow::event(QEvent* event) {
    // Settings load on the first activation only; loaded_ keeps later activations from reloading
    // over the user's edits. The event then still goes on to QWidget.
    if (event->type() == QEvent::WindowActivate && !loaded_) load_settings();
    return QWidget::event(event);
}

// A click or a close can reach the window before it was ever activated (no
// window manager, a click that activates): load first, so a run never uses
// the initial values and a close never overwrites the file with them.
void MainWindow::ensure_settings_loaded() {
    if (!loaded_) load_settings();
}

void MainWindow::load_settings() {
    loaded_ = true;
    load_main_window_settings(settings_, access_);
    // The replace rule runs again because a check state loaded by code emits no clicked signal.
    apply_replace_rule();
}

void MainWindow::save_settings() { save_main_window_settings(settings_, access_); }

void MainWindow::closeEvent(QCloseEvent* event) {
    ensure_settings_loaded();
    save_settings();
    if (shop_window_) shop_window_->close();
    // A run still in progress stops at its next check instead of going on
    // behind a window that is gone.
    if (run_ && run_->state() == CollectionState::running) run_->request_stop();
    // The program ends with this window: the harvesting windows close first, saving theirs.
    if (keyword_window_ && keyword_window_->isVisible()) keyword_window_->close();
    event->accept();
}

// One shop window: a second press brings the open one to the front.
void MainWindow::open_shop_window() {
    // Without an engine nothing opens; the window is made once, given the market rules, and kept
    // as a child for later presses.
    if (!engine_) return;
    if (!shop_window_) {
        shop_window_ = new ShopWindow(settings_, messages_, desktop_, *engine_, this);
        shop_window_->harvest().set_market_rules(rules_);
    }
    shop_window_->show();
    shop_window_->raise();
    shop_window_->activateWindow();
}

void MainWindow::apply_replace_rule() {
    // Enables the match and replacement edits and 选择框正则 only while 选择框过滤 is checked.
    const bool enabled = findChild<QCheckBox*>(u"选择框过滤"_s)->isChecked();
    for (const QString& name : {u"编辑框匹配式"_s, u"编辑框替换式"_s, u"选择框正则"_s})
        findChild<QWidget*>(name)->setEnabled(enabled);
}

void MainWindow::choose_item_file() {
    auto* path = findChild<QLineEdit*>(u"编辑框商品ID文件"_s);
    const QString chosen =
        desktop_.choose_file(this, path->text(), u"文本文件(*.txt);;全部文件(*.*)"_s, u"txt"_s);
    if (!chosen.isEmpty()) path->setText(chosen);
}

void MainWindow::choose_output_directory() {
    auto* directory = findChild<QLineEdit*>(u"编辑框保存目录"_s);
    // The chosen folder is trimmed; an empty result, as on cancel, leaves the field unchanged.
    const QString chosen = desktop_.choose_folder(u"选择一个保存的目录："_s, directory->text()).trimmed();
    if (!chosen.isEmpty()) directory->setText(chosen);
}

void MainWindow::save_from_toolbar() {
    ensure_settings_loaded();
    settings_.take_write_failures();  // only this save's count
    save_settings();
    // A nonzero count shows the settings file's own failure message as a warning; a zero count
    // shows the plain done notice.
    const WriteFailures failed = settings_.take_write_failures();
    if (failed.count)
        messages_.show_message(settings_.save_failed_message(failed), info_title(), MessageIcon::warning,
                               MessageButtons::ok);
    else
        messages_.show_message("保存完毕！"_gbk, info_title(), MessageIcon::none, MessageButtons::ok);
}

void MainWindow::show_operation_help() {
    messages_.show_message(operation_help_text(), info_title(), MessageIcon::none, MessageButtons::ok);
}

void MainWindow::show_template_reference() {
    std::string unused;
    show_text_dialog(dialog_args_, messages_, desktop_, unused, this, "模板里引用评论项目，下面是可引用项目说明："_gbk,
                     {}, template_reference_text(), {}, 0, 0, 0, true, false, 0, false);
}

// One sign-in window: a second press brings the open one to the front.
void MainWindow::open_sign_in_window() {
    if (!cookies_ || !engine_) return;
    if (!sign_in_window_) {
        // The address a test gives, else the marketplace's sign-in page as the rules name it.
        QString address = sign_in_address_;
        if (address.isEmpty() && rules_) address = from_gbk(rules_->verification.sign_in_address);
        // The constructor that takes an address is used only when one was found; otherwise
        // SignInWindow makes its own choice.
        sign_in_window_ = address.isEmpty() ? new SignInWindow(*cookies_, *engine_, messages_, this)
                                            : new SignInWindow(*cookies_, *engine_, messages_, this, address);
    }
    sign_in_window_->show();
    sign_in_window_->raise();
    sign_in_window_->activateWindow();
}

MainWindow::~MainWindow() {
    // The listener is removed so that the shared cookies never call back into a destroyed window.
    if (cookies_) cookies_->remove_listener(cookies_listener_);
}

void MainWindow::set_shared_cookies(SharedCookies& cookies) {
    // A second call first drops the listener on the earlier store, so only one store updates the
    // label.
    if (cookies_) cookies_->remove_listener(cookies_listener_);
    cookies_ = &cookies;
    // Every change to the shared cookies refreshes the status label, and it is also shown once
    // right away.
    cookies_listener_ = cookies.add_listener([this] { show_sign_in_status(); });
    show_sign_in_status();
}

void MainWindow::show_sign_in_status() {
    auto* status = findChild<QLabel*>(u"标签登录状态"_s);
    // Without shared cookies the label is empty; the tooltip repeats the text, which can be longer
    // than the 96-wide label.
    const QString text = cookies_ ? from_gbk(sign_in_status(cookies_->cookies())) : QString();
    status->setText(text);
    status->setToolTip(text);
}

// One keyword window at most: a second press brings the open one to the front.
void MainWindow::open_keyword_window() {
    // Both the web access and the engine are needed; without either, the press does nothing.
    if (!web_ || !engine_) return;
    if (!keyword_window_) {
        keyword_window_ = new KeywordWindow(settings_, messages_, desktop_, *web_, *engine_, this);
        keyword_window_->set_verification_prompt(verification_);
        keyword_window_->harvest().set_market_rules(rules_);
    }
    keyword_window_->show();
    keyword_window_->raise();
    keyword_window_->activateWindow();
}

void MainWindow::export_table() {
    if (!store_) return;
    ensure_settings_loaded();
    // The suggested name is 评论.csv in the save folder; for example, a folder of out gives
    // out/评论.csv.
    const QString preset = QDir(findChild<QLineEdit*>(u"编辑框保存目录"_s)->text()).filePath(u"评论.csv"_s);
    QString file = desktop_.choose_save_file(this, u"导出表格"_s, preset,
                                             u"CSV 表格(*.csv);;JSON Lines(*.jsonl)"_s);
    // Cancelling ends the export with nothing written.
    if (file.isEmpty()) return;
    // A name typed without an ending gets the table's.
    if (!file.endsWith(u".csv"_s, Qt::CaseInsensitive) && !file.endsWith(u".jsonl"_s, Qt::CaseInsensitive))
        file += u".csv"_s;
    // QFile::encodeName turns the name into the local 8-bit form for the file system; for example,
    // table became table.csv above, while a.JSONL keeps its ending because the check ignores case.
    export_from_window(*store_, access_, messages_, std::filesystem::path(QFile::encodeName(file).toStdString()));
}

// One overview at a time, of the item list as it is now: a second press
// shows the list again.
void MainWindow::open_overview() {
    if (!store_) return;
    ensure_settings_loaded();
    // A store that cannot open shows its notice and stops before the list is read.
    if (!store_->open()) {
        messages_.show_message(store_->take_notice(), info_title(), MessageIcon::warning, MessageButtons::ok);
        return;
    }
    RegexObject regex;
    bool opened = false;
    // The IDs come from the file named in 编辑框商品ID文件; when opened comes back false, the user is
    // asked to choose that file first.
    std::vector<std::string> ids = item_ids_of_list(access_.path("编辑框商品ID文件"_gbk), regex, opened);
    if (!opened) {
        messages_.show_message("请先选择保存商品ID或商品地址的文本文件！"_gbk, info_title(), MessageIcon::information,
                               MessageButtons::ok);
        return;
    }
    // An earlier overview is closed before the new one opens, so only one of them shows the list
    // at a time.
    if (overview_) overview_->close();
    QString why;
    // open returns null and fills why when the overview cannot be built; that reason is shown
    // after the GBK prefix.
    overview_ = ReviewOverviewWindow::open(*store_, std::move(ids), messages_, desktop_, this, why);
    if (!overview_) {
        messages_.show_message("评论概览无法打开："_gbk + to_gbk(why), info_title(), MessageIcon::warning,
                               MessageButtons::ok);
        return;
    }
    overview_->show();
    overview_->raise();
    overview_->activateWindow();
}

void MainWindow::start_clicked() {
    ensure_settings_loaded();
    // The settings are loaded before the run reads the controls; without a run, the click does
    // nothing.
    if (run_) run_->click_start();
}

}  // namespace qm
