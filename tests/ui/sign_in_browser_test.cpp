// Signing in once in the window "登录淘宝": the sign-in page's cookies reach
// the program's requests, both windows say who is signed in, and "退出登录"
// drops the marketplace's cookies from both stores and the cookie file. Real
// engine, against the simulated marketplace as the proxy, whose review lists
// answer signed-in visitors only.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <memory>

#include "market_sim.h"
#include "ui/browser_pane.h"
#include "ui/cookie_bridge.h"
#include "ui/qt_pending_events.h"
#include "ui/sign_in_window.h"
#include "web/cookie_jar.h"
#include "window_harness.h"

namespace {

constexpr char kReviews[] = "http://rate.taobao.com/feedRateList.htm?auctionNumId=700001&currentPageNum=1";

qm::sim::Fixture marketplace() {
    qm::sim::Fixture fixture;
    fixture.signed_in_only = true;
    qm::sim::Item item;
    item.id = "700001";
    item.title = "signed-in item";
    item.reviews.push_back({"buyer", "2024-05-06", "only for members", {}, {}, qm::sim::RateType::Good});
    fixture.items.push_back(item);
    return fixture;
}

}  // namespace

class SignInBrowserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<qm::sim::MarketSim> sim;
    QTemporaryDir dir;
    std::unique_ptr<WindowHarness> h;

    QString cookie_path() const { return QString::fromStdString(h->cookies().file().string()); }
    QByteArray cookie_file() const {
        QFile file(cookie_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The Cookie header of the last request whose address holds `piece`.
    std::string cookie_sent_to(const std::string& piece) {
        std::string sent = "(no request)";
        for (const auto& request : sim->log())
            if (request.target.find(piece) != std::string::npos) sent = request.header("Cookie");
        return sent;
    }
    bool web_has(const std::string& name) {
        for (const qm::Cookie& c : h->web().cookies())
            if (c.name == name) return true;
        return false;
    }
    QString status_of(QWidget* window, const char* name) {
        return window->findChild<QLabel*>(QString::fromUtf8(name))->text();
    }

private slots:
    void initTestCase() {
        qm::install_qt_pending_events_hook();
        sim = std::make_unique<qm::sim::MarketSim>(marketplace());
        QVERIFY(sim->start());
        h = std::make_unique<WindowHarness>(dir.path(), sim->proxy());
        h->web().set_default_proxy(sim->proxy());
        h->window().set_sign_in_address(QStringLiteral("http://login.taobao.com/member/login.jhtml"));
        QVERIFY(h->show_and_activate());
    }

    void the_entry_opens_one_window_on_the_sign_in_page() {
        QCOMPARE(h->text("超级链接框登录"), qm::utf8_to_gbk("登录淘宝"));
        QCOMPARE(status_of(&h->window(), "标签登录状态"), QStringLiteral("未登录"));
        QTest::mouseClick(h->control<QWidget>("图片框登录"), Qt::LeftButton);
        qm::SignInWindow* window = h->window().sign_in_window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("登录淘宝"));
        QVERIFY(window->pane().has_browser());
        QTRY_VERIFY_WITH_TIMEOUT(cookie_sent_to("/member/login.jhtml") != "(no request)", 20000);
        // A second press raises the same window.
        QTest::mouseClick(h->control<QWidget>("超级链接框登录"), Qt::LeftButton);
        QCOMPARE(h->window().sign_in_window(), window);
        // Not signed in yet: the list is the sign-in page.
        QVERIFY(h->web().fetch_page(kReviews).find("login.taobao.com") != std::string::npos);
    }

    void signing_in_in_the_pane_signs_in_the_requests_and_signing_out_undoes_it() {
        qm::SignInWindow* window = h->window().sign_in_window();
        QVERIFY(window);
        const auto submit = QStringLiteral(
            "(function(){var n=document.getElementById('nick');if(!n)return false;"
            "n.value='测试';document.getElementById('login-form').submit();return true;})()");
        QTRY_VERIFY_WITH_TIMEOUT(window->pane().run_script(submit).toBool(), 20000);

        // The session cookie only this sign-in sets (the engine's profile may keep an earlier nickname).
        QTRY_VERIFY_WITH_TIMEOUT(web_has("cookie2"), 20000);
        QTRY_COMPARE(status_of(window, "标签状态"), QStringLiteral("已登录：测试"));
        QTRY_COMPARE(status_of(&h->window(), "标签登录状态"), QStringLiteral("已登录：测试"));
        std::string reviews = h->web().fetch_page(kReviews);
        QVERIFY2(reviews.find("only for members") != std::string::npos, reviews.c_str());
        QVERIFY(cookie_sent_to("feedRateList").find("cookie2=") != std::string::npos);
        // The sign-in's lasting cookies go to the file soon, without an exit; the session one does not.
        QTRY_VERIFY_WITH_TIMEOUT(cookie_file().contains("_nk_"), 5000);
        QVERIFY(!cookie_file().contains("cookie2"));

        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮退出登录")), Qt::LeftButton);
        QCOMPARE(status_of(window, "标签状态"), QStringLiteral("未登录"));
        QCOMPARE(status_of(&h->window(), "标签登录状态"), QStringLiteral("未登录"));
        QVERIFY(!cookie_file().contains("_nk_"));
        QVERIFY(!cookie_file().contains("tracknick"));
        reviews = h->web().fetch_page(kReviews);
        QVERIFY(reviews.find("login.taobao.com") != std::string::npos);
        QCOMPARE(cookie_sent_to("feedRateList").find("cookie2"), std::string::npos);
        // The engine forgot them too: its next request goes without.
        window->pane().navigate("http://s.taobao.com/after-sign-out");
        QTRY_VERIFY_WITH_TIMEOUT(cookie_sent_to("after-sign-out") != "(no request)", 20000);
        QCOMPARE(cookie_sent_to("after-sign-out").find("cookie2"), std::string::npos);
        QCOMPARE(status_of(window, "标签状态"), QStringLiteral("未登录"));
    }

    // The windows stay until the test object goes: the shared store must
    // outlive every event the engine still sends it.
    void cleanupTestCase() { sim->stop(); }
};

int main(int argc, char** argv) {
    qm::prepare_for_browser_panes();
    QApplication app(argc, argv);
    SignInBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "sign_in_browser_test.moc"
