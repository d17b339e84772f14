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
#include "web/shared_cookies.h"
#include "web/web_access.h"

class CookieSharingBrowserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<qm::sim::MarketSim> sim;
    qm::WebAccess web;
    QWidget host;
    std::unique_ptr<qm::SharedCookies> cookies;
    std::unique_ptr<qm::BrowserEngine> engine;
    std::unique_ptr<qm::BrowserPane> pane;

    // Whether a Cookie header carries that "name=value".
    static bool sends(const std::string& header, const std::string& pair) {
        return ("; " + header + ";").find("; " + pair + ";") != std::string::npos;
    }
    // The value the requests' store holds for a cookie of that domain.
    std::string web_value(const std::string& domain, const std::string& name) {
        for (const qm::Cookie& c : web.cookies())
            if (c.name == name && c.domain == domain) return c.value;
        return "(none)";
    }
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
        cookies = std::make_unique<qm::SharedCookies>(web, std::filesystem::path());
        qm::share_cookies_with_engine(*cookies, *engine);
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

    // The marketplace renews its cookies with nearly every answer, from a
    // page or from a fetch: the newest value stays in both stores, also once
    // the engine's late echoes of each overwrite have come.
    void a_renewed_cookie_keeps_its_newest_value_on_both_sides() {
        const std::string attrs = "attrs=Domain%3D.taobao.com%3B%20Path%3D%2F%3B%20Max-Age%3D86400";
        pane->navigate("http://login.taobao.com/__sim/cookie?name=sid&value=1&" + attrs);
        QTRY_COMPARE_WITH_TIMEOUT(web_value("taobao.com", "sid"), std::string("1"), 20000);

        web.fetch_page("http://login.taobao.com/__sim/cookie?name=sid&value=2&" + attrs);
        pane->navigate("http://s.taobao.com/renewed-by-a-fetch");
        QTRY_VERIFY_WITH_TIMEOUT(cookie_sent_to("renewed-by-a-fetch") != "(no request)", 20000);
        QVERIFY2(sends(cookie_sent_to("renewed-by-a-fetch"), "sid=2"), cookie_sent_to("renewed-by-a-fetch").c_str());
        QTest::qWait(3000);  // the engine's echoes have all come by now
        QCOMPARE(web_value("taobao.com", "sid"), std::string("2"));
        web.fetch_page("http://rate.taobao.com/after-renewal");
        QVERIFY2(sends(cookie_sent_to("after-renewal"), "sid=2"),
                 cookie_sent_to("after-renewal").c_str());

        pane->navigate("http://login.taobao.com/__sim/cookie?name=sid&value=3&" + attrs);
        QTRY_COMPARE_WITH_TIMEOUT(web_value("taobao.com", "sid"), std::string("3"), 20000);
        QTest::qWait(1000);
        QCOMPARE(web_value("taobao.com", "sid"), std::string("3"));
        web.fetch_page("http://rate.taobao.com/after-page-renewal");
        QVERIFY2(sends(cookie_sent_to("after-page-renewal"), "sid=3"),
                 cookie_sent_to("after-page-renewal").c_str());
    }

    // A host-only cookie crosses both ways without becoming one of the
    // host's subdomains too.
    void a_host_only_cookie_keeps_its_scope_across_the_stores() {
        web.fetch_page("http://item.taobao.com/__sim/cookie?name=fetch_host&value=1&attrs=Path%3D%2F");
        pane->navigate("http://sub.item.taobao.com/host-only-from-a-fetch");
        QTRY_VERIFY_WITH_TIMEOUT(cookie_sent_to("host-only-from-a-fetch") != "(no request)", 20000);
        QCOMPARE(cookie_sent_to("host-only-from-a-fetch").find("fetch_host"), std::string::npos);
        pane->navigate("http://item.taobao.com/host-only-at-home");
        QTRY_VERIFY_WITH_TIMEOUT(cookie_sent_to("host-only-at-home") != "(no request)", 20000);
        QVERIFY(cookie_sent_to("host-only-at-home").find("fetch_host=1") != std::string::npos);

        pane->navigate("http://shop.taobao.com/__sim/cookie?name=pane_host&value=1&attrs=Path%3D%2F");
        QTRY_VERIFY_WITH_TIMEOUT(web_value("shop.taobao.com", "pane_host") == "1", 20000);
        for (const qm::Cookie& c : web.cookies())
            if (c.name == "pane_host") QVERIFY(!c.subdomains);
        web.fetch_page("http://sub.shop.taobao.com/host-only-from-a-page");
        QCOMPARE(cookie_sent_to("host-only-from-a-page").find("pane_host"), std::string::npos);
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
