#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace qm {

class BrowserCookies;
class BrowserView;
class MessageBoxes;

// Before the QApplication exists: what the browser engine needs of a program
// that may load it later.
void prepare_for_browser_panes();

// What keeps the browser engine from starting on this system, checked
// without loading it: as root with its sandbox on, a system without a usable
// sandbox, its helper program missing. Empty when nothing does; otherwise
// why, and what the user can do, in Chinese. The engine itself ends the
// process in these cases, so they are found out before it is loaded. The
// sandbox is never turned off here: that is the user's choice.
QString browser_engine_problem();

// The browser engine of one program: the module with the engine, loaded when
// the first pane is made and never before, the proxy every pane goes
// through, and what the user is told when it cannot run. Created by each
// program and handed to the windows that make panes; never copied.
class BrowserEngine {
public:
    using Check = std::function<QString()>;

    // `proxy` ("host:port", empty: the system's setting) becomes Qt's
    // application proxy when the engine is loaded, before its profile exists,
    // and cannot change after that. `check` says what keeps the engine from
    // starting (tests give their own); `messages`, when given, gets the one
    // message that says so, at the first pane that cannot show a page.
    explicit BrowserEngine(std::string proxy = {}, MessageBoxes* messages = nullptr,
                           Check check = browser_engine_problem);
    ~BrowserEngine();
    BrowserEngine(const BrowserEngine&) = delete;
    BrowserEngine& operator=(const BrowserEngine&) = delete;

    // Why no pane can show a page (the check's reason, or the module that
    // could not be loaded); empty when the engine runs or can. Runs the check
    // once, without loading anything.
    QString problem();
    // Whether the engine was loaded into this process.
    bool loaded() const;

    // A new view, child of `parent`, loading the engine first if needed;
    // null with the reason in `why` when there is no engine.
    BrowserView* create_view(QWidget* parent, QString& why);
    // The engine's cookie store; loads the engine. Null without it.
    BrowserCookies* cookies();
    // Called once, right after the engine is loaded, with its cookie store.
    void set_loaded_listener(std::function<void(BrowserCookies&)> listener);

    // Shows the message that the browser cannot run, the first time only.
    void tell_unavailable_once();

private:
    bool load();

    struct Module;
    std::string proxy_;
    MessageBoxes* messages_;
    Check check_;
    std::unique_ptr<Module> module_;
    std::function<void(BrowserCookies&)> loaded_listener_;
    bool checked_ = false;
    bool told_ = false;
    QString problem_;
};

}  // namespace qm
