// A run that meets the marketplace's check opens "需要验证" with the check in
// a real browser pane; the user (here the test) passes it there and presses
// "继续", and the run goes on from the refused page with nothing lost.
// "跳过" and closing the window end the item's paging as before.
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>

#include "collect/collect_settings.h"
#include "collect/collection_run.h"
#include "files/file_system.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "market_sim.h"
#include "support/recording_message_boxes.h"
#include "text/gbk.h"
#include "text/regex_object.h"
#include "ui/browser_pane.h"
#include "ui/cookie_bridge.h"
#include "ui/qt_pending_events.h"
#include "ui/qt_text.h"
#include "ui/verification_window.h"
#include "web/shared_cookies.h"
#include "web/web_access.h"
#include "window/control_store.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// One Taobao item with 23 reviews at 5 a page and a Verify fault on its review list; the page log
// in the first test shows the third page refused and then fetched again after the pass.
qm::sim::Fixture checked_item() {
    qm::sim::Fixture f;
    f.page_size = 5;
    qm::sim::Item item;
    item.id = "60000001";
    item.market = qm::sim::Market::Taobao;
    item.title = "验证中";
    item.seller_id = "2001";
    for (int i = 1; i <= 23; ++i) {
        qm::sim::Review r;
        r.buyer = "buyer" + std::to_string(i);
        r.date = "2024-05-06";
        r.content = "评论" + std::to_string(i);
        item.reviews.push_back(r);
    }
    qm::sim::Fault check;
    check.kind = qm::sim::FaultKind::Verify;
    check.where = qm::sim::FaultWhere::ReviewList;
    check.after = 2;
    item.faults.push_back(check);
    f.items.push_back(item);
    return f;
}

}  // namespace

class VerificationBrowserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<qm::sim::MarketSim> sim;
    // Holds the cookies the run sends; the pane's engine shares them through
    // share_cookies_with_engine, which lets a pass won in the pane reach the run.
    qm::WebAccess web;
    qm::RegexInstances regex;
    qm::ControlStore window;
    qm::RecordingMessageBoxes messages;
    std::unique_ptr<qm::SharedCookies> cookies;
    std::unique_ptr<qm::BrowserEngine> engine;
    std::unique_ptr<QWidget> owner;
    // Owned by owner as its Qt parent, so deleting owner deletes it.
    qm::VerificationWindow* verification = nullptr;
    std::unique_ptr<qm::CollectionRun> run;
    QTemporaryDir dir;

    std::string g(const char* utf8) { return qm::utf8_to_gbk(utf8); }
    // Reads the output file named after the item's title; a missing file gives "(none)" so a
    // failed comparison shows it plainly.
    std::string output() {
        return qm::read_bytes(std::filesystem::path(QDir(dir.path()).filePath(u"out/验证中.txt"_s).toStdString())).value_or("(none)");
    }
    // Takes the value after currentPageNum= (15 characters) up to the next &, or to the end when
    // none follows, from each logged request in request order.
    std::vector<std::string> review_pages() {
        std::vector<std::string> pages;
        for (const auto& r : sim->log()) {
            const size_t at = r.target.find("currentPageNum=");
            if (at != std::string::npos) pages.push_back(r.target.substr(at + 15, r.target.find('&', at) - at - 15));
        }
        return pages;
    }
    QPushButton* button(const QString& name) { return verification->findChild<QPushButton*>(name); }

    // Acts as the user while the run waits: `step` is called every 100 ms
    // (never nested) until it returns true.
    void while_waiting(std::function<bool()> step) {
        auto* timer = new QTimer(this);
        // Shared with the callback; guards against a nested event loop inside step firing the
        // timer again before step returns.
        auto busy = std::make_shared<bool>(false);
        connect(timer, &QTimer::timeout, this, [timer, busy, step = std::move(step)] {
            if (*busy) return;
            *busy = true;
            const bool done = step();
            *busy = false;
            // The timer is parented to the test and deleted once step succeeds; a step that never
            // succeeds keeps firing.
            if (done) timer->deleteLater();
        });
        timer->start(100);
    }
    // !! turns the element lookup into a boolean; a hidden window counts as having no such
    // element.
    bool page_has(const char* id) {
        return verification->isVisible() &&
               verification->pane()->run_script(u"!!document.getElementById('%1')"_s.arg(QString::fromUtf8(id)))
                   .toBool();
    }
    // Looks for the simulator's pass cookie in the run's own store, not in the pane.
    bool web_has_pass() {
        for (const qm::Cookie& c : web.cookies())
            if (c.name == "sim_verified") return true;
        return false;
    }

private slots:
    void initTestCase() {
        // Wiring order: the simulator first for its proxy, then the engine and the shared cookies,
        // then the window that the run is given as its verification prompt.
        qm::install_qt_pending_events_hook();
        sim = std::make_unique<qm::sim::MarketSim>(checked_item());
        QVERIFY(sim->start());
        web.set_default_proxy(sim->proxy());
        engine = std::make_unique<qm::BrowserEngine>(sim->proxy(), &messages);
        cookies = std::make_unique<qm::SharedCookies>(web, std::filesystem::path());
        qm::share_cookies_with_engine(*cookies, *engine);
        owner = std::make_unique<QWidget>();
        verification = new qm::VerificationWindow(*engine, owner.get());
        run = std::make_unique<qm::CollectionRun>(qm::CollectEnvironment{window, messages, web, regex, 0});
        run->set_verification_prompt(verification);

        std::filesystem::create_directories(std::filesystem::path(dir.path().toStdString()) / "out");
        QFile items(QDir(dir.path()).filePath(u"items.txt"_s));
        QVERIFY(items.open(QIODevice::WriteOnly));
        items.write("60000001\r\n");
        items.close();
        window.set_path(qm::controls::item_list_path(), items.fileName().toStdString());
        window.set_path(qm::controls::output_directory(), QDir(dir.path()).filePath(u"out"_s).toStdString());
        window.set_text(qm::controls::output_extension(), "txt");
        // A zero page limit and minimum length, with the template below, make the output one line
        // per review, as the first test expects.
        window.set_text(qm::controls::min_chars(), "0");
        window.set_text(qm::controls::page_limit(), "0");
        window.set_selected_index(qm::controls::review_type(), 0);
        window.set_text(qm::controls::template_text(), g("#评论#\r\n"));
    }
    // Each test restarts from item 1 with the start button's idle caption, which the stop test
    // checks is put back.
    void init() {
        sim->clear_log();
        window.set_text(qm::controls::start_index(), "1");
        window.set_text(qm::controls::start_button(), g("开始采集"));
        messages.clear();
    }

    void passing_the_check_in_the_pane_loses_nothing() {
        bool saw_window = false;
        // First step: once the check's form is in the pane, it records the window title and
        // submits the form as a user would.
        while_waiting([&] {
            if (!page_has("verify")) return false;
            saw_window = verification->windowTitle() == u"需要验证"_s;
            verification->pane()->run_script(u"document.getElementById('verify').submit(); true"_s);
            return true;
        });
        // Second step waits for both the passed page and the pass cookie in the run's store before
        // pressing continue, so the retried request carries the pass.
        while_waiting([&] {
            if (!page_has("passed") || !web_has_pass()) return false;
            button(u"按钮继续"_s)->click();
            return true;
        });
        // Runs the whole collection; the timers above fire while it waits on the window.
        run->click_start();

        QVERIFY(saw_window);
        std::string expected;
        for (int i = 1; i <= 23; ++i) expected += g("评论") + std::to_string(i) + "\r\n";
        QCOMPARE(output(), expected);
        // Page 3 appears twice, once refused and once again after the pass, and all 23 reviews
        // reach the output.
        QCOMPARE(review_pages(), (std::vector<std::string>{"1", "2", "3", "3", "4", "5", "6"}));
        QVERIFY(!verification->isVisible());
        QCOMPARE(QString::fromStdString(qm::gbk_to_utf8(messages.messages().back().text)), u"采集完成！"_s);
    }

    void skipping_or_closing_ends_the_items_paging() {
        // The pass of the test before is gone: the check stands again.
        web.remove_cookies([](const qm::Cookie& c) { return c.name == "sim_verified"; });
        // Once with the skip button and once with the window's close box; either ends the item's
        // paging as soon as the window is dismissed.
        for (const bool close : {false, true}) {
            sim->clear_log();
            window.set_text(qm::controls::start_index(), "1");
            while_waiting([&] {
                if (!verification->isVisible()) return false;
                if (close)
                    verification->close();
                else
                    button(u"按钮跳过"_s)->click();
                return true;
            });
            run->click_start();
            // The check now refuses page 1 at once; it is not asked for again.
            QCOMPARE(review_pages(), std::vector<std::string>{"1"});
            QVERIFY(!verification->isVisible());
            QVERIFY(QString::fromStdString(qm::gbk_to_utf8(messages.messages().back().text))
                        .contains(u"1 个商品被淘宝的安全验证中止采集"_s));
        }
    }

    // Pressing start during the wait acts as stop: the wait ends, the window hides and the caption
    // goes back.
    void a_stop_press_while_waiting_ends_the_wait_and_the_run() {
        sim->clear_log();
        window.set_text(qm::controls::start_index(), "1");
        std::string caption_while_waiting;
        while_waiting([&] {
            if (!verification->isVisible()) return false;
            // Read while the window is up, when the caption shows the wait.
            caption_while_waiting = qm::gbk_to_utf8(window.text(qm::controls::start_button()));
            run->click_start();  // the start button pressed again
            return true;
        });
        run->click_start();
        QCOMPARE(QString::fromStdString(caption_while_waiting), u"等待验证.."_s);
        QCOMPARE(review_pages(), std::vector<std::string>{"1"});
        QVERIFY(!verification->isVisible());
        QCOMPARE(QString::fromStdString(qm::gbk_to_utf8(window.text(qm::controls::start_button()))), u"开始采集"_s);
    }

    void cleanupTestCase() {
        // The run goes before owner, whose deletion also takes the verification window the run was
        // given.
        run.reset();
        owner.reset();
        sim->stop();
    }
};

int main(int argc, char** argv) {
    // Runs before the QApplication is constructed.
    qm::prepare_for_browser_panes();
    QApplication app(argc, argv);
    VerificationBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "verification_browser_test.moc"
