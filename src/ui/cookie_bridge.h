#pragma once

class QObject;

namespace qm {

class BrowserEngine;
class MessageBoxes;
class SharedCookies;

// The browser engine's cookie store joins the program's shared cookies as
// soon as the engine is loaded: every cookie that a fetch_page response sets
// goes to the panes, and every cookie a page in a pane sets (a sign-in, a
// verification) goes with the next fetch_page and into the cookie file.
void share_cookies_with_engine(SharedCookies& cookies, BrowserEngine& engine);

// The window program's saving of the cookie file: a second after the stores
// changed (one save for a burst of changes), and a message box the first
// time such a save fails (again only after one succeeded). `context` ends the
// timers with it.
void save_cookies_after_changes(SharedCookies& cookies, MessageBoxes& messages, QObject& context);

}  // namespace qm
