// The browser module: a Qt WebEngine view behind the BrowserView interface.
// Everything that needs the engine lives here, loaded by the programs at the
// first browser pane.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QNetworkProxy>
#include <QPointer>
#include <QDateTime>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <signal.h>

#include <functional>

#include "ui/browser_view.h"

using namespace Qt::Literals::StringLiterals;

namespace qm {

namespace {

// The engine answers a load cut short by a newer one with this code.
constexpr int kAborted = -3;
// How long the engine may take to notice that a page process it was told to end is gone.
constexpr int kProcessEndLimitMs = 3000;

// The engine reads Qt's application proxy once, when its profile is made.
void use_proxy(const QString& proxy) {
    QString address = proxy.trimmed();
    if (address.startsWith(u"http://"_s, Qt::CaseInsensitive)) address = address.mid(7);
    const qsizetype colon = address.lastIndexOf(u':');
    if (colon <= 0) return;
    bool ok = false;
    const uint port = address.mid(colon + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) return;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, address.left(colon), static_cast<quint16>(port)));
}

// One profile for every pane of the program, kept in memory only: the
// program's cookie file is the one place a sign-in lasts (the panes get its
// cookies through the shared store), so a sign-out cannot come back from a
// store of the engine's own; pages are never cached on disk, so a listing
// page is always fresh from the shop.
QWebEngineProfile* shared_profile(const QString& proxy) {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        use_proxy(proxy);
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    }
    return profile;
}

// A page's text in a line of at most this many characters.
QString one_line(const QString& text, int limit = 80) {
    QString line = text.simplified();
    if (line.size() > limit) line = line.left(limit) + u"…"_s;
    return line;
}

// A page whose script dialogs never wait for anybody while the program
// drives the pane (someone listens for notices): nobody may be there to
// answer (the headless harvest), and a harvest must not stop for a page's
// whim. Alerts are dismissed, confirms and prompts declined, each noted. A
// pane the user drives (signing in) shows them as usual.
class AnsweringPage : public QWebEnginePage {
public:
    AnsweringPage(QWebEngineProfile* profile, QObject* parent, std::function<void(const QString&)>& notice)
        : QWebEnginePage(profile, parent), notice_(notice) {
        // Pop-ups of scripts are refused before the engine makes anything for them.
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    }

protected:
    void javaScriptAlert(const QUrl& origin, const QString& message) override {
        if (!notice_) return QWebEnginePage::javaScriptAlert(origin, message);
        tell(u"网页弹出的提示框已自动关闭："_s + one_line(message));
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override {
        if (!notice_) return QWebEnginePage::javaScriptConfirm(origin, message);
        // The engine asks this way too before a page with an unload handler
        // is left: leaving is what the pane was told to do.
        if (message.startsWith(u"Are you sure you want to leave this page"_s)) return true;
        tell(u"网页弹出的确认框已自动取消："_s + one_line(message));
        return false;
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& value, QString* result) override {
        if (!notice_) return QWebEnginePage::javaScriptPrompt(origin, message, value, result);
        tell(u"网页弹出的输入框已自动取消："_s + one_line(message));
        return false;
    }

private:
    void tell(const QString& text) {
        if (notice_) notice_(text);
    }
    std::function<void(const QString&)>& notice_;
};

QString termination_reason(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
    switch (status) {
    case QWebEnginePage::CrashedTerminationStatus:
        return u"网页进程崩溃了，网页可能太大，内存不足"_s;
    case QWebEnginePage::KilledTerminationStatus:
        return u"网页进程被结束了，可能是内存不足"_s;
    default:
        return u"网页进程意外结束（退出码 %1）"_s.arg(exit_code);
    }
}

class WebView : public QWebEngineView, public BrowserView {
public:
    WebView(QWidget* parent, const QString& proxy) : QWebEngineView(parent) {
        setPage(new AnsweringPage(shared_profile(proxy), this, notice_));
        connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (ok && handler_) handler_(false, {});
        });
        connect(page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                // The load that starts after a navigate is the page asked for,
                // wherever its redirects lead.
                if (awaiting_) loading_target_ = true;
                awaiting_ = false;
                return;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                loading_target_ = false;
                return;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                break;
            }
            if (info.errorCode() == kAborted) return;
            // Only the page last asked for: a late failure of an earlier one says nothing of it.
            const bool target = loading_target_ || info.url().host().compare(target_host_, Qt::CaseInsensitive) == 0;
            loading_target_ = false;
            if (target && handler_) handler_(true, info.errorString());
        });
        connect(page(), &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
                    if (ended_on_purpose_) {
                        // Already reported as a page that stopped answering.
                        ended_on_purpose_ = false;
                        return;
                    }
                    if (status == QWebEnginePage::NormalTerminationStatus) return;
                    if (handler_) handler_(true, termination_reason(status, exit_code));
                });
    }

    QWidget* widget() override { return this; }

    void navigate(const QString& address) override {
        QUrl url(address, QUrl::TolerantMode);
        if (url.scheme().isEmpty()) url = QUrl::fromUserInput(address);
        target_host_ = url.host();
        awaiting_ = true;
        loading_target_ = false;
        load(url);
    }

    void run_script(const QString& script, std::function<void(const QVariant&)> done) override {
        page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                              [done = std::move(done)](const QVariant& result) { done(result); });
    }

    void set_load_handler(std::function<void(bool, const QString&)> handler) override {
        handler_ = std::move(handler);
    }

    int refused_windows() const override { return refused_; }

    void set_notice_handler(std::function<void(const QString&)> handler) override { notice_ = std::move(handler); }

    void end_page_process() override {
        const qint64 pid = page()->renderProcessPid();
        if (pid <= 0) return;
        // The engine offers no other way to end a page whose script never
        // ends: its process takes no more messages. It starts a new one for
        // the next page.
        ended_on_purpose_ = true;
        // The next page is sent only once the engine knows the process is
        // gone; sent before, it would go to the dying process and fail with it.
        QEventLoop gone;
        const auto ended = connect(page(), &QWebEnginePage::renderProcessTerminated, &gone, &QEventLoop::quit);
        QTimer::singleShot(kProcessEndLimitMs, &gone, &QEventLoop::quit);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        gone.exec();
        disconnect(ended);
    }

protected:
    // A page's request for a new window (a script, a link aimed at one) is
    // refused: nothing opens and the view stays on its page.
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override {
        ++refused_;
        return nullptr;
    }

private:
    std::function<void(bool, const QString&)> handler_;
    std::function<void(const QString&)> notice_;
    QString target_host_;
    bool awaiting_ = false;        // a navigate whose load has not started yet
    bool loading_target_ = false;  // the load under way is the one asked for
    bool ended_on_purpose_ = false;
    int refused_ = 0;
};

QNetworkCookie to_network_cookie(const BrowserCookie& c) {
    QNetworkCookie cookie(c.name, c.value);
    // A cookie with a domain goes to the subdomains too; a host-only one is
    // given without, and takes its host from the address it is set for.
    if (c.subdomains) cookie.setDomain(u"."_s + c.domain);
    cookie.setPath(c.path);
    cookie.setSecure(c.secure);
    cookie.setHttpOnly(c.http_only);
    if (c.expires > 0) cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(c.expires));
    return cookie;
}

BrowserCookie from_network_cookie(const QNetworkCookie& cookie) {
    BrowserCookie c;
    c.name = cookie.name();
    c.value = cookie.value();
    c.domain = cookie.domain();
    c.subdomains = c.domain.startsWith(u'.');
    if (c.subdomains) c.domain = c.domain.mid(1);
    c.path = cookie.path().isEmpty() ? u"/"_s : cookie.path();
    c.secure = cookie.isSecure();
    c.http_only = cookie.isHttpOnly();
    c.expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
    return c;
}

QUrl origin_of(const BrowserCookie& c) {
    return QUrl((c.secure ? u"https://"_s : u"http://"_s) + c.domain + c.path);
}

class EngineCookies : public QObject, public BrowserCookies {
public:
    explicit EngineCookies(QWebEngineCookieStore* store) : QObject(store), store_(store) {
        // The cookies the profile kept from earlier runs are told as added too.
        QMetaObject::invokeMethod(this, [this] { store_->loadAllCookies(); }, Qt::QueuedConnection);
        connect(store_, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) {
            if (listener_) listener_(from_network_cookie(cookie), false);
        });
        connect(store_, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& cookie) {
            if (listener_) listener_(from_network_cookie(cookie), true);
        });
    }
    void set_cookie(const BrowserCookie& cookie) override {
        store_->setCookie(to_network_cookie(cookie), origin_of(cookie));
    }
    void delete_cookie(const BrowserCookie& cookie) override {
        store_->deleteCookie(to_network_cookie(cookie), origin_of(cookie));
    }
    void set_listener(std::function<void(const BrowserCookie&, bool)> listener) override {
        listener_ = std::move(listener);
    }

private:
    QWebEngineCookieStore* store_;
    std::function<void(const BrowserCookie&, bool)> listener_;
};

}  // namespace

}  // namespace qm

extern "C" Q_DECL_EXPORT qm::BrowserCookies* quillmere_browser_cookies(const QString& proxy) {
    static QPointer<qm::EngineCookies> cookies;
    if (!cookies) cookies = new qm::EngineCookies(qm::shared_profile(proxy)->cookieStore());
    return cookies.data();
}

extern "C" Q_DECL_EXPORT qm::BrowserView* quillmere_create_browser_view(QWidget* parent, const QString& proxy) {
    return new qm::WebView(parent, proxy);
}
