#pragma once

// What the headless programs share: window texts made fit for a terminal,
// progress on standard error, and Ctrl-C as the press of a stop button.

#include <filesystem>
#include <string>
#include <string_view>

#include "market/market_rules.h"

namespace qm {
class WebAccess;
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

// The window program's marketplace sign-in, kept in `cookie_file`, into the
// store; says once on standard error when some of it could not be read.
void load_sign_in(WebAccess& web, const std::filesystem::path& cookie_file);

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

}  // namespace qm::console
