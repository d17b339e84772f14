/*
 * Drives the main window through a WindowHarness built over a fresh temporary directory for every
 * test function. The tests cover the first-start contents and control geometry, and the rule that
 * the filter box turns the match, replace and regex controls on and off. They also cover saving
 * settings by link, by image and on close, restoring them on reopen, a failing save, the file and
 * folder choosers, the help and link clicks, and the modal reference dialog. The harness keeps the
 * message boxes and desktop requests the window made as recorded lists, so each test reads what
 * the window asked for instead of looking at the screen.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "settings/main_window_settings.h"
#include "ui/help_texts.h"
#include "ui/window_font.h"
#include "window_harness.h"

using namespace Qt::Literals::StringLiterals;
using qm::operator""_gbk;

// Each private slot runs as its own test between init and cleanup; the helper methods use h, so
// they only work inside a test.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Folder for the settings file. It is declared before h, so it is destroyed after it, and
    // cleanup resets the two in that same order.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<WindowHarness> h;

    // Clicks six pixels from the left edge at half the height, aiming at the indicator rather than
    // the label. The box then toggles as a user's click would and emits clicked, which setChecked
    // does not.
    void click_check(const char* name) {
        auto* box = h->control<QCheckBox>(name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // True only when all three replace controls are in the wanted state; a single control out of
    // step, such as an enabled regex box beside disabled edits, gives false for both true and
    // false.
    bool replace_controls_enabled(bool enabled) {
        return h->control<QLineEdit>("编辑框匹配式")->isEnabled() == enabled &&
               h->control<QLineEdit>("编辑框替换式")->isEnabled() == enabled &&
               h->control<QCheckBox>("选择框正则")->isEnabled() == enabled;
    }

private slots:
    // A new directory and harness per test, so every function starts like a first run with no
    // settings file.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        h = std::make_unique<WindowHarness>(dir->path());
    }
    // The harness, which holds the window, goes before the folder that its settings path points
    // into.
    void cleanup() {
        h.reset();
        dir.reset();
    }

    // Showing and activating the window must not write settings: the file is still absent right
    // afterwards.
    void first_start_shows_initial_values() {
        QVERIFY(h->show_and_activate());
        QVERIFY(!QFile::exists(h->settings_path()));
        QCOMPARE(h->window().windowTitle(), u"Quillmere v1.51 - 批量采集淘宝商品评论数据 智能引用全部数据类型"_s);
        QCOMPARE(h->window().size(), QSize(664, 540));

        // Each pair names a control and its expected GBK text; both sides are converted to UTF-8
        // before comparing, so a failure prints readable text.
        const struct {
            const char* control;
            std::string text;
        } texts[] = {
            {"编辑框商品ID文件", qm::platform_initial_path("C:\\包含商品地址或商品ID的文本文件.txt"_gbk)},
            {"编辑框序号", "1"},
            {"编辑框字数", "5"},
            {"编辑框页数", "10"},
            {"编辑框匹配式", "字符1|字符2|字符3"_gbk},
            {"编辑框替换式", "新字符1|新字符2|新字符3"_gbk},
            {"编辑框组合", "【#买家#】在#日期#买的#颜色##尺码#，：Ta说 >> #评论#\r\n#分隔##买家#Ta说：#评论#\r\n"
                           "#分隔##买家#买的颜色是#颜色#，尺码是#尺码#，Ta的意见是：#评论#\r\n"_gbk},
            {"编辑框保存目录", qm::platform_initial_path("C:\\采集的淘宝"_gbk)},
            {"编辑框扩展名", "txt"},
            {"按钮采集", "开始采集"_gbk},
            {"标签9", "从第        个ID开始采集"_gbk},
            {"选择框过滤", "替 换："_gbk},
            {"超级链接框QQ", "呼叫Fenwold"_gbk},
            {"分组框3", "第三步：保存设置,开始采集"_gbk},
        };
        for (const auto& t : texts) QCOMPARE(qm::gbk_to_utf8(h->text(t.control)), qm::gbk_to_utf8(t.text));
#ifndef _WIN32
        // Off Windows, the initial save folder built by platform_initial_path must contain no
        // backslash separator.
        QVERIFY(!QString::fromStdString(qm::gbk_to_utf8(h->text("编辑框保存目录"))).contains(QLatin1Char('\\')));
#endif

        // Five entries, the second selected at start, and no free typing, so a saved index from 0
        // to 4 names a listed item.
        auto* type = h->control<QComboBox>("组合框类型");
        QCOMPARE(type->count(), 5);
        QCOMPARE(type->itemText(4), u"追评"_s);
        QCOMPARE(type->currentIndex(), 1);
        QVERIFY(!type->isEditable());

        // Both shuffle boxes start checked and the rest unchecked; with the filter off, the
        // replace controls start disabled.
        const struct {
            const char* control;
            bool checked;
        } checks[] = {{"选择框标题打乱", true}, {"选择框内容打乱", true}, {"选择框过滤", false},
                      {"选择框正则", false}, {"选择框仅信息框", false}};
        for (const auto& c : checks) QCOMPARE(h->control<QCheckBox>(c.control)->isChecked(), c.checked);
        QVERIFY(replace_controls_enabled(false));
    }

    // Places are in parent coordinates, as geometry() reports them, so a control inside a group
    // box is measured from that box and not from the window.
    void controls_sit_where_designed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        const struct {
            const char* name;
            QRect place;
        } rows[] = {
            {"图片框保存", {0, 0, 64, 90}},       {"超级链接框保存", {0, 63, 63, 24}},
            {"图片框QQ", {256, 0, 64, 90}},       {"图片框官网", {320, 0, 344, 90}},
            {"标签10", {0, 91, 664, 2}},          {"分组框1", {8, 104, 648, 94}},
            {"按钮按店铺", {328, 24, 304, 24}},   {"编辑框商品ID文件", {80, 58, 360, 24}},
            {"编辑框序号", {520, 58, 32, 24}},    {"分组框2", {8, 208, 648, 93}},
            {"组合框类型", {71, 26, 65, 20}},     {"选择框正则", {571, 61, 68, 16}},
            {"编辑框替换式", {339, 56, 221, 24}}, {"分组框3", {8, 312, 648, 216}},
            {"按钮采集", {256, 8, 248, 32}},      {"编辑框组合", {8, 40, 624, 128}},
            {"按钮选择目录", {609, 176, 24, 24}},
        };
        // The row name and the looked-up object name are the same UTF-8 text, so a failing row
        // names its control.
        for (const auto& r : rows) QTest::newRow(r.name) << QString::fromUtf8(r.name) << r.place;
    }
    // The window is built in init but not shown here; a missing name fails on QVERIFY before the
    // geometry is compared.
    void controls_sit_where_designed() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QWidget* control = h->window().findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), place);
    }

    // The match text set while the controls are disabled is still there after toggling on and off:
    // disabling greys the controls without clearing them.
    void replace_box_enables_and_disables() {
        QVERIFY(h->show_and_activate());
        h->control<QLineEdit>("编辑框匹配式")->setText(u"甲|乙"_s);
        click_check("选择框过滤");
        QVERIFY(h->control<QCheckBox>("选择框过滤")->isChecked());
        QVERIFY(replace_controls_enabled(true));
        click_check("选择框过滤");
        QVERIFY(replace_controls_enabled(false));
        QCOMPARE(h->control<QLineEdit>("编辑框匹配式")->text(), u"甲|乙"_s);
    }

    // Sets every saved control to a non-default value, including an empty match pattern and a page
    // count of 0. It then saves through the link, deletes the file and closes the window, so the
    // close-time save must produce the same bytes.
    void save_link_and_closing_write_the_same_and_a_restart_restores() {
        QVERIFY(h->show_and_activate());
        const std::string templ = "第一行 #评论#\r\n#分隔#第二行 #买家#\r\n"_gbk;
        h->set_text("编辑框组合", templ);
        h->set_text("编辑框商品ID文件", "/data/商品.txt"_gbk);
        h->set_text("编辑框保存目录", "/data/输出"_gbk);
        h->set_text("编辑框扩展名", "text");
        h->set_text("编辑框匹配式", "");
        h->set_text("编辑框替换式", "一|二"_gbk);
        h->set_text("编辑框字数", "12");
        h->set_text("编辑框页数", "0");
        h->set_text("编辑框序号", "7");
        h->control<QComboBox>("组合框类型")->setCurrentIndex(4);
        h->control<QCheckBox>("选择框过滤")->setChecked(true);
        h->control<QCheckBox>("选择框标题打乱")->setChecked(false);
        h->control<QCheckBox>("选择框正则")->setChecked(true);
        h->control<QCheckBox>("选择框仅信息框")->setChecked(true);

        QTest::mouseClick(h->control<QLabel>("超级链接框保存"), Qt::LeftButton);
        QCOMPARE(h->messages().messages().size(), 1u);
        QCOMPARE(h->messages().messages()[0].text, "保存完毕！"_gbk);
        QCOMPARE(h->messages().messages()[0].title, "信息："_gbk);
        QCOMPARE(h->messages().messages()[0].icon, qm::MessageIcon::none);
        const QByteArray saved_by_link = h->settings_bytes();
        // The combo's index 4 is stored as the number under the key 评论类型.
        QVERIFY(saved_by_link.contains(QByteArray::fromStdString("评论类型"_gbk + "=4")));
        // Sixteen '=' signs, with none of the values set here containing '='.
        QCOMPARE(saved_by_link.count('='), 16);

        // With the file removed first, any bytes present after close can only come from the
        // closing save.
        QFile::remove(h->settings_path());
        h->window().close();
        QCOMPARE(h->settings_bytes(), saved_by_link);

        // A second window reads the file back; the untouched 选择框内容打乱 shows that its default true
        // also survived the round trip.
        h->open_window();
        QVERIFY(h->show_and_activate());
        QCOMPARE(h->text("编辑框组合"), templ);
        QCOMPARE(h->text("编辑框商品ID文件"), "/data/商品.txt"_gbk);
        QCOMPARE(h->text("编辑框保存目录"), "/data/输出"_gbk);
        QCOMPARE(h->text("编辑框扩展名"), std::string("text"));
        QCOMPARE(h->text("编辑框匹配式"), std::string());
        QCOMPARE(h->text("编辑框替换式"), "一|二"_gbk);
        QCOMPARE(h->text("编辑框字数"), std::string("12"));
        QCOMPARE(h->text("编辑框页数"), std::string("0"));
        QCOMPARE(h->text("编辑框序号"), std::string("7"));
        QCOMPARE(h->control<QComboBox>("组合框类型")->currentIndex(), 4);
        QVERIFY(h->control<QCheckBox>("选择框过滤")->isChecked());
        QVERIFY(!h->control<QCheckBox>("选择框标题打乱")->isChecked());
        QVERIFY(h->control<QCheckBox>("选择框内容打乱")->isChecked());
        QVERIFY(h->control<QCheckBox>("选择框正则")->isChecked());
        QVERIFY(h->control<QCheckBox>("选择框仅信息框")->isChecked());
        // The replace rule follows the loaded box.
        QVERIFY(replace_controls_enabled(true));
    }

    // The first save creates the file. Making it read-only then makes the image save fail: the
    // second message must name the settings path with a warning icon, and the file keeps the first
    // save's bytes.
    void a_save_that_fails_says_so_naming_the_file() {
        QVERIFY(h->show_and_activate());
        QTest::mouseClick(h->control<QLabel>("超级链接框保存"), Qt::LeftButton);
        const QByteArray saved = h->settings_bytes();
        // The user made the file read-only.
        QVERIFY(QFile::setPermissions(h->settings_path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        h->set_text("编辑框序号", "9");
        QTest::mouseClick(h->control<QWidget>("图片框保存"), Qt::LeftButton);
        QCOMPARE(h->messages().messages().size(), 2u);
        const qm::RecordedMessage& shown = h->messages().messages()[1];
        QVERIFY(shown.text != "保存完毕！"_gbk);
        QVERIFY(shown.text.find(qm::to_gbk(h->settings_path())) != std::string::npos);
        QCOMPARE(shown.icon, qm::MessageIcon::warning);
        QCOMPARE(h->settings_bytes(), saved);
        QVERIFY(QFile::setPermissions(h->settings_path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    // The saved bytes hold non-default values, so a fresh window writing its initial values over
    // them would show up as a change.
    void closing_before_any_activation_keeps_the_saved_settings() {
        QVERIFY(h->show_and_activate());
        h->set_text("编辑框序号", "7");
        h->set_text("编辑框保存目录", "/data/输出"_gbk);
        QTest::mouseClick(h->control<QLabel>("超级链接框保存"), Qt::LeftButton);
        const QByteArray saved = h->settings_bytes();
        h->window().close();

        // A window that is closed before it was ever activated must not
        // overwrite the file with its initial values.
        h->open_window();
        h->window().close();
        QCOMPARE(h->settings_bytes(), saved);
    }

    // An empty file answer leaves the path as it was. last_preset shows the dialog was seeded with
    // the current path, and a set answer replaces the text.
    void item_file_chooser() {
        auto* path = h->control<QLineEdit>("编辑框商品ID文件");
        path->setText(u"/tmp/旧.txt"_s);
        h->desktop().file_answer.clear();  // cancelled
        QTest::mouseClick(h->control<QPushButton>("按钮2"), Qt::LeftButton);
        QCOMPARE(h->desktop().last_preset, u"/tmp/旧.txt"_s);
        QCOMPARE(path->text(), u"/tmp/旧.txt"_s);
        h->desktop().file_answer = u"/tmp/新.txt"_s;
        QTest::mouseClick(h->control<QPushButton>("按钮2"), Qt::LeftButton);
        QCOMPARE(path->text(), u"/tmp/新.txt"_s);
    }

    // With no folder answer set in this test, the path stays; a set answer comes back trimmed at
    // both ends, while the inner space in 新 目录 is kept.
    void folder_chooser() {
        auto* directory = h->control<QLineEdit>("编辑框保存目录");
        directory->setText(u"/tmp/旧"_s);
        QTest::mouseClick(h->control<QPushButton>("按钮选择目录"), Qt::LeftButton);
        QCOMPARE(h->desktop().last_title, u"选择一个保存的目录："_s);
        QCOMPARE(h->desktop().last_start, u"/tmp/旧"_s);
        QCOMPARE(directory->text(), u"/tmp/旧"_s);
        h->desktop().folder_answer = u"  /tmp/新 目录 "_s;
        QTest::mouseClick(h->control<QPushButton>("按钮选择目录"), Qt::LeftButton);
        QCOMPARE(directory->text(), u"/tmp/新 目录"_s);
    }

    // Both help entry points show the same operation help in an information box with no icon; the
    // four link clicks must reach the desktop in click order, each as its page.
    void operation_help_and_links() {
        QTest::mouseClick(h->control<QWidget>("图片框操作"), Qt::LeftButton, {}, QPoint(30, 20));
        QTest::mouseClick(h->control<QLabel>("超级链接框操作"), Qt::LeftButton);
        QCOMPARE(h->messages().messages().size(), 2u);
        for (const qm::RecordedMessage& m : h->messages().messages()) {
            QCOMPARE(m.text, qm::operation_help_text());
            QCOMPARE(m.title, "信息："_gbk);
            QCOMPARE(m.icon, qm::MessageIcon::none);
        }
        // In the help text, a blank CRLF line comes right before the 【采集页数】 section.
        QVERIFY(qm::operation_help_text().find("\r\n\r\n" + "【采集页数】"_gbk) != std::string::npos);

        QTest::mouseClick(h->control<QWidget>("图片框QQ"), Qt::LeftButton, {}, QPoint(30, 20));
        QTest::mouseClick(h->control<QLabel>("超级链接框软件"), Qt::LeftButton);
        QTest::mouseClick(h->control<QWidget>("图片框更新"), Qt::LeftButton, {}, QPoint(30, 20));
        QTest::mouseClick(h->control<QWidget>("图片框官网"), Qt::LeftButton, {}, QPoint(100, 40));
        const QStringList expected = {QString::fromUtf8(qm::links::contact_page),
                                      QString::fromUtf8(qm::links::software_page),
                                      QString::fromUtf8(qm::links::updates_page),
                                      QString::fromUtf8(qm::links::home_page)};
        QCOMPARE(h->desktop().opened_links, expected);
    }

    // The dialog's exec blocks the click. A zero-time single shot queued beforehand therefore runs
    // inside the dialog's event loop, reads the body and read-only flag, and closes the dialog
    // with 按钮取消; only then does the click return and the captured values get checked.
    void reference_button_opens_the_info_dialog() {
        QVERIFY(h->show_and_activate());
        QString body;
        bool read_only = false;
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QCOMPARE(dialog->parentWidget(), &h->window());
            auto* box = dialog->findChild<QPlainTextEdit*>(u"编辑框正文"_s);
            body = box->toPlainText();
            read_only = box->isReadOnly();
            dialog->findChild<QPushButton*>(u"按钮取消"_s)->click();
        });
        QTest::mouseClick(h->control<QPushButton>("按钮引用说明"), Qt::LeftButton);
        QVERIFY(read_only);
        // The dialog's lines, converted back to GBK, must equal the reference text exactly.
        QCOMPARE(qm::lines_to_gbk(body), qm::template_reference_text());
    }
};

// The window font is set once, before any test window is made, so every window is built with it.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qm::use_window_font();
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
