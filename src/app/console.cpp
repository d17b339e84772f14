/*
 * Adapts the window program's pieces to a terminal. Texts are turned from GBK with CR LF into
 * UTF-8 with LF before printing. Sign-in and rules loading report their problems on standard
 * error. A ConsoleWindow echoes one control's texts through a ProgressLine while it is live, and
 * ConsoleMessageBoxes ends that line before printing, so a box never lands on the updating line.
 * Ctrl-C is counted by a signal handler, and InterruptsAsStop polls that count from the
 * pending-events hook, turning each new interrupt into one stop call.
 */
#include "console.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <iostream>

#include "market/rules_file.h"
#include "text/gbk.h"
#include "window/pending_events.h"
#include "web/cookie_jar.h"
#include "web/shared_cookies.h"
#include "text/text_primitives.h"

namespace qm::console {

namespace {

// Written from the signal handler and read from the work, so it is atomic for both sides to be
// well defined.
std::atomic<int> interrupts{0};

extern "C" void on_interrupt(int) {
    // fetch_add returns the earlier count: the first interrupt sees 0 and only counts, the second
    // sees 1 and ends the process with status 130 (128 plus SIGINT's 2); _exit is used because it
    // may be called from a signal handler.
    if (interrupts.fetch_add(1) >= 1) _exit(130);
}

}  // namespace

// The breaks go while the text is GBK, whose characters the search respects.
std::string printable(std::string_view gbk) { return gbk_to_utf8(replace_text(gbk, "\r\n", "\n")); }

MarketRules load_market_rules_beside(const std::filesystem::path& settings_file) {
    std::vector<std::string> messages;
    MarketRules rules = load_market_rules(rules_file_beside(settings_file), messages);
    for (const std::string& message : messages) std::cerr << printable(message) << '\n';
    return rules;
}

void load_sign_in(SharedCookies& cookies) {
    // An empty result means there was nothing to report.
    if (const std::string said = cookies.load(std::time(nullptr)); !said.empty())
        std::cerr << printable(said) << '\n';
    cookies.set_save_failed_listener([](const std::string& message) { std::cerr << printable(message) << '\n'; });
}

bool save_sign_in(SharedCookies& cookies) {
    const CookieSaveResult saved = cookies.save(std::time(nullptr));
    if (!saved.ok) std::cerr << printable(saved.message) << '\n';
    return saved.ok;
}

std::string to_gbk(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return utf8_to_gbk(std::string(u8.begin(), u8.end()));
}

ProgressLine::ProgressLine() : terminal_(isatty(STDERR_FILENO) == 1) {}

void ProgressLine::show(std::string_view gbk) {
    const std::string line = printable(gbk);
    if (terminal_) {
        // A carriage return goes back to the start of the line and the escape sequence erases
        // whatever a longer earlier text left, so each call overwrites the last; open_ records
        // that the cursor sits at the end of that line.
        std::cerr << '\r' << line << "\x1b[K" << std::flush;
        open_ = true;
    } else {
        std::cerr << line << '\n' << std::flush;
    }
}

void ProgressLine::end() {
    // Only a terminal line is ever left open; on a pipe each line already ended with its newline.
    if (open_) std::cerr << '\n';
    open_ = false;
}

void catch_interrupts() { std::signal(SIGINT, on_interrupt); }

int interrupt_count() { return interrupts.load(); }

ConsoleWindow::ConsoleWindow(std::string progress_control, std::string quiet_text)
    : progress_control_(std::move(progress_control)), quiet_text_(std::move(quiet_text)) {}

void ConsoleWindow::set_text(std::string_view control, std::string_view value) {
    ControlStore::set_text(control, value);
    // The store keeps every text, but only the progress control's texts, while live, reach the
    // line; an empty quiet_text_ lets every value through.
    if (live_ && control == progress_control_ && (quiet_text_.empty() || value != quiet_text_)) progress_.show(value);
}

void ConsoleWindow::set_live(bool live) {
    live_ = live;
    if (!live) progress_.end();
}

MessageAnswer console_answer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::yes_no:
    case MessageButtons::yes_no_cancel:
        return MessageAnswer::yes;
    case MessageButtons::ok:
    case MessageButtons::ok_cancel:
        break;
    }
    return MessageAnswer::ok;
}

MessageAnswer ConsoleMessageBoxes::show_message(std::string_view text, std::string_view, MessageIcon,
                                                MessageButtons buttons) {
    progress_.end();
    std::string out = printable(text);
    if (!out.ends_with('\n')) out += '\n';
    // An unset is_result_ counts as false, so the box goes to standard error.
    const bool result = is_result_ && is_result_();
    (result ? std::cout : std::cerr) << out << std::flush;
    return console_answer(buttons);
}

InterruptsAsStop::InterruptsAsStop(std::function<void()> stop, std::function<bool()> other_events) {
    set_pending_events_hook([this, stop = std::move(stop), other_events = std::move(other_events)] {
        // delivered_ counts the interrupts already turned into stops, so each interrupt calls stop
        // exactly once, however often the hook runs.
        if (interrupt_count() > delivered_) {
            ++delivered_;
            stop();
            return true;
        }
        return other_events ? other_events() : false;
    });
}

// The hook's lambda captures this, so it has to be cleared before delivered_ is gone.
InterruptsAsStop::~InterruptsAsStop() { set_pending_events_hook({}); }

}  // namespace qm::console
