#pragma once

// What the headless programs share: window texts made fit for a terminal,
// the window kept in memory with its progress on standard error, the message
// boxes, and Ctrl-C as the press of a stop button.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "market/market_rules.h"
#include "window/control_store.h"
#include "window/message_box.h"

namespace qm {
class SharedCookies;
}

namespace qm::console {

// A GBK window text as UTF-8 with LF line ends (window texts end lines in
// CR LF; a terminal or a pipe wants LF).
std::string printable(std::string_view gbk);

// A file-system path as the core's GBK text.
std::string to_gbk(const std::filesystem::path& path);

// Progress on standard error: one line each on a pipe, one updating line on
// a terminal.
class ProgressLine {
public:
    ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void show(std::string_view gbk);
    // Ends the updating line before other output goes to standard error.
    void end();

private:
    bool terminal_;
    bool open_ = false;
};

// The window program's marketplace sign-in, kept in the cookie file, into the
// store; says once on standard error when some of it could not be read, and
// from now on when a save of the file after a change fails.
void load_sign_in(SharedCookies& cookies);
// The cookie file brought up to date at the end; says so on standard error
// when that failed (false then).
bool save_sign_in(SharedCookies& cookies);

// The marketplace's description: the built-in one with the rules file beside
// the settings file laid over it; each problem of that file is said once on
// standard error.
MarketRules load_market_rules_beside(const std::filesystem::path& settings_file);

// What a headless run adds when the marketplace's check stopped it: the
// window program lets the user sign in once, and later runs pass (UTF-8).
inline constexpr const char* kSignInHint =
    "提示：在窗口程序中点“登录淘宝”登录一次，以后的采集（也包括本程序）即可带着登录状态通过验证。";

// From now on the first Ctrl-C only counts (the program stops its work at
// its next point where window events would run); the second ends it at once.
void catch_interrupts();
// How many Ctrl-C have arrived.
int interrupt_count();

// A window without a screen: its controls kept in memory, the texts of one
// of them (a caption or the title that carries the progress) echoed on the
// progress line while the work is live.
class ConsoleWindow : public ControlStore {
public:
    // A text equal to `quiet_text` (the idle caption the work ends with) is
    // not progress.
    explicit ConsoleWindow(std::string progress_control, std::string quiet_text = {});

    void set_text(std::string_view control, std::string_view value) override;
    // Progress is shown only while live; going quiet ends the updating line.
    void set_live(bool live);
    ProgressLine& progress() { return progress_; }

private:
    std::string progress_control_;
    std::string quiet_text_;
    ProgressLine progress_;
    bool live_ = false;
};

// The answer a headless program gives a box nobody can see: the one that
// lets the work go on ("OK" for OK and OK/Cancel, "yes" for the boxes that
// ask yes or no).
MessageAnswer console_answer(MessageButtons buttons);

// Message boxes without a screen: every text on standard error, after the
// progress line has been ended, and answered by console_answer. A box shown
// while `is_result` says so is the program's result (the preview's text) and
// goes to standard output instead.
class ConsoleMessageBoxes : public MessageBoxes {
public:
    explicit ConsoleMessageBoxes(ProgressLine& progress) : progress_(progress) {}
    void set_result_while(std::function<bool()> is_result) { is_result_ = std::move(is_result); }

    MessageAnswer show_message(std::string_view text, std::string_view title, MessageIcon icon,
                               MessageButtons buttons) override;

private:
    ProgressLine& progress_;
    std::function<bool()> is_result_;
};

// While it lives, Ctrl-C (see catch_interrupts) reaches the work at its next
// point where window events run: each one that arrived calls `stop`, as a
// press of the stop button would. Otherwise `other_events` runs the
// toolkit's pending events, when there is a toolkit. Clears the hook when it
// goes.
class InterruptsAsStop {
public:
    explicit InterruptsAsStop(std::function<void()> stop, std::function<bool()> other_events = {});
    ~InterruptsAsStop();
    InterruptsAsStop(const InterruptsAsStop&) = delete;
    InterruptsAsStop& operator=(const InterruptsAsStop&) = delete;

private:
    int delivered_ = 0;
};

}  // namespace qm::console
