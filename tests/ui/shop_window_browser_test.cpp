// The shop window end to end with the real browser pane, against the
// simulated marketplace acting as the application proxy; also the main
// window's button that opens it and the headless harvester. One browser
// engine serves every case of this program.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <signal.h>

#include <memory>

#include "files/file_system.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "harvest/shop_harvest.h"
#include "market_sim.h"
#include "settings/shop_window_settings.h"
#include "ui/browser_pane.h"
#include "ui/qt_pending_events.h"
#include "ui/shop_window.h"
#include "ui/window_font.h"
#include "window/pending_events.h"
#include "window_harness.h"

using namespace Qt::Literals::StringLiterals;
using qm::operator""_gbk;

namespace {

qm::sim::Shop shop(std::string host, int count, int per_page, int fill_delay_ms = 0, bool popup = false) {
    qm::sim::Shop s;
    s.host = std::move(host);
    s.per_page = per_page;
    s.fill_delay_ms = fill_delay_ms;
    s.popup = popup;
    for (int i = 1; i <= count; ++i) s.item_ids.push_back(std::to_string(600000 + i));
    return s;
}

qm::sim::Fixture marketplace() {
    qm::sim::Fixture fixture;
    fixture.page_size = 5;
    // An item the collection can read, sold by the one-page shop.
    qm::sim::Item item;
    item.id = "600001";
    item.title = "店铺里的连衣裙";
    item.seller_id = "3001";
    item.reviews.push_back({"买家甲", "2024-05-06", "很好看", {}, {}, qm::sim::RateType::Good});
    fixture.items.push_back(item);

    // Three pages whose lists are filled in after the page finished, each page trying to open pop-ups.
    fixture.shops.push_back(shop("late.taobao.com", 7, 3, 300, true));
    fixture.shops.push_back(shop("stop.taobao.com", 9, 3));
    fixture.shops.push_back(shop("count.taobao.com", 9, 3));
    fixture.shops.push_back(shop("one.tmall.com", 1, 20));
    qm::sim::Shop never = shop("never.taobao.com", 2, 20);
    never.never_finishes = true;
    fixture.shops.push_back(never);
    // Known to the marketplace, but under neither domain.
    fixture.shops.push_back(shop("myshop.example.com", 2, 20));

    // Hostile listings.
    qm::sim::Shop dialogs = shop("dialogs.taobao.com", 4, 2);
    dialogs.dialogs = true;
    fixture.shops.push_back(dialogs);
    qm::sim::Shop loop = shop("loop.taobao.com", 6, 2);
    loop.script_loop = true;
    loop.hostile_page = 2;
    fixture.shops.push_back(loop);
    qm::sim::Shop storm = shop("storm.taobao.com", 2, 2);
    storm.popups = 300;
    fixture.shops.push_back(storm);
    qm::sim::Shop big = shop("big.taobao.com", qm::kMaxListEntries + 7, qm::kMaxListEntries + 7);
    fixture.shops.push_back(big);
    qm::sim::Shop redirect = shop("redirect.taobao.com", 4, 2);
    redirect.broken_redirect = true;
    redirect.hostile_page = 2;
    fixture.shops.push_back(redirect);
    fixture.shops.push_back(shop("check.taobao.com", 4, 2));
    // Its second page never comes: Ctrl-C while it is awaited.
    fixture.shops.push_back(shop("stall.taobao.com", 4, 2));
    qm::sim::Fault stall;
    stall.kind = qm::sim::FaultKind::Hang;
    stall.match = "stall.taobao.com/search.htm?pageNum=2";
    fixture.path_faults.push_back(stall);
    // Its list comes too late for any capture: the page's process is ended while it is awaited.
    fixture.shops.push_back(shop("ended.taobao.com", 2, 2, 600000));
    qm::sim::Fault check;
    check.kind = qm::sim::FaultKind::AntiRobot;
    check.match = "check.taobao.com/search.htm?pageNum=2";
    fixture.path_faults.push_back(check);

    // Slow pages, to press buttons while they load (well before the quick
    // timing sends them again).
    for (const char* slow : {"stop.taobao.com/search.htm?pageNum=2", "count.taobao.com/search.htm?pageNum=*"}) {
        qm::sim::Fault delay;
        delay.kind = qm::sim::FaultKind::Delay;
        delay.match = slow;
        delay.delay_ms = 300;
        fixture.path_faults.push_back(delay);
    }
    return fixture;
}

std::string ids(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) text += std::to_string(600000 + i) + "\r\n";
    return text;
}

std::string closing_message(int count) {
    return "OK！总采集了 "_gbk + std::to_string(count) + " 条宝贝！"_gbk + "\r\n\r\n" +
           "您可以在【主界面-第一步-商品ID文件】选择当前采集数据保存到的文件！"_gbk;
}

// A shorter unit: the real pane keeps its waiting rules, with limits of
// about 10 s instead of 50 (a 10,000-entry page on a busy machine needs some).
qm::CaptureTiming quick() { return {.pause_ms = 100, .poll_ms = 10, .settle_ms = 30, .step_ms = 5}; }

}  // namespace

class ShopWindowBrowserTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<qm::sim::MarketSim> sim;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<qm::SettingsFile> settings;
    qm::RecordingMessageBoxes messages;
    FakeDesktop desktop;
    std::unique_ptr<qm::BrowserEngine> engine;
    std::unique_ptr<qm::ShopWindow> window;

    std::string output_path() const { return qm::to_gbk(QDir(dir->path()).filePath(u"店铺商品ID.txt"_s)); }
    QString settings_path() const { return QDir(dir->path()).filePath(u"主配置文件.ini"_s); }
    QPushButton* button(const char* name) { return window->findChild<QPushButton*>(QString::fromUtf8(name)); }
    std::string text(const char* name) { return window->access().text(qm::utf8_to_gbk(name)); }
    void set_text(const char* name, const std::string& gbk) { window->access().set_text(qm::utf8_to_gbk(name), gbk); }
    QStringList message_texts() const {
        QStringList texts;
        for (const auto& m : messages.messages()) texts << QString::fromStdString(qm::gbk_to_utf8(m.text));
        return texts;
    }
    int requests_for(const std::string& piece) const {
        int n = 0;
        for (const auto& request : sim->log()) n += request.target.find(piece) != std::string::npos;
        return n;
    }

    // Ends the engine's page processes of this test program, as the system
    // would when memory runs out; how many. They are the engine's processes
    // forked by its zygotes (the zygotes are the program's own children), and
    // carry the zygote's command line.
    static int kill_page_processes() {
        int killed = 0;
        const QString self = QString::number(QCoreApplication::applicationPid());
        for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
            QFile cmdline(u"/proc/"_s + pid + u"/cmdline"_s);
            if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains("QtWebEngineProcess")) continue;
            QString parent = pid;
            bool ours = false;
            for (int depth = 0; depth < 6 && !ours && parent != u"1"_s && parent != u"0"_s; ++depth) {
                QFile status(u"/proc/"_s + parent + u"/status"_s);
                if (!status.open(QIODevice::ReadOnly)) break;
                const QString text = QString::fromUtf8(status.readAll());
                const qsizetype at = text.indexOf(u"PPid:"_s);
                if (at < 0) break;
                parent = text.mid(at + 5, text.indexOf(u'\n', at) - at - 5).trimmed();
                // A zygote is the program's child; a page process is a zygote's.
                if (parent == self) {
                    ours = depth >= 1;
                    break;
                }
            }
            if (ours && ::kill(pid.toInt(), SIGKILL) == 0) ++killed;
        }
        return killed;
    }

    void open_window() {
        window = std::make_unique<qm::ShopWindow>(*settings, messages, desktop, *engine, nullptr, quick());
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

private slots:
    void initTestCase() {
        qm::use_window_font();
        qm::install_qt_pending_events_hook();
        sim = std::make_unique<qm::sim::MarketSim>(marketplace());
        QVERIFY(sim->start());
        // Before the first pane: the engine reads it once.
        engine = std::make_unique<qm::BrowserEngine>(sim->proxy(), &messages);
    }
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        settings = std::make_unique<qm::SettingsFile>();
        settings->open(std::filesystem::path(settings_path().toStdString()));
        messages.clear();
        sim->clear_log();
        open_window();
        QVERIFY(window->pane().has_browser());
        set_text("编辑框数据包文件", output_path());
        // The start page went out on the first activation (its second send
        // may cut the first short before it reaches the server).
        QTRY_VERIFY(requests_for("http://www.taobao.com/") >= 1);
        sim->clear_log();
    }
    void cleanup() {
        window.reset();
        settings.reset();
        dir.reset();
    }
    void cleanupTestCase() {
        qm::set_pending_events_hook({});
        sim.reset();
    }

    void window_shows_its_controls_with_their_initial_contents() {
        QCOMPARE(window->windowTitle(), u"采集商品ID_按店铺"_s);
        QVERIFY(!window->isModal());
        QCOMPARE(text("编辑框店铺地址"), std::string("http://huayang.tmall.com/"));
        QCOMPARE(button("按钮查询宝贝数")->text(), u"查询该店铺宝贝数目.."_s);
        QCOMPARE(button("按钮开始")->text(), u"开始采集"_s);
        QCOMPARE(button("按钮1")->text(), u"?"_s);
        QVERIFY(window->findChild<QWidget*>(u"网页框"_s)->isVisible());

        QTest::mouseClick(button("按钮1"), Qt::LeftButton);
        QCOMPARE(message_texts(),
                 QStringList{u"店铺首页地址，类似 http://huayang.tmall.com/  或  http://shop71000123.taobao.com/"_s});

        desktop.file_answer = QDir(dir->path()).filePath(u"选的.txt"_s);
        QTest::mouseClick(button("按钮选择"), Qt::LeftButton);
        QCOMPARE(desktop.last_title, u"选择数据包文件："_s);
        QCOMPARE(desktop.last_preset, QString::fromStdString(qm::gbk_to_utf8(output_path())));
        QVERIFY(desktop.last_filter.startsWith(u"文本文件（*.txt）(*.txt *.text);;配置文件（*.ini）(*.ini *.inf)"_s));
        QCOMPARE(text("编辑框数据包文件"), qm::to_gbk(desktop.file_answer));
    }

    void count_query_reads_the_first_listing_page() {
        set_text("编辑框店铺地址", "http://LATE.taobao.com:8080/index.htm");
        QTest::mouseClick(button("按钮查询宝贝数"), Qt::LeftButton);
        QCOMPARE(message_texts(), QStringList{u"该店有 7 个宝贝！"_s});
        QCOMPARE(window->windowTitle(), u"查询完成！"_s);
        QCOMPARE(requests_for("http://late.taobao.com/search.htm?pageNum=1"), 1);

        // A shop under neither domain: only the address message, nothing loaded.
        messages.clear();
        sim->clear_log();
        set_text("编辑框店铺地址", "http://myshop.example.com/");
        QTest::mouseClick(button("按钮查询宝贝数"), Qt::LeftButton);
        QCOMPARE(message_texts(), QStringList{u"输入店铺地址错误！您的店铺地址要么挂名在tmall.com下要么就是taobao.com"_s});
        QCOMPARE(window->windowTitle(), u"查询完成！"_s);
        QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
        QCOMPARE(messages.messages().size(), 2u);
        QCOMPARE(requests_for("search.htm"), 0);
        QVERIFY(!QFile::exists(QString::fromStdString(qm::gbk_to_utf8(output_path()))));
    }

    // Lists filled in by scripts after the page finished, and pages that try
    // to open pop-ups: every ID is written, no window opens.
    void harvest_reads_every_listing_page() {
        const int windows_before = QApplication::topLevelWidgets().size();
        set_text("编辑框店铺地址", "late.taobao.com");
        QStringList titles;
        connect(window.get(), &QWidget::windowTitleChanged, this, [&](const QString& title) { titles << title; });
        QTest::mouseClick(button("按钮开始"), Qt::LeftButton);

        QCOMPARE(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>"), ids(1, 7));
        QCOMPARE(titles, (QStringList{u"已采集 3"_s, u"已采集 6"_s, u"已采集 7"_s, u"按店铺采集宝贝"_s}));
        QCOMPARE(messages.messages().size(), 1u);
        QCOMPARE(messages.messages()[0].text, closing_message(7));
        QCOMPARE(button("按钮开始")->text(), u"开始采集"_s);
        for (const char* page : {"pageNum=*", "pageNum=1", "pageNum=2", "pageNum=3"})
            QCOMPARE(requests_for(std::string("late.taobao.com/search.htm?") + page), 1);
        // The scripts' pop-ups are refused before the view is asked for a window.
        QCOMPARE(requests_for("popup.htm"), 0);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows_before);
    }

    void stop_pressed_while_a_page_loads_ends_after_that_page() {
        set_text("编辑框店铺地址", "http://stop.taobao.com/");
        QString caption_while_loading;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!caption_while_loading.isEmpty() || requests_for("stop.taobao.com/search.htm?pageNum=2") == 0) return;
            QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
            caption_while_loading = button("按钮开始")->text();
        });
        poll.start(20);
        QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
        poll.stop();

        QCOMPARE(caption_while_loading, u"正在停止.."_s);
        QCOMPARE(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>"), ids(1, 6));
        QCOMPARE(messages.messages().size(), 1u);
        QCOMPARE(messages.messages()[0].text, closing_message(6));
        QCOMPARE(button("按钮开始")->text(), u"开始采集"_s);
        QCOMPARE(requests_for("stop.taobao.com/search.htm?pageNum=3"), 0);
    }

    // While the page count loads the button still reads "开始采集": a press
    // ends that harvest before its file is touched, and a count query
    // pressed meanwhile does nothing.
    void presses_while_the_page_count_loads() {
        set_text("编辑框店铺地址", "http://count.taobao.com/");
        QVERIFY(qm::replace_file(qm::to_fs_path(output_path()), "kept\r\n").ok);
        bool pressed = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (pressed || requests_for("pageNum=*") == 0) return;
            pressed = true;
            QTest::mouseClick(button("按钮查询宝贝数"), Qt::LeftButton);
            QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
        });
        poll.start(20);
        QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
        poll.stop();

        QVERIFY(pressed);
        QCOMPARE(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>"), std::string("kept\r\n"));
        QVERIFY(messages.messages().empty());
        QCOMPARE(button("按钮开始")->text(), u"开始采集"_s);
        QCOMPARE(window->harvest().last_end(), qm::HarvestEnd::cancelled);
        QCOMPARE(requests_for("search.htm"), 1);
    }

    void output_file_that_cannot_be_created_is_named() {
        set_text("编辑框店铺地址", "http://late.taobao.com/");
        const std::string path = qm::to_gbk(QDir(dir->path()).filePath(u"没有的文件夹/ids.txt"_s));
        set_text("编辑框数据包文件", path);
        QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
        QCOMPARE(messages.messages().size(), 1u);
        QVERIFY(messages.messages()[0].text.find(path) != std::string::npos);
        QCOMPARE(requests_for("search.htm"), 0);
    }

    void page_that_never_finishes_times_out() {
        set_text("编辑框店铺地址", "http://never.taobao.com/");
        QTest::mouseClick(button("按钮查询宝贝数"), Qt::LeftButton);
        QCOMPARE(message_texts(), (QStringList{u"查询超时！"_s, u"该店有  个宝贝！"_s}));
        // The page was asked for. (It is sent again from the 51st poll on,
        // but with these short pauses a send can cut the one before it
        // short before it reaches the server on a busy machine; the exact
        // sends are counted in the capture's own tests.)
        QVERIFY(requests_for("never.taobao.com/search.htm?pageNum=1") >= 1);
    }

    // A page's alert, confirm and prompt are answered at once and noted where
    // the progress shows; the harvest goes on.
    void dialogs_of_a_page_are_answered_and_noted() {
        set_text("编辑框店铺地址", "http://dialogs.taobao.com/");
        QStringList titles;
        connect(window.get(), &QWidget::windowTitleChanged, this, [&](const QString& title) { titles << title; });
        QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
        QCOMPARE(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>"), ids(1, 4));
        QCOMPARE(message_texts(), QStringList{QString::fromStdString(qm::gbk_to_utf8(closing_message(4)))});
        for (const QString& notice : {u"网页弹出的提示框已自动关闭：店铺公告：欢迎光临"_s,
                                      u"网页弹出的确认框已自动取消：是否关注本店？"_s,
                                      u"网页弹出的输入框已自动取消：请输入优惠码"_s})
            QVERIFY2(titles.contains(notice), qPrintable(titles.join(u'|')));
    }

    // A page whose script never ends after it finished: its searches go
    // unanswered, the page is given up with the reason, and the next page
    // loads in a fresh process.
    void a_page_whose_script_never_ends_is_given_up() {
        set_text("编辑框店铺地址", "http://loop.taobao.com/");
        QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
        QVERIFY2(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>") == ids(1, 2) + ids(5, 6),
                 qPrintable(message_texts().join(u'|')));
        QCOMPARE(messages.messages().size(), 1u);
        const QString text = message_texts().at(0);
        QVERIFY2(text.contains(u"有 1 页未能读取：第 2 页（网页没有响应（网页的脚本一直在运行））"_s), qPrintable(text));
        QCOMPARE(window->harvest().last_report().lost.size(), 1u);
    }

    // Pop-ups are refused before the engine makes anything for them: the
    // view is not even asked for a window, and nothing is requested.
    void a_pop_up_storm_creates_nothing() {
        set_text("编辑框店铺地址", "http://storm.taobao.com/");
        QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
        QCOMPARE(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>"), ids(1, 2));
        QCOMPARE(window->pane().refused_windows(), 0);
        QCOMPARE(requests_for("popup.htm"), 0);
    }

    void a_list_longer_than_a_listing_page_is_read_up_to_the_bound() {
        set_text("编辑框店铺地址", "http://big.taobao.com/");
        QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
        QVERIFY2(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>") == ids(1, qm::kMaxListEntries),
                 qPrintable(message_texts().join(u'|')));
        QCOMPARE(messages.messages().size(), 1u);
        QVERIFY2(message_texts().at(0).contains(u"第 1 页的宝贝列表超过 10000 个，只读取了前 10000 个。"_s),
                 qPrintable(message_texts().at(0)));
    }

    // A redirect that fails on another host is this page's failure, told at
    // once with the engine's reason instead of a bare time-out.
    void a_failing_redirect_is_a_failed_page_with_its_reason() {
        set_text("编辑框店铺地址", "http://redirect.taobao.com/");
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
        QVERIFY(timer.elapsed() < 20000);
        QCOMPARE(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>"), ids(1, 2) + ids(5, 4));
        const QString text = message_texts().at(0);
        QVERIFY2(text.contains(u"第 2 页（网页无法打开（"_s) && text.contains(u"redirect"_s, Qt::CaseInsensitive),
                 qPrintable(text));
    }

    // The engine's page process ended from outside (as the system's
    // out-of-memory killer would): the page is a failed one, named with the
    // reason, at once.
    void a_page_whose_process_ends_is_a_failed_page() {
        set_text("编辑框店铺地址", "http://ended.taobao.com/");
        int killed = 0;
        QTimer poll;
        QElapsedTimer since_request;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (killed > 0 || requests_for("ended.taobao.com/search.htm?pageNum=1") == 0) return;
            if (!since_request.isValid()) since_request.start();
            if (since_request.elapsed() < 300) return;
            killed = kill_page_processes();
        });
        poll.start(20);
        QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
        poll.stop();
        QVERIFY(killed > 0);
        QCOMPARE(messages.messages().size(), 1u);
        const QString text = message_texts().at(0);
        QVERIFY2(text.contains(u"第 1 页（网页无法打开（网页进程被结束了，可能是内存不足））"_s), qPrintable(text));
    }

    void the_marketplaces_check_ends_the_harvest_at_that_page() {
        set_text("编辑框店铺地址", "http://check.taobao.com/");
        QTest::mouseClick(button("按钮开始"), Qt::LeftButton);
        QCOMPARE(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>"), ids(1, 2));
        QCOMPARE(window->harvest().last_report().check_page, 2);
        QVERIFY2(message_texts().at(0).contains(u"淘宝在第 2 页要求安全验证"_s) &&
                     message_texts().at(0).contains(u"登录淘宝"_s),
                 qPrintable(message_texts().at(0)));
        QCOMPARE(requests_for("check.taobao.com/search.htm?pageNum=3"), 0);
    }

    void settings_are_saved_on_closing_and_restored() {
        set_text("编辑框店铺地址", "http://one.tmall.com/");
        window->close();
        QVERIFY(!window->isVisible());
        QFile file(settings_path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::string bytes = file.readAll().toStdString();
        QCOMPARE(QString::fromStdString(qm::gbk_to_utf8(bytes)),
                 u"[店铺采]\r\n保存="_s + QString::fromStdString(qm::gbk_to_utf8(output_path())) +
                     u"\r\n店铺=http://one.tmall.com/\r\n"_s);

        window = std::make_unique<qm::ShopWindow>(*settings, messages, desktop, *engine, nullptr, quick());
        QCOMPARE(text("编辑框店铺地址"), std::string("http://one.tmall.com/"));
        QCOMPARE(text("编辑框数据包文件"), output_path());
    }

    // From the main window: its button opens the shop window (a second press
    // raises the same one); the IDs it harvests feed a collection.
    void main_window_opens_the_window_whose_file_collects() {
        window.reset();
        WindowHarness main_window(dir->path(), sim->proxy());
        main_window.web().set_default_proxy(sim->proxy());
        QVERIFY(main_window.show_and_activate());
        auto* open = main_window.control<QPushButton>("按钮按店铺");
        QTest::mouseClick(open, Qt::LeftButton);
        qm::ShopWindow* shop = main_window.window().shop_window();
        QVERIFY(shop);
        QVERIFY(QTest::qWaitForWindowActive(shop));
        QVERIFY(shop->parentWidget() == &main_window.window());
        QVERIFY(shop->isWindow());
        main_window.window().activateWindow();
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(main_window.window().shop_window(), shop);
        QCOMPARE(main_window.window().findChildren<qm::ShopWindow*>().size(), 1);
        QTRY_VERIFY(shop->isActiveWindow());

        const std::string list = output_path();
        shop->access().set_text(qm::shop_controls::output_path(), list);
        shop->access().set_text(qm::shop_controls::shop_address(), "http://one.tmall.com/");
        QTest::mouseClick(shop->findChild<QPushButton*>(u"按钮开始"_s), Qt::LeftButton);
        QCOMPARE(qm::read_bytes(qm::to_fs_path(list)).value_or("<none>"), ids(1, 1));

        main_window.set_text("编辑框商品ID文件", list);
        main_window.set_text("编辑框保存目录", qm::to_gbk(dir->path()));
        main_window.set_text("编辑框字数", "0");
        main_window.control<QCheckBox>("选择框标题打乱")->setChecked(false);
        QTest::mouseClick(main_window.control<QPushButton>("按钮采集"), Qt::LeftButton);
        QVERIFY(QFile::exists(QDir(dir->path()).filePath(u"店铺里的连衣裙.txt"_s)));

        // Closing the main window closes the shop window, which saves its settings.
        main_window.window().close();
        QVERIFY(!shop->isVisible());
        QFile file(settings_path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(qm::gbk_to_utf8(file.readAll().toStdString()).find("店铺=http://one.tmall.com/") != std::string::npos);
    }

    void headless_harvest() {
        window.reset();
        const QString ini = settings_path();
        {
            qm::SettingsFile file;
            file.open(std::filesystem::path(ini.toStdString()), "店铺采"_gbk);
            file.write_text("保存"_gbk, output_path());
            file.write_text("店铺"_gbk, "http://one.tmall.com/");
        }
        auto run = [&](const QStringList& arguments, QString* error_output = nullptr) {
            QProcess process;
            process.start(QString::fromUtf8(QM_HARVEST_PROGRAM), arguments);
            if (!process.waitForFinished(60000)) return -1;
            if (error_output) *error_output = QString::fromUtf8(process.readAllStandardError());
            return process.exitCode();
        };
        const QString proxy = QString::fromStdString(sim->proxy());
        QString errors;
        QCOMPARE(run({u"--shop"_s, u"--settings"_s, ini, u"--proxy"_s, proxy}, &errors), 0);
        QCOMPARE(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>"), ids(1, 1));
        QVERIFY2(errors.contains(u"已采集 1\n按店铺采集宝贝\nOK！总采集了 1 条宝贝！"_s), qPrintable(errors));

        // A proxy nobody listens on: the load error, at once, and nothing harvested.
        QCOMPARE(run({u"--shop"_s, u"--settings"_s, ini, u"--proxy"_s, u"127.0.0.1:1"_s}, &errors), 1);
        QVERIFY2(errors.contains(u"查询超时！"_s) && errors.contains(u"ERR_PROXY_CONNECTION_FAILED"_s), qPrintable(errors));

        // A page lost on the way: the rest is written, the page named, status 3.
        {
            qm::SettingsFile file;
            file.open(std::filesystem::path(ini.toStdString()), "店铺采"_gbk);
            file.write_text("店铺"_gbk, "http://redirect.taobao.com/");
        }
        QCOMPARE(run({u"--shop"_s, u"--settings"_s, ini, u"--proxy"_s, proxy}, &errors), 3);
        QCOMPARE(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>"), ids(1, 2) + ids(5, 4));
        QVERIFY2(errors.contains(u"第 2 页未能读取："_s) && errors.contains(u"有 1 页未能读取：第 2 页"_s),
                 qPrintable(errors));

        // The marketplace's check: status 3, the message and the hint to sign in.
        {
            qm::SettingsFile file;
            file.open(std::filesystem::path(ini.toStdString()), "店铺采"_gbk);
            file.write_text("店铺"_gbk, "http://check.taobao.com/");
        }
        QCOMPARE(run({u"--shop"_s, u"--settings"_s, ini, u"--proxy"_s, proxy}, &errors), 3);
        QVERIFY2(errors.contains(u"淘宝在第 2 页要求安全验证"_s) && errors.contains(u"登录淘宝"_s), qPrintable(errors));

        // A listing page whose dialogs nobody could answer: the harvest ends as usual.
        {
            qm::SettingsFile file;
            file.open(std::filesystem::path(ini.toStdString()), "店铺采"_gbk);
            file.write_text("店铺"_gbk, "http://dialogs.taobao.com/");
        }
        QCOMPARE(run({u"--shop"_s, u"--settings"_s, ini, u"--proxy"_s, proxy}, &errors), 0);
        QCOMPARE(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>"), ids(1, 4));
        QVERIFY2(errors.contains(u"网页弹出的提示框已自动关闭：店铺公告：欢迎光临"_s), qPrintable(errors));

        // Ctrl-C while a listing page stalls: that page is given up within
        // half a second, the pages read are written, status 0.
        {
            qm::SettingsFile file;
            file.open(std::filesystem::path(ini.toStdString()), "店铺采"_gbk);
            file.write_text("店铺"_gbk, "http://stall.taobao.com/");
        }
        {
            QProcess process;
            process.start(QString::fromUtf8(QM_HARVEST_PROGRAM), {u"--shop"_s, u"--settings"_s, ini, u"--proxy"_s, proxy});
            QTRY_VERIFY_WITH_TIMEOUT(requests_for("stall.taobao.com/search.htm?pageNum=2") > 0, 30000);
            QElapsedTimer since_interrupt;
            since_interrupt.start();
            ::kill(static_cast<pid_t>(process.processId()), SIGINT);
            QVERIFY(process.waitForFinished(20000));
            // Well under the page's own limit of 50 s; the engine's shutdown takes the rest.
            QVERIFY2(since_interrupt.elapsed() < 10000, qPrintable(QString::number(since_interrupt.elapsed())));
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 0);
            QCOMPARE(qm::read_bytes(qm::to_fs_path(output_path())).value_or("<none>"), ids(1, 2));
        }

        // A full disk: named, status 3.
        if (QFile::exists(u"/dev/full"_s)) {
            qm::SettingsFile file;
            file.open(std::filesystem::path(ini.toStdString()), "店铺采"_gbk);
            file.write_text("店铺"_gbk, "http://one.tmall.com/");
            file.write_text("保存"_gbk, "/dev/full");
        }
        if (QFile::exists(u"/dev/full"_s)) {
            QCOMPARE(run({u"--shop"_s, u"--settings"_s, ini, u"--proxy"_s, proxy}, &errors), 3);
            QVERIFY2(errors.contains(u"商品ID文件未能写入：/dev/full（"_s), qPrintable(errors));
            qm::SettingsFile file;
            file.open(std::filesystem::path(ini.toStdString()), "店铺采"_gbk);
            file.write_text("保存"_gbk, output_path());
        }

        {
            qm::SettingsFile file;
            file.open(std::filesystem::path(ini.toStdString()), "店铺采"_gbk);
            file.write_text("店铺"_gbk, "http://myshop.example.com/");
        }
        QCOMPARE(run({u"--shop"_s, u"--settings"_s, ini, u"--proxy"_s, proxy}), 2);
        QCOMPARE(run({u"--shop"_s, u"--proxy"_s}), 64);
        QCOMPARE(run({u"--help"_s}), 0);
    }
};

int main(int argc, char** argv) {
    qm::prepare_for_browser_panes();
    QApplication app(argc, argv);
    ShopWindowBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "shop_window_browser_test.moc"
