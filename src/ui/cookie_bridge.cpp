#include "ui/cookie_bridge.h"

#include <QCoreApplication>

#include "ui/browser_view.h"
#include "web/web_access.h"

namespace qm {

namespace {

Cookie from_browser(const BrowserCookie& c) {
    Cookie cookie;
    cookie.domain = c.domain.toStdString();
    cookie.subdomains = c.subdomains;
    cookie.path = c.path.toStdString();
    cookie.secure = c.secure;
    cookie.http_only = c.http_only;
    cookie.expires = c.expires;
    cookie.name = c.name.toStdString();
    cookie.value = c.value.toStdString();
    return cookie;
}

BrowserCookie to_browser(const Cookie& c) {
    BrowserCookie cookie;
    cookie.domain = QString::fromStdString(c.domain);
    cookie.subdomains = c.subdomains;
    cookie.path = QString::fromStdString(c.path);
    cookie.secure = c.secure;
    cookie.http_only = c.http_only;
    cookie.expires = c.expires;
    cookie.name = QByteArray::fromStdString(c.name);
    cookie.value = QByteArray::fromStdString(c.value);
    return cookie;
}

WebAccess*& shared_web() {
    static WebAccess* web = nullptr;
    return web;
}

bool same_cookie(const Cookie& a, const Cookie& b) {
    return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

}  // namespace

CookieBridge::CookieBridge(WebAccess& web, BrowserCookies& engine, QObject* parent)
    : QObject(parent), web_(web), engine_(engine) {
    engine_.set_listener([this](const BrowserCookie& browser_cookie, bool removed) {
        const Cookie cookie = from_browser(browser_cookie);
        const std::string line = cookie_line(cookie);
        if (removed) {
            shared_.erase(line);
            web_.remove_cookies([&](const Cookie& c) { return same_cookie(c, cookie); });
        } else if (shared_.insert(line).second) {
            web_.add_cookies({cookie});
        }
    });
    web_.set_cookies_changed([this] { push_from_web(); });
    push_from_web();
}

// What the requests' store holds and the engine has not been given yet.
void CookieBridge::push_from_web() {
    for (const Cookie& cookie : web_.cookies())
        if (shared_.insert(cookie_line(cookie)).second) engine_.set_cookie(to_browser(cookie));
}

void share_cookies_with_browser_panes(WebAccess& web) { shared_web() = &web; }

void bridge_browser_cookies(BrowserCookies& engine) {
    static CookieBridge* bridge = nullptr;
    if (bridge || !shared_web()) return;
    bridge = new CookieBridge(*shared_web(), engine, QCoreApplication::instance());
}

}  // namespace qm
