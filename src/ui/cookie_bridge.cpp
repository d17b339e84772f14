/*
 * Joins the browser engine's cookie store to the program's shared cookies, and hooks the shared
 * cookies' delayed saving to Qt timers and a warning box. Two converters copy a cookie field by
 * field in either direction. EngineCookies passes the shared side's writes into the engine and
 * reports the engine's own changes back through engine_changed; it is made only when the engine
 * reports its store loaded.
 */
#include "ui/cookie_bridge.h"

#include <QObject>
#include <QTimer>

#include <memory>

#include "text/gbk.h"
#include "ui/browser_engine.h"
#include "ui/browser_view.h"
#include "web/shared_cookies.h"
#include "window/message_box.h"

namespace qm {

namespace {

// Every field maps one to one; the name and value bytes are copied as they are, and the domain and
// path go through QString::toStdString, which gives UTF-8.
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

// The engine's store as the shared cookies keep it equal to the requests'
// store. The engine's store lives as long as the application; what it tells
// after this mirror is gone is dropped.
class EngineCookies : public CookieMirror {
public:
    // The listener captures a weak pointer to alive_, not this: the engine's store outlives the
    // mirror, so once the mirror and its alive_ are destroyed, expired() turns true and later
    // engine changes are dropped instead of reaching a dead object.
    EngineCookies(BrowserCookies& engine, SharedCookies& shared) : engine_(engine) {
        engine_.set_listener([&shared, alive = std::weak_ptr<bool>(alive_)](const BrowserCookie& c, bool removed) {
            if (!alive.expired()) shared.engine_changed(from_browser(c), removed);
        });
    }
    void set_cookie(const Cookie& cookie) override { engine_.set_cookie(to_browser(cookie)); }
    void delete_cookie(const Cookie& cookie) override { engine_.delete_cookie(to_browser(cookie)); }

private:
    BrowserCookies& engine_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

void share_cookies_with_engine(SharedCookies& cookies, BrowserEngine& engine) {
    engine.set_loaded_listener([&cookies](BrowserCookies& store) {
        cookies.attach_engine(std::make_unique<EngineCookies>(store, cookies));
    });
}

void save_cookies_after_changes(SharedCookies& cookies, MessageBoxes& messages, QObject& context) {
    cookies.set_save_scheduler(
        [&context](int delay_ms, std::function<void()> save) { QTimer::singleShot(delay_ms, &context, std::move(save)); });
    cookies.set_save_failed_listener([&messages](const std::string& message) {
        messages.show_message(message, "信息："_gbk, MessageIcon::warning);
    });
}

}  // namespace qm
