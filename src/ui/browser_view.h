#pragma once

// The web view of the browser module, a library of its own (quillmere_browser)
// that holds everything of the browser engine. The programs load it at the
// first browser pane, so a program that never opens a harvesting window
// never loads the engine. Only Qt Core and Widgets here.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

namespace qm {

class BrowserView {
public:
    virtual ~BrowserView() = default;

    // The view itself; its parent widget owns it.
    virtual QWidget* widget() = 0;

    // Sends the view to an address.
    virtual void navigate(const QString& address) = 0;
    // Runs a script in the shown page, in a world of its own that the page's
    // scripts do not see, and calls back with its result: an invalid value
    // when the script failed or the page went away.
    virtual void run_script(const QString& script, std::function<void(const QVariant&)> done) = 0;
    // Told of every finished document (failed false) and of every load that
    // failed outright, with the engine's reason. Loads cut short by a newer
    // one are not failures.
    virtual void set_load_handler(std::function<void(bool failed, const QString& reason)> handler) = 0;
    // While a handler is set, every alert, confirm or prompt of a page is
    // answered at once (alert dismissed, confirm and prompt declined) and the
    // handler told of it as a line for the user; without one they show as
    // the engine shows them.
    virtual void set_notice_handler(std::function<void(const QString& notice)> handler) = 0;
    // Ends the process of the shown page (one that stopped answering); the
    // load handler is told of it as of a failed load.
    virtual void end_page_process() = 0;
    // How many requests for a new window the view refused so far (a page's
    // scripts cannot even ask: only a user's click on a link can).
    virtual int refused_windows() const = 0;
};

// A cookie as it crosses between the engine's store and the program's.
struct BrowserCookie {
    QByteArray name, value;
    QString domain;       // without a leading dot
    bool subdomains = false;
    QString path = QStringLiteral("/");
    bool secure = false;
    bool http_only = false;
    qint64 expires = 0;   // seconds since the epoch; 0: a session cookie
};

// The engine's cookie store, the one every view shares.
class BrowserCookies {
public:
    virtual ~BrowserCookies() = default;
    virtual void set_cookie(const BrowserCookie& cookie) = 0;
    virtual void delete_cookie(const BrowserCookie& cookie) = 0;
    // Told of every cookie the engine's pages set (removed false) or drop.
    virtual void set_listener(std::function<void(const BrowserCookie&, bool removed)> listener) = 0;
};

// The module's entry points: the engine's cookie store (made with the
// profile, so call it first when both are wanted), and a new view, child of `parent`. `proxy` is the
// HTTP proxy ("host:port") every view goes through; the first call gives it
// to Qt before the engine's profile exists, later calls cannot change it.
// Empty leaves the system's setting.
using CreateBrowserView = BrowserView* (*)(QWidget* parent, const QString& proxy);
inline constexpr char kCreateBrowserView[] = "quillmere_create_browser_view";
using BrowserCookieStore = BrowserCookies* (*)(const QString& proxy);
inline constexpr char kBrowserCookieStore[] = "quillmere_browser_cookies";

}  // namespace qm
