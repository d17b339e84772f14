#include "harvest_shop.h"

#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include <ctime>
#include <filesystem>
#include <iostream>

#include "console.h"

#include "harvest/page_capture.h"
#include "harvest/shop_harvest.h"
#include "settings/network_settings.h"
#include "settings/form_values.h"
#include "settings/settings_file.h"
#include "program_info.h"
#include "settings/settings_location.h"
#include "settings/shop_window_settings.h"
#include "text/gbk.h"
#include "text/text_primitives.h"
#include "ui/browser_engine.h"
#include "ui/browser_pane.h"
#include "ui/cookie_bridge.h"
#include "ui/qt_capture_timing.h"
#include "ui/qt_pending_events.h"
#include "ui/qt_text.h"
#include "web/cookie_jar.h"
#include "web/shared_cookies.h"
#include "web/web_access.h"
#include "window/control_store.h"
#include "window/message_box.h"
#include "window/pending_events.h"

namespace qm {

namespace {

using console::printable;

// The engine's notes on its start (no GPU, no display) are not for a console
// that shows progress; errors still come through.
void keep_only_errors(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
    std::cerr << qFormatLogMessage(type, context, message).toStdString() << '\n' << std::flush;
}

// The statuses of quillmere-harvest --shop.
constexpr int kExitHarvested = 0;
constexpr int kExitNoPages = 1;
constexpr int kExitNoHarvest = 2;
constexpr int kExitIncomplete = 3;

int exit_status(const ShopHarvest& harvest) {
    switch (harvest.last_end()) {
    case HarvestEnd::harvested: {
        const ShopHarvestReport& report = harvest.last_report();
        // A harvest stopped before it read anything has written nothing, and says so; that is no failure.
        return report.complete() ? kExitHarvested : kExitIncomplete;
    }
    case HarvestEnd::cancelled:
        return kExitHarvested;
    case HarvestEnd::check:
        return kExitIncomplete;
    case HarvestEnd::bad_address:
    case HarvestEnd::file_unusable:
        return kExitNoHarvest;
    case HarvestEnd::none:
    case HarvestEnd::no_pages:
        break;
    }
    return kExitNoPages;
}

// The browser engine cannot run here (see browser_engine_problem).
constexpr int kExitNoBrowser = 4;

}  // namespace

int run_shop_harvest(const HarvestOptions& options, int& argc, char** argv) {
    // Never a window on a screen, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(keep_only_errors);
    prepare_for_browser_panes();
    QApplication app(argc, argv);

    SettingsFile settings;
    const std::filesystem::path settings_file =
        options.settings_path ? std::filesystem::path(*options.settings_path) : program_settings_file();
    settings.open(settings_file);
    // The shop window's settings, as the window would show them after opening.
    const FormValues form = load_form_values(settings, shop_window_form());
    // The shop window without a screen: its title is the progress.
    console::ConsoleWindow window(shop_controls::window());
    const NetworkSettings network = read_network_settings(settings);
    BrowserEngine engine(options.proxy ? *options.proxy : network.proxy);
    // Checked before the engine is loaded: where it cannot start it would end the program with a line of its own.
    if (const QString problem = engine.problem(); !problem.isEmpty()) {
        std::cerr << printable(qm::to_gbk(problem)) << '\n' << std::flush;
        return kExitNoBrowser;
    }

    // The pane lives in a window that is shown, but only offscreen: the
    // engine slows the scripts of pages it thinks nobody sees.
    QWidget host;
    host.resize(1024, 768);
    // The window program's sign-in, kept in the cookie file, goes with the pane.
    WebAccess web;
    SharedCookies cookies(web, cookie_file_beside(settings_file));
    console::load_sign_in(cookies);
    share_cookies_with_engine(cookies, engine);
    const std::unique_ptr<BrowserPane> pane = create_browser_pane(engine, host, 0, {}, false);
    host.show();

    console::ConsoleMessageBoxes messages(window.progress());
    PageCapture capture(*pane, messages, window_capture_timing());
    ShopHarvest harvest({.window = window,
                         .messages = messages,
                         .capture = capture,
                         .request_interval_ms = network.request_interval_ms,
                         .settings = [&form] { return form; }});
    const MarketRules rules = console::load_market_rules_beside(settings_file);
    harvest.set_market_rules(&rules);

    // Ctrl-C asks the harvest to stop, as a press of the start button does,
    // at its next point where window events would be handled.
    console::catch_interrupts();
    {
        const console::InterruptsAsStop interrupts([&harvest] { harvest.request_stop(); }, run_qt_pending_events);
        window.set_text(shop_controls::start_button(), "开始采集"_gbk);
        window.set_live(true);
        harvest.click_start();
        window.set_live(false);
    }
    console::save_sign_in(cookies);
    if (harvest.last_end() == HarvestEnd::check ||
        (harvest.last_end() == HarvestEnd::harvested && harvest.last_report().check_page > 0))
        std::cerr << console::kSignInHint << '\n';
    return exit_status(harvest);
}

}  // namespace qm
