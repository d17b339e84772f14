/*
 * Tests the keyword harvest window against a simulated marketplace that holds one keyword search
 * of sixty item ids. Every test gets a fresh temporary folder, a started simulator, and a harness
 * main window whose web access goes through the simulator's proxy. The keyword window is reached
 * only by pressing the main window's button, and its controls are then looked up by object name.
 * The tests cover its first contents, reopening the same window, the file chooser through the fake
 * desktop, and settings saved on close and read back. They also run a harvest, stopping it with a
 * second press or a close that a zero-delay timer delivers while the harvest runs window events.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "files/file_system.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "market_sim.h"
#include "settings/form.h"
#include "ui/browser_pane.h"
#include "ui/keyword_window.h"
#include "ui/qt_pending_events.h"
#include "ui/window_font.h"
#include "window/pending_events.h"
#include "window_harness.h"

using namespace Qt::Literals::StringLiterals;
using qm::operator""_gbk;

namespace {

// "女装" with 60 results, 40 to a page.
qm::sim::Fixture sixty_results() {
    // The ids run from 4000001 to 4000060 in order, which is exactly what id_lines(1, 60)
    // produces.
    qm::sim::Fixture fixture;
    qm::sim::Search search;
    search.keyword = "女装";
    for (int i = 1; i <= 60; ++i) search.item_ids.push_back(std::to_string(4000000 + i));
    fixture.searches.push_back(search);
    return fixture;
}

// Builds the expected output text: count ids starting at 4000000 + first, each ended by CRLF, so
// id_lines(1, 2) is "4000001\r\n4000002\r\n".
std::string id_lines(int first, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += std::to_string(4000000 + first + i) + "\r\n";
    return out;
}

}  // namespace

class KeywordWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<qm::sim::MarketSim> sim;
    std::unique_ptr<WindowHarness> h;

    QPushButton* open_button() { return h->control<QPushButton>("按钮按关键词"); }
    qm::KeywordWindow* keyword_window() { return h->window().keyword_window(); }
    template <class W>
    W* control(const char* utf8_name) {
        // Searches only the keyword window's children, so the window must already have been opened
        // by a press.
        return keyword_window()->findChild<W*>(QString::fromUtf8(utf8_name));
    }
    qm::KeywordWindow* open() {
        QTest::mouseClick(open_button(), Qt::LeftButton);
        return keyword_window();
    }
    // Kept inside the temporary folder, so each test starts without an output file.
    QString out_path() const { return QDir(dir->path()).filePath(u"关键词商品ID.txt"_s); }
    std::string out_file() { return qm::read_bytes(std::filesystem::path(out_path().toStdString())).value_or("<none>"); }
    // A click at the centre of a wide check box can land past its caption and not toggle it; six
    // pixels from the left edge at mid-height hits the indicator.
    void click_check(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

private slots:
    // The order matters: the harness needs the folder path, and the proxy exists only once the
    // simulator has started. The pending-events hook lets a harvest run window events while it
    // works.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        sim = std::make_unique<qm::sim::MarketSim>(sixty_results());
        QVERIFY(sim->start());
        h = std::make_unique<WindowHarness>(dir->path());
        h->web().set_default_proxy(sim->proxy());
        qm::install_qt_pending_events_hook();
        QVERIFY(h->show_and_activate());
    }
    // The hook is cleared before the harness goes, so no run calls back into destroyed windows;
    // the simulator and folder are released after the windows.
    void cleanup() {
        qm::set_pending_events_hook({});
        h.reset();
        sim.reset();
        dir.reset();
    }

    void opens_non_modal_with_its_initial_contents() {
        QVERIFY(open());
        QVERIFY(QTest::qWaitForWindowExposed(keyword_window()));
        QCOMPARE(keyword_window()->windowTitle(), u"采集商品ID_按关键词"_s);
        QCOMPARE(keyword_window()->windowModality(), Qt::NonModal);
        QCOMPARE(keyword_window()->parentWidget(), &h->window());
        QVERIFY(h->window().isEnabled());

        auto* sort = control<QComboBox>("组合框排序");
        QVERIFY(sort);
        QCOMPARE(sort->count(), 3);
        QCOMPARE(sort->itemText(0), u"人气"_s);
        QCOMPARE(sort->itemText(1), u"销量"_s);
        QCOMPARE(sort->itemText(2), u"信用"_s);
        QCOMPARE(sort->currentIndex(), 0);
        QCOMPARE(control<QLineEdit>("编辑框页数")->text(), u"5"_s);
        QCOMPARE(control<QLineEdit>("编辑框关键词")->text(), u"女装"_s);
        // The save path starts from a Windows path, passed through platform_initial_path and
        // compared in GBK.
        QCOMPARE(qm::to_gbk(control<QLineEdit>("编辑框保存")->text()),
                 qm::platform_initial_path("C:\\关键词商品ID.txt"_gbk));
        QCOMPARE(control<QPushButton>("按钮采集")->text(), u"采集"_s);
        QCOMPARE(control<QPushButton>("按钮选择")->text(), u"选择文件"_s);
        auto* mode2 = control<QCheckBox>("选择框模式2");
        auto* forced = control<QCheckBox>("选择框模式2强制");
        QCOMPARE(mode2->text(), u"使用模式2采集"_s);
        QVERIFY(!mode2->isChecked());
        QCOMPARE(forced->text(), u"模式2强制采集"_s);
        QVERIFY(forced->isChecked());
        // The forced box starts checked but stays disabled until mode 2 is checked.
        QVERIFY(!forced->isEnabled());
        QVERIFY(control<QWidget>("网页框"));
        const struct {
            const char* label;
            QString text;
        } labels[] = {{"标签1", u"排序："_s}, {"标签2", u"页数："_s}, {"标签3", u"关键词："_s}, {"标签4", u"保存文件："_s}};
        for (const auto& l : labels) QCOMPARE(control<QLabel>(l.label)->text(), l.text);
        // Each label stands before its box.
        QVERIFY(control<QLabel>("标签1")->geometry().right() <= sort->geometry().left());
        QVERIFY(control<QLabel>("标签4")->geometry().right() <= control<QLineEdit>("编辑框保存")->geometry().left());

        // The check box enables the second one, and only while it is checked.
        click_check(mode2);
        QVERIFY(mode2->isChecked());
        QVERIFY(forced->isEnabled());
        click_check(mode2);
        QVERIFY(!forced->isEnabled());
        QVERIFY(forced->isChecked());
    }

    // A second press brings the one open window back instead of a new one.
    void a_second_press_shows_the_same_window() {
        qm::KeywordWindow* first = open();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        // The edited text must still be there after closing, which shows that close only hides the
        // window.
        control<QLineEdit>("编辑框关键词")->setText(u"T恤"_s);
        first->close();
        QVERIFY(!first->isVisible());
        QCOMPARE(open(), first);
        QVERIFY(first->isVisible());
        QCOMPARE(open(), first);
        QCOMPARE(h->window().findChildren<qm::KeywordWindow*>().size(), 1);
        QCOMPARE(control<QLineEdit>("编辑框关键词")->text(), u"T恤"_s);
    }

    void choose_file_replaces_the_path_unless_cancelled() {
        open();
        auto* path = control<QLineEdit>("编辑框保存");
        path->setText(out_path());
        // An empty answer acts as a cancelled dialog: the chooser was offered the current path as
        // its preset, and the path stays unchanged.
        h->desktop().file_answer = QString();
        QTest::mouseClick(control<QPushButton>("按钮选择"), Qt::LeftButton);
        QCOMPARE(h->desktop().last_preset, out_path());
        QCOMPARE(path->text(), out_path());
        h->desktop().file_answer = u"/数据/新的.txt"_s;
        QTest::mouseClick(control<QPushButton>("按钮选择"), Qt::LeftButton);
        QCOMPARE(path->text(), u"/数据/新的.txt"_s);
    }

    // Closing writes the section; a new window after a restart reads it back
    // and applies the enabling rule to what it read.
    void settings_survive_a_restart() {
        open();
        control<QComboBox>("组合框排序")->setCurrentIndex(1);
        control<QLineEdit>("编辑框页数")->setText(u"12"_s);
        control<QLineEdit>("编辑框关键词")->setText(u"连衣裙 夏"_s);
        control<QLineEdit>("编辑框保存")->setText(out_path());
        // Clicking mode 2 enables the forced box, and the next click turns it from checked to
        // unchecked, hence 真 and 假 in the expected section.
        click_check(control<QCheckBox>("选择框模式2"));
        click_check(control<QCheckBox>("选择框模式2强制"));
        // Closing the main window closes the keyword window, which saves.
        h->window().close();
        // The settings file is GBK, so it is decoded into lines before the section is compared as
        // text.
        const QString file = qm::lines_from_gbk(h->settings_bytes().toStdString());
        const QString section = u"[关键词采]\n排序=1\n页数=12\n关键词=连衣裙 夏\n保存="_s + out_path() +
                                u"\n使用模式2采集=真\n模式2强制采集=假\n"_s;
        QVERIFY2(file.contains(section), qPrintable(file));

        // The new window reads the same settings file that the closed one wrote.
        h->open_window();
        QVERIFY(h->show_and_activate());
        open();
        QCOMPARE(control<QComboBox>("组合框排序")->currentIndex(), 1);
        QCOMPARE(control<QLineEdit>("编辑框页数")->text(), u"12"_s);
        QCOMPARE(control<QLineEdit>("编辑框关键词")->text(), u"连衣裙 夏"_s);
        QCOMPARE(control<QLineEdit>("编辑框保存")->text(), out_path());
        QVERIFY(control<QCheckBox>("选择框模式2")->isChecked());
        QVERIFY(!control<QCheckBox>("选择框模式2强制")->isChecked());
        // Enabled because mode 2 was read back as checked, which is the same rule a click applies.
        QVERIFY(control<QCheckBox>("选择框模式2强制")->isEnabled());
    }

    void the_collect_button_harvests_and_a_second_press_stops() {
        open();
        control<QLineEdit>("编辑框保存")->setText(out_path());
        // Two pages of forty hold all sixty ids, so the full file is expected.
        control<QLineEdit>("编辑框页数")->setText(u"2"_s);
        auto* collect = control<QPushButton>("按钮采集");
        QTest::mouseClick(collect, Qt::LeftButton);
        QCOMPARE(out_file(), id_lines(1, 60));
        QCOMPARE(keyword_window()->windowTitle(), u"采集完成！共 60 个宝贝"_s);
        QCOMPARE(collect->text(), u"采集"_s);
        // The harness's message box records exactly one message, in GBK.
        QCOMPARE(h->messages().messages().size(), 1u);
        QCOMPARE(qm::gbk_to_utf8(h->messages().messages()[0].text),
                 std::string("OK！总采集了 60 条宝贝！\r\n\r\n您可以在【主界面-第一步-商品ID文件】选择当前采集数据保存到的文件！"));

        // The press arrives while the harvest runs its window events.
        QString caption_after_second_press;
        // A zero-delay timer fires only when events run. During the harvest that happens through
        // the pending-events hook, so this press lands mid-run and sees the caption 停止中.
        QTimer::singleShot(0, this, [&] {
            QTest::mouseClick(collect, Qt::LeftButton);
            caption_after_second_press = collect->text();
        });
        QTest::mouseClick(collect, Qt::LeftButton);
        QCOMPARE(caption_after_second_press, u"停止中"_s);
        QCOMPARE(collect->text(), u"采集"_s);
        // A stopped harvest still writes what it has read: the file is shorter than the full list
        // but is a prefix of it, in the same order.
        QVERIFY(out_file().size() < id_lines(1, 60).size());
        QVERIFY(id_lines(1, 60).starts_with(out_file()));
        // The stopped run adds its own message to the one left by the first run.
        QCOMPARE(h->messages().messages().size(), 2u);
    }

    // Closing the window in the middle of a harvest stops it and saves.
    void closing_during_a_harvest_stops_it() {
        open();
        control<QLineEdit>("编辑框保存")->setText(out_path());
        control<QLineEdit>("编辑框页数")->setText(u"2"_s);
        // Scheduled the same way as the second press, so the close comes while the harvest is
        // running.
        QTimer::singleShot(0, this, [&] { keyword_window()->close(); });
        QTest::mouseClick(control<QPushButton>("按钮采集"), Qt::LeftButton);
        QVERIFY(!keyword_window()->isVisible());
        QVERIFY(out_file().size() < id_lines(1, 60).size());
        QCOMPARE(control<QPushButton>("按钮采集")->text(), u"采集"_s);
        // The keyword section was written even though the close interrupted a harvest.
        QVERIFY(h->settings_bytes().contains(qm::utf8_to_gbk("[关键词采]").c_str()));
    }
};

int main(int argc, char** argv) {
    // The window's pane only shows the start page: through a proxy where
    // nothing listens, so it never looks for the real marketplace.
    qm::prepare_for_browser_panes();
    QApplication app(argc, argv);
    qm::use_window_font();
    KeywordWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "keyword_window_test.moc"
