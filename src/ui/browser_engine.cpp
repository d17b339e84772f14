#include "ui/browser_engine.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>

#include "ui/browser_view.h"
#include "ui/qt_text.h"
#include "window/message_box.h"

using namespace Qt::Literals::StringLiterals;

namespace qm {

namespace {

// What every reason ends with: the rest of the program does not need the engine.
QString rest_works() { return u"\r\n采集评论、按关键词采集商品ID和各项设置照常可用。"_s; }

QString root_reason() {
    return u"浏览器引擎在 root 身份下不能开启它的沙盒，所以这里无法显示网页。\r\n"
           u"请以普通用户身份运行本程序；或者在启动本程序时设置环境变量 QTWEBENGINE_DISABLE_SANDBOX=1"
           u"（关闭浏览器的沙盒，只在信得过的环境里这样做）。"_s +
           rest_works();
}

QString no_sandbox_reason() {
    return u"本系统不允许浏览器引擎开启它的沙盒（普通用户无法创建用户命名空间），所以这里无法显示网页。\r\n"
           u"请让系统管理员允许普通用户创建用户命名空间；或者在启动本程序时设置环境变量 "
           u"QTWEBENGINE_DISABLE_SANDBOX=1（关闭浏览器的沙盒，只在信得过的环境里这样做）。"_s +
           rest_works();
}

QString missing_helper_reason(const QString& where) {
    return u"找不到浏览器引擎的辅助程序 QtWebEngineProcess（"_s + where +
           u"），所以这里无法显示网页。\r\n请重新安装本程序，或安装 Qt WebEngine 组件。"_s + rest_works();
}

QString missing_module_reason(const QString& error) {
    return u"浏览器组件无法载入："_s + error + u"\r\n请重新安装本程序。"_s + rest_works();
}

// The engine turns its sandbox off when told so by either of these; the
// program itself never does.
bool sandbox_turned_off() {
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return true;
    const QStringList flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ', Qt::SkipEmptyParts);
    if (flags.contains(u"--no-sandbox"_s)) return true;
    const QStringList arguments =
        QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    return arguments.contains(u"--no-sandbox"_s);
}

// The engine's sandbox needs a new user namespace with its own process and
// network namespaces; tried in a child that ends at once.
bool namespaces_usable() {
    const pid_t child = ::fork();
    if (child < 0) return true;  // cannot tell: let the engine try
    if (child == 0) _exit(::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where the engine looks for its helper program, in its order.
QStringList helper_candidates() {
    const QString from_environment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!from_environment.isEmpty()) return {from_environment};
    return {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + u"/QtWebEngineProcess"_s,
            QCoreApplication::applicationDirPath() + u"/QtWebEngineProcess"_s};
}

}  // namespace

void prepare_for_browser_panes() {
    // The engine shares its drawing contexts with the windows, and must be
    // told so before the application exists, even when it is loaded later.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The capture collects a page's garbage once a page (see markup_script);
    // the engine offers that to scripts only when asked at its start.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--js-flags")) {
        if (!flags.isEmpty()) flags += ' ';
        flags += "--js-flags=--expose-gc";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

QString browser_engine_problem() {
    const QStringList helpers = helper_candidates();
    bool helper = false;
    for (const QString& path : helpers) {
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable()) helper = true;
    }
    if (!helper) return missing_helper_reason(QDir::toNativeSeparators(helpers.front()));
    if (sandbox_turned_off()) return {};
    if (::getuid() == 0 || ::geteuid() == 0) return root_reason();
    if (!namespaces_usable()) return no_sandbox_reason();
    return {};
}

struct BrowserEngine::Module {
    QLibrary library;
    CreateBrowserView create = nullptr;
    BrowserCookies* cookies = nullptr;
};

BrowserEngine::BrowserEngine(std::string proxy, MessageBoxes* messages, Check check)
    : proxy_(std::move(proxy)), messages_(messages), check_(std::move(check)) {}

BrowserEngine::~BrowserEngine() = default;

QString BrowserEngine::problem() {
    if (!checked_) {
        checked_ = true;
        if (check_) problem_ = check_();
    }
    return problem_;
}

bool BrowserEngine::loaded() const { return module_ != nullptr; }

// The module beside the program, where the package installs it (lib/quillmere
// beside bin/), else where this build put it.
bool BrowserEngine::load() {
    if (module_) return true;
    if (!problem().isEmpty()) return false;
    const QDir program_dir(QCoreApplication::applicationDirPath());
    QStringList candidates{program_dir.filePath(u"quillmere_browser"_s),
                           program_dir.filePath(u"../lib/quillmere/quillmere_browser"_s)};
#ifdef QM_BROWSER_MODULE
    candidates << QString::fromUtf8(QM_BROWSER_MODULE);
#endif
    QString error;
    for (const QString& path : candidates) {
        auto module = std::make_unique<Module>();
        module->library.setFileName(path);
        if (module->library.load())
            module->create = reinterpret_cast<CreateBrowserView>(module->library.resolve(kCreateBrowserView));
        if (!module->create) {
            if (error.isEmpty()) error = module->library.errorString();
            continue;
        }
        // The cookie store is made with the profile, before any view.
        if (auto store = reinterpret_cast<BrowserCookieStore>(module->library.resolve(kBrowserCookieStore)))
            module->cookies = store(QString::fromStdString(proxy_));
        module_ = std::move(module);
        if (module_->cookies && loaded_listener_) loaded_listener_(*module_->cookies);
        return true;
    }
    problem_ = missing_module_reason(error);
    return false;
}

BrowserView* BrowserEngine::create_view(QWidget* parent, QString& why) {
    if (!load()) {
        why = problem();
        return nullptr;
    }
    return module_->create(parent, QString::fromStdString(proxy_));
}

BrowserCookies* BrowserEngine::cookies() { return load() ? module_->cookies : nullptr; }

void BrowserEngine::set_loaded_listener(std::function<void(BrowserCookies&)> listener) {
    loaded_listener_ = std::move(listener);
    if (module_ && module_->cookies && loaded_listener_) loaded_listener_(*module_->cookies);
}

void BrowserEngine::tell_unavailable_once() {
    if (told_ || !messages_ || problem().isEmpty()) return;
    told_ = true;
    messages_->show_message(to_gbk(problem()), to_gbk(u"信息："_s), MessageIcon::warning);
}

}  // namespace qm
