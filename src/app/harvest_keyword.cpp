#include "harvest_keyword.h"

#include <ctime>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "console.h"
#include "harvest/keyword_harvest.h"
#include "settings/keyword_window_settings.h"
#include "settings/network_settings.h"
#include "settings/settings_file.h"
#include "program_info.h"
#include "settings/settings_location.h"
#include "text/gbk.h"
#include "web/cookie_jar.h"
#include "web/web_access.h"
#include "window/control_store.h"
#include "window/message_box.h"
#include "window/pending_events.h"

namespace qm {

namespace {

constexpr int kExitNoOutputFile = 2;
// Harvested, but pages were lost, the marketplace's check ended it, or the
// file could not be written.
constexpr int kExitIncomplete = 3;

// The window's title is the harvest's progress.
class KeywordConsoleWindow : public ControlStore {
public:
    void set_text(std::string_view control, std::string_view value) override {
        ControlStore::set_text(control, value);
        if (live_ && control == keyword_controls::window()) progress_.show(value);
    }
    void set_live(bool live) { live_ = live; }
    console::ProgressLine& progress() { return progress_; }

private:
    console::ProgressLine progress_;
    bool live_ = false;
};

// Every box goes to standard error and is answered at once.
class ConsoleMessages : public MessageBoxes {
public:
    explicit ConsoleMessages(console::ProgressLine& progress) : progress_(progress) {}

    MessageAnswer show_message(std::string_view text, std::string_view, MessageIcon, MessageButtons buttons) override {
        progress_.end();
        std::string out = console::printable(text);
        if (!out.ends_with('\n')) out += '\n';
        std::cerr << out << std::flush;
        return buttons == MessageButtons::yes_no || buttons == MessageButtons::yes_no_cancel ? MessageAnswer::yes
                                                                                             : MessageAnswer::ok;
    }

private:
    console::ProgressLine& progress_;
};

}  // namespace

int run_keyword_harvest(const std::optional<std::string>& settings_path, const std::optional<std::string>& proxy) {
    const std::filesystem::path settings_file =
        settings_path ? std::filesystem::path(*settings_path) : program_settings_file();
    SettingsFile settings;
    settings.open(settings_file);
    KeywordConsoleWindow window;
    apply_keyword_window_initial_values(window);
    load_keyword_window_settings(settings, window);
    const NetworkSettings network = read_network_settings(settings);

    WebAccess web;
    web.set_default_proxy(proxy ? *proxy : network.proxy);
    const std::filesystem::path cookie_file = cookie_file_beside(settings_file);
    console::load_sign_in(web, cookie_file);
    ConsoleMessages messages(window.progress());
    KeywordHarvest harvest({window, messages, web, network.request_interval_ms});
    const MarketRules rules = console::load_market_rules_beside(settings_file);
    harvest.set_market_rules(&rules);

    // Ctrl-C arrives as a second click on the collect button, at the
    // harvest's next point where window events would be handled.
    console::catch_interrupts();
    int clicks_delivered = 0;
    set_pending_events_hook([&] {
        if (console::interrupt_count() > clicks_delivered) {
            ++clicks_delivered;
            harvest.click_harvest();
            return true;
        }
        return false;
    });
    window.set_live(true);
    harvest.click_harvest();
    window.set_live(false);
    window.progress().end();
    set_pending_events_hook({});

    save_cookie_file(web, cookie_file, std::time(nullptr));
    const HarvestSummary& summary = harvest.last_summary();
    if (!summary.file_created) return kExitNoOutputFile;
    if (summary.verification_page > 0) std::cerr << console::kSignInHint << '\n';
    if (summary.file_written) std::cerr << "商品ID文件：" << console::printable(summary.path) << '\n';
    return summary.complete() ? 0 : kExitIncomplete;
}

}  // namespace qm
