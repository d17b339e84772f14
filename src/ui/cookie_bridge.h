#pragma once

#include <QObject>

#include <filesystem>
#include <set>
#include <string>

namespace qm {

class BrowserCookies;
class WebAccess;

// One cookie store for the program's own requests and its browser panes:
// every cookie that a fetch_page response sets is sent by the panes next
// time, and every cookie a page in a pane sets (a sign-in, a verification)
// goes with the next fetch_page. Made when the first pane loads the engine.
class CookieBridge : public QObject {
public:
    CookieBridge(WebAccess& web, BrowserCookies& engine, QObject* parent);

    // Drops the marketplace's cookies from both stores.
    void sign_out();

private:
    void push_from_web();

    WebAccess& web_;
    BrowserCookies& engine_;
    // Cookie lines both stores hold already.
    std::set<std::string> shared_;
};

// Tells the windows that the shared store may have changed: a fetch that set
// cookies, a cookie a pane gained or dropped, a sign-out.
class SharedCookiesSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};
SharedCookiesSignal& shared_cookies_signal();

// The program's request store to share with the panes, set at start-up.
void share_cookies_with_browser_panes(WebAccess& web);
// The file the store's lasting cookies are kept in; a sign-out rewrites it at once.
void keep_shared_cookies_in(const std::filesystem::path& cookie_file);
// The marketplace's cookies dropped from the requests' store, the engine's
// (once a pane loaded it) and the cookie file.
void sign_out_of_marketplace();
// Called by the pane code once the module is loaded.
void bridge_browser_cookies(BrowserCookies& engine);

}  // namespace qm
