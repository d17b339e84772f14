// The windows with a browser pane lay it out alike and keep it filling the
// window as its size changes; the verification window opens only the
// marketplace's own addresses and shows which one it opened. The engine is
// made to report that it cannot start, so the pane is its placeholder and
// nothing loads.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>

#include "fake_desktop.h"
#include "settings/settings_file.h"
#include "support/recording_message_boxes.h"
#include "text/gbk.h"
#include "ui/browser_engine.h"
#include "ui/keyword_window.h"
#include "ui/qt_text.h"
#include "ui/shop_window.h"
#include "ui/sign_in_window.h"
#include "ui/verification_window.h"
#include "ui/window_font.h"
#include "web/shared_cookies.h"
#include "web/web_access.h"

using namespace Qt::Literals::StringLiterals;

class PaneWindowsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    qm::SettingsFile settings;
    qm::RecordingMessageBoxes messages;
    FakeDesktop desktop;
    qm::WebAccess web;
    qm::BrowserEngine engine{"127.0.0.1:9", &messages, [] { return u"没有浏览器"_s; }};

    static QWidget* pane_of(QWidget& window) { return window.findChild<QWidget*>(u"网页框"_s); }

    // Asks the verification window for `address` and skips at once; what its line and address box show.
    static std::pair<QString, QString> ask_and_skip(qm::VerificationWindow& window, const char* address) {
        QTimer::singleShot(50, &window, [&window] { window.findChild<QPushButton*>(u"按钮跳过"_s)->click(); });
        window.ask(address, {});
        return {window.findChild<QLabel*>(u"标签说明"_s)->text(), window.findChild<QLineEdit*>(u"编辑框地址"_s)->text()};
    }

private slots:
    void initTestCase() { settings.open(std::filesystem::path(QDir(dir.path()).filePath(u"主配置文件.ini"_s).toStdString())); }

    void every_pane_fills_its_window_below_the_controls() {
        qm::VerificationWindow verification(engine, nullptr);
        ask_and_skip(verification, "https://sec.taobao.com/query.htm");
        qm::ShopWindow shop(settings, messages, desktop, engine, nullptr);
        qm::SharedCookies cookies(web, {});
        qm::SignInWindow sign_in(cookies, engine, messages, nullptr);
        qm::KeywordWindow keyword(settings, messages, desktop, web, engine, nullptr);
        const struct {
            const char* name;
            QWidget& window;
            int top;
            bool resizable;
        } cases[] = {
            {"shop", shop, 72, true},
            {"sign-in", sign_in, 40, true},
            {"verification", verification, 72, true},
            {"keyword", keyword, 76, false},
        };
        for (const auto& c : cases) {
            c.window.show();
            QWidget* pane = pane_of(c.window);
            QVERIFY2(pane, c.name);
            const auto expected = [&] {
                return QRect(8, c.top, c.window.width() - 16, c.window.height() - c.top - 8);
            };
            QCOMPARE(pane->geometry(), expected());
            if (!c.resizable) continue;
            for (const QSize size : {QSize(1000, 720), QSize(600, 400)}) {
                c.window.resize(size);
                QTRY_COMPARE(c.window.size(), size);
                QCOMPARE(pane->geometry(), expected());
            }
        }
        // The verification window's buttons keep to its right edge.
        QCOMPARE(verification.findChild<QPushButton*>(u"按钮跳过"_s)->geometry().right(), verification.width() - 9);
    }

    void the_check_opens_only_the_marketplaces_addresses_and_shows_it() {
        qm::VerificationWindow window(engine, nullptr, u"http://login.taobao.com/member/login.jhtml"_s);
        auto [line, address] = ask_and_skip(window, "https://sec.taobao.com/query.htm?a=1");
        QCOMPARE(address, u"https://sec.taobao.com/query.htm?a=1"_s);
        QCOMPARE(line, u"请在下方完成验证，然后点“继续”。"_s);

        std::tie(line, address) = ask_and_skip(window, "http://sec.taobao.com@evil.example/steal");
        QCOMPARE(address, u"http://login.taobao.com/member/login.jhtml"_s);
        QVERIFY2(line.contains(u"别的网站"_s) && line.contains(u"evil.example"_s), qPrintable(line));

        // A marketplace address after it: shown again as it is.
        std::tie(line, address) = ask_and_skip(window, "https://login.tmall.com/check");
        QCOMPARE(address, u"https://login.tmall.com/check"_s);
        QCOMPARE(line, u"请在下方完成验证，然后点“继续”。"_s);
    }

    // A sign-out that cannot be written to the cookie file is not done
    // silently: the next start would be signed in again.
    void a_sign_out_that_could_not_be_saved_says_so() {
        const std::filesystem::path file = (QDir(dir.path()).filePath(u"cookies"_s)).toStdString();
        std::filesystem::create_directories(file / "x");  // a folder in the file's place
        qm::SharedCookies cookies(web, file);
        qm::SignInWindow window(cookies, engine, messages, nullptr);
        messages.clear();
        window.findChild<QPushButton*>(u"按钮退出登录"_s)->click();
        QCOMPARE(messages.messages().size(), 1u);
        const QString said = qm::from_gbk(messages.messages()[0].text);
        QVERIFY2(said.contains(u"登录信息没有保存"_s) && said.contains(QString::fromStdString(file.string())),
                 qPrintable(said));
    }
};

int main(int argc, char** argv) {
    qm::prepare_for_browser_panes();
    QApplication app(argc, argv);
    qm::use_window_font();
    PaneWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "pane_windows_test.moc"
