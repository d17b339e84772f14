// The browser engine comes only with the first window that needs a pane, and
// where it cannot run, the program goes on without it: the window program and
// the headless shop harvest, with an engine made to report it cannot start and
// with the real conditions (its helper program missing, root with the sandbox on).
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <fstream>
#include <memory>

#include "ui/browser_engine.h"
#include "ui/browser_pane.h"
#include "ui/keyword_window.h"
#include "ui/shop_window.h"
#include "ui/sign_in_window.h"
#include "ui/verification_window.h"
#include "ui/window_font.h"
#include "window_harness.h"

using namespace Qt::Literals::StringLiterals;
using qm::operator""_gbk;

namespace {

const QString kReason = u"测试：浏览器引擎无法启动。"_s;

// Whether this process or `pid` has the engine's library mapped.
bool engine_mapped(const QString& pid = u"self"_s) {
    QFile maps(u"/proc/"_s + pid + u"/maps"_s);
    if (!maps.open(QIODevice::ReadOnly)) return false;
    const QByteArray all = maps.readAll();
    return all.contains("WebEngineCore") || all.contains("quillmere_browser");
}

// How many processes `pid` started that still run.
int children_of(qint64 pid) {
    int count = 0;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid) ++count;
    }
    return count;
}

// A program's environment for a case: offscreen, a home of its own, and
// without the sandbox switch the test harness may have set.
QProcessEnvironment program_environment(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"HOME"_s, home);
    environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
    environment.remove(u"QTWEBENGINE_DISABLE_SANDBOX"_s);
    environment.remove(u"QTWEBENGINEPROCESS_PATH"_s);
    environment.remove(u"QTWEBENGINE_CHROMIUM_FLAGS"_s);
    return environment;
}

}  // namespace

class BrowserEngineTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;

    QStringList message_texts(WindowHarness& h) const {
        QStringList texts;
        for (const auto& m : h.messages().messages()) texts << qm::from_gbk(m.text);
        return texts;
    }
    static QString pane_text(QWidget* window) {
        auto* label = window->findChild<QLabel*>(u"网页框"_s);
        return label ? label->text() : u"(no label)"_s;
    }

private slots:
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { dir.reset(); }

    // The main window as the program builds it, the verification window
    // included: shown, and no engine in the process.
    void the_main_window_shows_without_the_engine() {
        WindowHarness h(dir->path());
        auto* verification = new qm::VerificationWindow(h.engine(), &h.window());
        h.window().set_verification_prompt(verification);
        QVERIFY(h.show_and_activate());
        QTest::qWait(200);
        QVERIFY(!h.engine().loaded());
        QVERIFY(!verification->pane());
        QVERIFY(!engine_mapped());
    }

    // Every window that needs a pane shows the reason in the pane's place;
    // the message comes once, after the first such window showed; the engine
    // is never loaded; the windows' other work goes on.
    void windows_with_a_pane_say_why_the_engine_cannot_run() {
        WindowHarness h(dir->path(), "127.0.0.1:9", [] { return kReason; });
        auto* verification = new qm::VerificationWindow(h.engine(), &h.window());
        h.window().set_verification_prompt(verification);
        QVERIFY(h.show_and_activate());

        QTest::mouseClick(h.control<QPushButton>("按钮按店铺"), Qt::LeftButton);
        qm::ShopWindow* shop = h.window().shop_window();
        QVERIFY(shop && shop->isVisible());
        QCOMPARE(pane_text(shop), kReason);
        QTRY_COMPARE(message_texts(h), QStringList{kReason});
        QCOMPARE(h.messages().messages()[0].title, "信息："_gbk);

        QTest::mouseClick(h.control<QPushButton>("按钮按关键词"), Qt::LeftButton);
        QVERIFY(h.window().keyword_window() && h.window().keyword_window()->isVisible());
        QCOMPARE(pane_text(h.window().keyword_window()), kReason);

        QTest::mouseClick(h.control<QLabel>("超级链接框登录"), Qt::LeftButton);
        QVERIFY(h.window().sign_in_window() && h.window().sign_in_window()->isVisible());
        QCOMPARE(pane_text(h.window().sign_in_window()), kReason);

        // The check during a run: the window opens, says why, and a skip ends the wait.
        QTimer::singleShot(300, verification, [verification] {
            verification->findChild<QPushButton*>(u"按钮跳过"_s)->click();
        });
        QCOMPARE(verification->ask("http://login.taobao.com/check", {}), qm::VerificationPrompt::Choice::skip);
        QCOMPARE(pane_text(verification), kReason);

        QTest::qWait(100);
        QCOMPARE(message_texts(h), QStringList{kReason});
        QVERIFY(!h.engine().loaded());
        QVERIFY(!engine_mapped());
        QVERIFY(!shop->pane().has_browser());
    }

    // The check before loading, against the real conditions it looks for.
    void the_check_names_what_keeps_the_engine_from_starting() {
        const QByteArray saved_path = qgetenv("QTWEBENGINEPROCESS_PATH");
        const QByteArray saved_sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        const bool had_sandbox = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");

        qputenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
        QVERIFY(qm::browser_engine_problem().contains(u"/nonexistent/QtWebEngineProcess"_s));
        qunsetenv("QTWEBENGINEPROCESS_PATH");

        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QCOMPARE(qm::browser_engine_problem(), QString());  // the helper is installed with the engine
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        if (::geteuid() == 0) {
            const QString reason = qm::browser_engine_problem();
            QVERIFY(reason.contains(u"root"_s));
            QVERIFY(reason.contains(u"QTWEBENGINE_DISABLE_SANDBOX=1"_s));
            QVERIFY(reason.contains(u"普通用户"_s));
        }

        if (!saved_path.isEmpty()) qputenv("QTWEBENGINEPROCESS_PATH", saved_path);
        if (had_sandbox) qputenv("QTWEBENGINE_DISABLE_SANDBOX", saved_sandbox);
    }

    // The built window program: it paints its window and, 3 s on, neither the
    // engine's library nor any helper process is there; with the engine's
    // helper missing it starts all the same.
    void the_window_program_starts_without_the_engine() {
        for (const bool helper_missing : {false, true}) {
            QTemporaryDir home;
            QProcess program;
            QProcessEnvironment environment = program_environment(home.path());
            environment.insert(u"QUILLMERE_REPORT_FIRST_PAINT"_s, u"1"_s);
            if (helper_missing) environment.insert(u"QTWEBENGINEPROCESS_PATH"_s, u"/nonexistent"_s);
            program.setProcessEnvironment(environment);
            program.start(QString::fromUtf8(QM_WINDOW_PROGRAM), {});
            QVERIFY(program.waitForStarted(10000));
            QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine() || program.state() != QProcess::Running, 20000);
            QCOMPARE(program.readLine(), QByteArray("quillmere: first paint\n"));
            QTest::qWait(3000);
            QCOMPARE(program.state(), QProcess::Running);
            QVERIFY(!engine_mapped(QString::number(program.processId())));
            QCOMPARE(children_of(program.processId()), 0);
            program.terminate();
            QVERIFY(program.waitForFinished(10000));
        }
    }

    // The headless shop harvest where the engine cannot run: the reason in
    // Chinese, its own status, nothing written.
    void the_headless_shop_harvest_says_why_and_ends_with_its_status() {
        const QString settings = QDir(dir->path()).filePath(u"shop.ini"_s);
        const QString output = QDir(dir->path()).filePath(u"ids.txt"_s);
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(qm::to_gbk(u"[店铺采]\r\n保存="_s + output + u"\r\n店铺=http://huayang.tmall.com/\r\n"_s).c_str());
        file.close();

        struct Case {
            const char* name;
            bool helper_missing;
            QString says;
        };
        std::vector<Case> cases{{"helper missing", true, u"找不到浏览器引擎的辅助程序"_s}};
        if (::geteuid() == 0) cases.push_back({"root with the sandbox on", false, u"QTWEBENGINE_DISABLE_SANDBOX=1"_s});
        for (const Case& c : cases) {
            QTemporaryDir home;
            QProcess program;
            QProcessEnvironment environment = program_environment(home.path());
            if (c.helper_missing) environment.insert(u"QTWEBENGINEPROCESS_PATH"_s, u"/nonexistent"_s);
            program.setProcessEnvironment(environment);
            program.start(QString::fromUtf8(QM_HARVEST_PROGRAM), {u"--shop"_s, u"--settings"_s, settings});
            QVERIFY2(program.waitForFinished(60000), c.name);
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QVERIFY2(program.exitCode() == 4, c.name);
            const QString err = QString::fromUtf8(program.readAllStandardError());
            QVERIFY2(err.contains(c.says), qPrintable(err));
            QVERIFY2(err.endsWith(u'\n'), c.name);
            QVERIFY(!QFile::exists(output));
        }
    }
};

int main(int argc, char** argv) {
    qm::prepare_for_browser_panes();
    QApplication app(argc, argv);
    qm::use_window_font();
    BrowserEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "browser_engine_test.moc"
