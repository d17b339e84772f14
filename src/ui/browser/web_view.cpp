// The browser module: a Qt WebEngine view behind the BrowserView interface.
// Everything that needs the engine lives here, loaded by the programs at the
// first browser pane.
#include <QCoreApplication>
#include <QNetworkProxy>
#include <QPointer>
#include <QDateTime>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "ui/browser_view.h"

using namespace Qt::Literals::StringLiterals;

namespace qm {

namespace {

// The engine answers a load cut short by a newer one with this code.
constexpr int kAborted = -3;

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

class WebView : public QWebEngineView, public BrowserView {
public:
    WebView(QWidget* parent, const QString& proxy) : QWebEngineView(parent) {
        setPage(new QWebEnginePage(shared_profile(proxy), this));
        connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (ok && handler_) handler_(false, {});
        });
        connect(page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || info.errorCode() == kAborted) return;
            // Only the page last asked for: a late failure of an earlier one says nothing of it.
            if (info.url().host().compare(target_host_, Qt::CaseInsensitive) != 0) return;
            if (handler_) handler_(true, info.errorString());
        });
    }

    QWidget* widget() override { return this; }

    void navigate(const QString& address) override {
        QUrl url(address, QUrl::TolerantMode);
        if (url.scheme().isEmpty()) url = QUrl::fromUserInput(address);
        target_host_ = url.host();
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

protected:
    // A page's request for a new window (a script, a link aimed at one) is
    // refused: nothing opens and the view stays on its page.
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override {
        ++refused_;
        return nullptr;
    }

private:
    std::function<void(bool, const QString&)> handler_;
    QString target_host_;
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
