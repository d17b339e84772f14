/*
 * Runs the main window's review collection end to end against a simulated marketplace of three
 * items with twelve reviews each. Each test writes an item list into a fresh temporary folder and
 * fills the main window's fields through the harness: the list file, the output folder, a review
 * template and cleared options. The tests check the per-title output files, the final message, the
 * start button's caption and the row counter. They also cover a stop by a second click, a close
 * during a run, folders that GBK cannot name, and a missing list. One test checks what the Qt
 * pending-events hook reports.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "files/file_system.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "market_sim.h"
#include "window/pending_events.h"
#include "ui/qt_pending_events.h"
#include "ui/window_font.h"
#include "window_harness.h"

using namespace Qt::Literals::StringLiterals;
using qm::operator""_gbk;

namespace {

// Three Taobao items of twelve reviews, five to a review page.
qm::sim::Fixture three_items() {
    // With pages of 5, each item's twelve reviews arrive over three pages of 5, 5 and 2.
    qm::sim::Fixture fixture;
    fixture.page_size = 5;
    const char* titles[] = {"春季新款 外套", "纯棉 T恤", "运动鞋"};
    for (int i = 0; i < 3; ++i) {
        qm::sim::Item item;
        // The ids are 50001 to 50003, matching the ids written into the item list in init.
        item.id = "5000" + std::to_string(i + 1);
        item.market = qm::sim::Market::Taobao;
        item.title = titles[i];
        item.seller_id = "3001";
        for (int r = 1; r <= 12; ++r) {
            qm::sim::Review review;
            review.buyer = "买家" + std::to_string(r);
            review.date = "2024-05-06";
            review.content = "商品" + std::to_string(i + 1) + "的评论" + std::to_string(r);
            item.reviews.push_back(review);
        }
        fixture.items.push_back(item);
    }
    return fixture;
}

}  // namespace

class MainWindowRunTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<qm::sim::MarketSim> sim;
    std::unique_ptr<WindowHarness> h;

    // The folder is not created here; the tests find it filled by the run.
    QString out_dir() const { return QDir(dir->path()).filePath(u"输出"_s); }
    std::string output(const QString& title) {
        return qm::read_bytes(std::filesystem::path(QDir(out_dir()).filePath(title + u".txt"_s).toStdString())).value_or("<none>");
    }
    QPushButton* start_button() { return h->control<QPushButton>("按钮采集"); }

private slots:
    // The harness is started and shown before its fields are filled, and the proxy is set before
    // any run can fetch.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        sim = std::make_unique<qm::sim::MarketSim>(three_items());
        QVERIFY(sim->start());
        h = std::make_unique<WindowHarness>(dir->path());
        h->web().set_default_proxy(sim->proxy());
        qm::install_qt_pending_events_hook();
        QVERIFY(h->show_and_activate());

        const QString list = QDir(dir->path()).filePath(u"商品.txt"_s);
        // The list has four lines: a bare id, an item address that carries 50002, an empty line
        // and 50003. A full run yields three files and leaves the row counter at 5, one past the
        // last line.
        QVERIFY(qm::replace_file(list.toStdString(), "50001\r\nhttp://item.taobao.com/item.htm?id=50002\r\n\r\n50003\r\n").ok);
        h->set_text("编辑框商品ID文件", qm::to_gbk(list));
        h->set_text("编辑框保存目录", qm::to_gbk(out_dir()));
        // With these two fields at 0, the full run writes all twelve reviews of every item, as the
        // first test checks.
        h->set_text("编辑框字数", "0");
        h->set_text("编辑框页数", "0");
        // Each review becomes one line, the buyer and the review joined by a full-width colon, in
        // GBK like every other field set through set_text.
        h->set_text("编辑框组合", "#买家#：#评论#\r\n"_gbk);
        h->control<QComboBox>("组合框类型")->setCurrentIndex(0);
        h->control<QCheckBox>("选择框标题打乱")->setChecked(false);
        h->control<QCheckBox>("选择框内容打乱")->setChecked(false);
    }
    void cleanup() {
        qm::set_pending_events_hook({});
        h.reset();
        sim.reset();
        dir.reset();
    }

    void start_button_runs_a_collection() {
        int hook_calls = 0;
        // Wraps the Qt hook to count its calls while still running the events, so the run behaves
        // as it does with the plain hook.
        qm::set_pending_events_hook([&] {
            ++hook_calls;
            return qm::run_qt_pending_events();
        });
        QTest::mouseClick(start_button(), Qt::LeftButton);

        std::string expected;
        for (int r = 1; r <= 12; ++r)
            expected += "买家"_gbk + std::to_string(r) + "：商品1的评论"_gbk + std::to_string(r) + "\r\n";
        QCOMPARE(output(u"春季新款 外套"_s), expected);
        QVERIFY(output(u"纯棉 T恤"_s).find("商品2的评论12"_gbk) != std::string::npos);
        QVERIFY(output(u"运动鞋"_s).find("商品3的评论1\r\n"_gbk) != std::string::npos);
        // There are three files, one per item, each named by its item title.
        QCOMPARE(QDir(out_dir()).entryList(QDir::Files).size(), 3);

        QCOMPARE(h->messages().messages().size(), 1u);
        QCOMPARE(h->messages().messages()[0].text, "采集完成！"_gbk);
        QCOMPARE(h->messages().messages()[0].title, "信息："_gbk);
        QCOMPARE(start_button()->text(), u"开始采集"_s);
        QCOMPARE(h->text("编辑框序号"), std::string("5"));
        // The window kept running its events throughout.
        QVERIFY(hook_calls >= 9);
    }

    // Folders whose names GBK cannot hold, as a file dialog gives them.
    void folders_outside_gbk_are_used_as_they_are() {
        // The ö is outside GBK, so these fields are set as QString with setText rather than
        // through the GBK set_text.
        const QString folder = QDir(dir->path()).filePath(u"jörg"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString list = QDir(folder).filePath(u"商品.txt"_s);
        QVERIFY(qm::replace_file(list.toStdString(), "50003\r\n").ok);
        h->control<QLineEdit>("编辑框商品ID文件")->setText(list);
        h->control<QLineEdit>("编辑框保存目录")->setText(QDir(folder).filePath(u"输出"_s));
        QTest::mouseClick(start_button(), Qt::LeftButton);

        QCOMPARE(h->messages().messages().size(), 1u);
        QCOMPARE(h->messages().messages()[0].text, "采集完成！"_gbk);
        QVERIFY(QFile::exists(QDir(folder).filePath(u"输出/运动鞋.txt"_s)));
        // The temporary folder holds only jörg, so no second folder under a changed name was
        // created.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{u"jörg"_s});
    }

    // A click that arrives while the run waits for events stops it: the item
    // in hand ends and is written with what it has.
    void second_click_stops_the_run() {
        QString caption_after_second_click;
        // The timer fires on the run's first pass through window events, so the click arrives
        // mid-run and sees the stopping caption.
        QTimer::singleShot(0, this, [&] {
            QTest::mouseClick(start_button(), Qt::LeftButton);
            caption_after_second_click = start_button()->text();
        });
        QTest::mouseClick(start_button(), Qt::LeftButton);

        QCOMPARE(caption_after_second_click, u"正在停止.."_s);
        QCOMPARE(start_button()->text(), u"开始采集"_s);
        // The first item stops at its first accepted review and is still written.
        QCOMPARE(QDir(out_dir()).entryList(QDir::Files), QStringList{u"春季新款 外套.txt"_s});
        QCOMPARE(output(u"春季新款 外套"_s), "买家1：商品1的评论1\r\n"_gbk);
        QCOMPARE(h->text("编辑框序号"), std::string("2"));
        QCOMPARE(h->messages().messages().size(), 1u);
        QCOMPARE(h->messages().messages()[0].text,
                 "采集完成！\r\n已停止：第 1 行的商品只写入了停止前读到的评论。"_gbk);
        // No request ever named the second item, so the run ended before reaching it.
        for (const auto& request : sim->log()) QVERIFY(request.target.find("50002") == std::string::npos);
    }

    // Closing the window in the middle of a run saves and stops the run
    // instead of leaving it working behind a window that is gone.
    void closing_during_a_run_stops_it() {
        // The close reaches the window while the run pumps events; the run ends with only the item
        // in hand written.
        QTimer::singleShot(0, this, [&] { h->window().close(); });
        QTest::mouseClick(start_button(), Qt::LeftButton);
        QVERIFY(!h->window().isVisible());
        QVERIFY(QFile::exists(h->settings_path()));
        QCOMPARE(QDir(out_dir()).entryList(QDir::Files).size(), 1);
        QCOMPARE(start_button()->text(), u"开始采集"_s);
    }

    void hook_reports_whether_an_event_was_handled() {
        // The queue is drained first, so the first call sees nothing left to handle.
        QCoreApplication::processEvents();
        QVERIFY(!qm::run_qt_pending_events());
        QObject target;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QVERIFY(qm::run_qt_pending_events());
        QVERIFY(!qm::run_qt_pending_events());
        // A timer's tick alone is not a window event.
        QTimer ticking;
        // A zero-interval timer keeps ticking, yet the hook still reports that no event was
        // handled.
        ticking.start(0);
        QVERIFY(!qm::run_qt_pending_events());
    }

    void missing_item_list_is_reported() {
        // The file named here does not exist in the temporary folder.
        h->set_text("编辑框商品ID文件", qm::to_gbk(QDir(dir->path()).filePath(u"没有.txt"_s)));
        QTest::mouseClick(start_button(), Qt::LeftButton);
        QCOMPARE(h->messages().messages().size(), 1u);
        QCOMPARE(h->messages().messages()[0].text, "请先选择保存商品ID或商品地址的文本文件！"_gbk);
        QCOMPARE(start_button()->text(), u"开始采集"_s);
        // The row counter stays at 1 because no line was read.
        QCOMPARE(h->text("编辑框序号"), std::string("1"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qm::use_window_font();
    MainWindowRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_run_test.moc"
