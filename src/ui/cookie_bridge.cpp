#include "ui/cookie_bridge.h"

#include <QCoreApplication>
#include <QPointer>

#include <ctime>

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

std::filesystem::path& cookie_file() {
    static std::filesystem::path path;
    return path;
}

CookieBridge*& the_bridge() {
    static CookieBridge* bridge = nullptr;
    return bridge;
}

void tell_changed() { emit shared_cookies_signal().changed(); }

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
        } else {
            return;
        }
        tell_changed();
    });
    web_.set_cookies_changed([this] {
        push_from_web();
        tell_changed();
    });
    push_from_web();
}

void CookieBridge::sign_out() {
    // Every marketplace cookie either side holds: the engine's ones are all
    // among the lines both share.
    std::vector<Cookie> gone;
    for (const Cookie& cookie : web_.cookies())
        if (is_marketplace_cookie(cookie)) gone.push_back(cookie);
    for (auto it = shared_.begin(); it != shared_.end();) {
        const std::optional<Cookie> cookie = parse_cookie_line(*it);
        if (cookie && is_marketplace_cookie(*cookie)) {
            gone.push_back(*cookie);
            it = shared_.erase(it);
        } else {
            ++it;
        }
    }
    web_.remove_cookies(is_marketplace_cookie);
    for (const Cookie& cookie : gone) engine_.delete_cookie(to_browser(cookie));
}

// What the requests' store holds and the engine has not been given yet.
void CookieBridge::push_from_web() {
    for (const Cookie& cookie : web_.cookies())
        if (shared_.insert(cookie_line(cookie)).second) engine_.set_cookie(to_browser(cookie));
}

SharedCookiesSignal& shared_cookies_signal() {
    static QPointer<SharedCookiesSignal> signal;
    if (!signal) signal = new SharedCookiesSignal(QCoreApplication::instance());
    return *signal;
}

void share_cookies_with_browser_panes(WebAccess& web) {
    shared_web() = &web;
    // Until a pane loads the engine, only fetches change the store.
    web.set_cookies_changed(tell_changed);
}

void keep_shared_cookies_in(const std::filesystem::path& path) { cookie_file() = path; }

void sign_out_of_marketplace() {
    if (!shared_web()) return;
    if (the_bridge())
        the_bridge()->sign_out();
    else
        shared_web()->remove_cookies(is_marketplace_cookie);
    if (!cookie_file().empty()) save_cookie_file(*shared_web(), cookie_file(), std::time(nullptr));
    tell_changed();
}

void bridge_browser_cookies(BrowserCookies& engine) {
    if (the_bridge() || !shared_web()) return;
    the_bridge() = new CookieBridge(*shared_web(), engine, QCoreApplication::instance());
}

}  // namespace qm
