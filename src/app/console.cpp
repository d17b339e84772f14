#include "console.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <iostream>

#include "market/rules_file.h"
#include "text/gbk.h"
#include "web/cookie_jar.h"
#include "text/text_primitives.h"

namespace qm::console {

namespace {

std::atomic<int> interrupts{0};

extern "C" void on_interrupt(int) {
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

void load_sign_in(WebAccess& web, const std::filesystem::path& cookie_file) {
    if (const int damaged = load_cookie_file(web, cookie_file, std::time(nullptr)); damaged > 0)
        std::cerr << printable(damaged_cookie_file_message(cookie_file, damaged)) << '\n';
}

std::string to_gbk(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return utf8_to_gbk(std::string(u8.begin(), u8.end()));
}

ProgressLine::ProgressLine() : terminal_(isatty(STDERR_FILENO) == 1) {}

void ProgressLine::show(std::string_view gbk) {
    const std::string line = printable(gbk);
    if (terminal_) {
        std::cerr << '\r' << line << "\x1b[K" << std::flush;
        open_ = true;
    } else {
        std::cerr << line << '\n' << std::flush;
    }
}

void ProgressLine::end() {
    if (open_) std::cerr << '\n';
    open_ = false;
}

void catch_interrupts() { std::signal(SIGINT, on_interrupt); }

int interrupt_count() { return interrupts.load(); }

}  // namespace qm::console
