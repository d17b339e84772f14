// The program's requests and the browser panes share one cookie store: a
// cookie set in a pane goes with the next fetch_page, and one set by a
// fetch_page response goes with the pane's next request. Real engine, against
// the simulated marketplace as the proxy.
#include <QApplication>
#include <QWidget>
#include <QtTest>

#include <memory>

#include "market_sim.h"
#include "ui/browser_pane.h"
#include "ui/cookie_bridge.h"
#include "ui/qt_pending_events.h"
#include "web/web_access.h"

class CookieSharingBrowserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<qm::sim::MarketSim> sim;
    qm::WebAccess web;
    QWidget host;
    std::unique_ptr<qm::BrowserEngine> engine;
    std::unique_ptr<qm::BrowserPane> pane;

    bool web_has(const std::string& name) {
        for (const qm::Cookie& c : web.cookies())
            if (c.name == name) return true;
        return false;
    }
    // The Cookie header of the last request whose address holds `piece`.
    std::string cookie_sent_to(const std::string& piece) {
        std::string sent = "(no request)";
        for (const auto& request : sim->log())
            if (request.target.find(piece) != std::string::npos) sent = request.header("Cookie");
        return sent;
    }

private slots:
    void initTestCase() {
        qm::install_qt_pending_events_hook();
        sim = std::make_unique<qm::sim::MarketSim>(qm::sim::Fixture{});
        QVERIFY(sim->start());
        web.set_default_proxy(sim->proxy());
        // Before the first pane: the engine reads both once.
        engine = std::make_unique<qm::BrowserEngine>(sim->proxy());
        qm::share_cookies_with_browser_panes(web);
        host.resize(800, 600);
        pane = qm::create_browser_pane(*engine, host, 0, {}, false);
        QVERIFY(pane->has_browser());
        host.show();
    }

    void a_cookie_set_in_a_pane_goes_with_fetch_page() {
        pane->navigate("http://login.taobao.com/__sim/cookie?name=pane_sid&value=7&attrs=Domain%3D.taobao.com%3B%20Path%3D%2F");
        QTRY_VERIFY_WITH_TIMEOUT(web_has("pane_sid"), 20000);
        web.fetch_page("http://rate.taobao.com/after-sign-in");
        QVERIFY(cookie_sent_to("after-sign-in").find("pane_sid=7") != std::string::npos);
        // Not to a host of another domain, nor outside a cookie's path.
        web.fetch_page("http://rate.tmall.com/elsewhere");
        QVERIFY(cookie_sent_to("elsewhere").find("pane_sid") == std::string::npos);
        pane->navigate("http://login.taobao.com/__sim/cookie?name=narrow&value=1&attrs=Path%3D%2Fmember");
        QTRY_VERIFY_WITH_TIMEOUT(web_has("narrow"), 20000);
        web.fetch_page("http://login.taobao.com/other-path");
        QVERIFY(cookie_sent_to("other-path").find("narrow") == std::string::npos);
    }

    void a_cookie_of_a_fetch_page_response_goes_with_the_pane() {
        web.fetch_page("http://item.taobao.com/__sim/cookie?name=fetch_sid&value=9&attrs=Domain%3D.taobao.com%3B%20Path%3D%2F");
        pane->navigate("http://s.taobao.com/from-the-pane");
        QTRY_VERIFY_WITH_TIMEOUT(cookie_sent_to("from-the-pane") != "(no request)", 20000);
        QVERIFY2(cookie_sent_to("from-the-pane").find("fetch_sid=9") != std::string::npos,
                 cookie_sent_to("from-the-pane").c_str());
    }

    void cleanupTestCase() {
        pane.reset();
        sim->stop();
    }
};

int main(int argc, char** argv) {
    qm::prepare_for_browser_panes();
    QApplication app(argc, argv);
    CookieSharingBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "cookie_sharing_browser_test.moc"
