#pragma once

#include <QObject>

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

private:
    void push_from_web();

    WebAccess& web_;
    BrowserCookies& engine_;
    // Cookie lines both stores hold already.
    std::set<std::string> shared_;
};

// The program's request store to share with the panes, set at start-up.
void share_cookies_with_browser_panes(WebAccess& web);
// Called by the pane code once the module is loaded.
void bridge_browser_cookies(BrowserCookies& engine);

}  // namespace qm
