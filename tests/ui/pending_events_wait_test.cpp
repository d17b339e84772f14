#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <time.h>

#include <chrono>
#include <memory>
#include <string>

#include "market_sim.h"
#include "ui/qt_pending_events.h"
#include "web/web_access.h"
#include "window/pending_events.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

qm::sim::Fault delay(std::string match, int ms) {
    qm::sim::Fault f;
    f.kind = qm::sim::FaultKind::Delay;
    f.match = std::move(match);
    f.delay_ms = ms;
    return f;
}

}  // namespace

// A page fetch on the window thread sleeps in Qt's event dispatcher: the
// worker's wake-up ends the wait as soon as the page is there, and window
// events (a click, a nested fetch it starts) run meanwhile.
class PendingEventsWaitTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<qm::sim::MarketSim> sim;
    std::unique_ptr<qm::WebAccess> web;

private slots:
    void init() {
        sim = std::make_unique<qm::sim::MarketSim>();
        sim->fixture().path_faults.push_back(delay("/slow", 400));
        QVERIFY(sim->start());
        web = std::make_unique<qm::WebAccess>();
        web->set_default_proxy(sim->proxy());
        qm::install_qt_pending_events_hook();
    }
    void cleanup() {
        qm::set_pending_events_hook({});
        web.reset();
        sim.reset();
    }

    void the_window_thread_sleeps_until_the_page_comes() {
        QVERIFY(qm::can_wait_for_pending_events());
        const auto start = Clock::now();
        const double cpu_start = thread_cpu_seconds();
        const std::string page = web->fetch_page({.address = "http://item.taobao.com/slow", .time_limit = 5});
        const double cpu = thread_cpu_seconds() - cpu_start;
        QVERIFY(!page.empty());
        QVERIFY2(seconds_since(start) < 4.0, "woken by the page, not by the time limit");
        QVERIFY2(cpu < 0.05, std::to_string(cpu).c_str());
    }

    void a_click_and_the_fetch_it_starts_run_during_the_wait() {
        QPushButton button;
        std::string inner;
        QObject::connect(&button, &QPushButton::clicked,
                         [&] { inner = web->fetch_page("http://item.taobao.com/__sim/body?size=100"); });
        QTimer::singleShot(100, &button, [&] { button.click(); });
        const std::string outer = web->fetch_page({.address = "http://detail.tmall.com/slow", .time_limit = 5});
        QCOMPARE(inner.size(), size_t(100));
        QVERIFY(!outer.empty());
    }

    void a_posted_event_restarts_the_time_limit() {
        // The page takes 1.5 s against a limit of 1 s: only the posted event at
        // 0.8 s, counted as a window event, keeps the wait going.
        sim->fixture().path_faults.push_back(delay("/late", 1500));
        QObject target;
        QTimer::singleShot(800, &target, [&] { QCoreApplication::postEvent(&target, new QEvent(QEvent::User)); });
        QVERIFY(!web->fetch_page({.address = "http://item.taobao.com/late", .time_limit = 1}).empty());
        QVERIFY(web->fetch_page({.address = "http://item.taobao.com/late", .time_limit = 1}).empty());
    }
};

QTEST_MAIN(PendingEventsWaitTest)
#include "pending_events_wait_test.moc"
