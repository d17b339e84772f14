#include "harvest_keyword.h"

#include <ctime>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "console.h"
#include "harvest/keyword_harvest.h"
#include "settings/form_values.h"
#include "settings/keyword_window_settings.h"
#include "settings/network_settings.h"
#include "settings/settings_file.h"
#include "program_info.h"
#include "settings/settings_location.h"
#include "text/gbk.h"
#include "web/cookie_jar.h"
#include "web/shared_cookies.h"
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

}  // namespace

int run_keyword_harvest(const std::optional<std::string>& settings_path, const std::optional<std::string>& proxy) {
    const std::filesystem::path settings_file =
        settings_path ? std::filesystem::path(*settings_path) : program_settings_file();
    SettingsFile settings;
    settings.open(settings_file);
    // The keyword window's settings, as the window would show them after opening.
    const FormValues form = load_form_values(settings, keyword_window_form());
    // The window's title is the harvest's progress.
    console::ConsoleWindow window(keyword_controls::window());
    const NetworkSettings network = read_network_settings(settings);

    WebAccess web;
    web.set_default_proxy(proxy ? *proxy : network.proxy);
    SharedCookies cookies(web, cookie_file_beside(settings_file));
    console::load_sign_in(cookies);
    console::ConsoleMessageBoxes messages(window.progress());
    KeywordHarvest harvest({.window = window,
                            .messages = messages,
                            .web = web,
                            .request_interval_ms = network.request_interval_ms,
                            .settings = [&form] { return form; }});
    const MarketRules rules = console::load_market_rules_beside(settings_file);
    harvest.set_market_rules(&rules);

    // Ctrl-C asks the harvest to stop, as a second click on the collect
    // button does, at its next point where window events would be handled.
    console::catch_interrupts();
    {
        const console::InterruptsAsStop interrupts([&harvest] { harvest.request_stop(); });
        window.set_live(true);
        harvest.click_harvest();
        window.set_live(false);
    }

    console::save_sign_in(cookies);
    const HarvestSummary& summary = harvest.last_summary();
    if (!summary.file_created) return kExitNoOutputFile;
    if (summary.verification_page > 0) std::cerr << console::kSignInHint << '\n';
    if (summary.file_written) std::cerr << "商品ID文件：" << console::printable(summary.path) << '\n';
    return summary.complete() ? 0 : kExitIncomplete;
}

}  // namespace qm
