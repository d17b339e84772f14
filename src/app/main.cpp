// The window program: creates the objects that live for the whole run, opens
// the settings file, shows the main window and runs the event loop.
#include <QApplication>
#include <QIcon>

#include <ctime>
#include <filesystem>

#include "collect/collection_run.h"
#include "market/rules_file.h"
#include "program_info.h"
#include "settings/network_settings.h"
#include "settings/settings_file.h"
#include "settings/settings_location.h"
#include "text/gbk.h"
#include "window/pending_events.h"
#include "text/regex_object.h"
#include "ui/browser_pane.h"
#include "ui/cookie_bridge.h"
#include "ui/desktop.h"
#include "ui/main_window.h"
#include "ui/qt_message_boxes.h"
#include "ui/qt_pending_events.h"
#include "ui/qt_text.h"
#include "ui/text_dialog.h"
#include "ui/verification_window.h"
#include "ui/window_font.h"
#include "web/cookie_jar.h"
#include "web/web_access.h"

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv) {
    // Answered before Qt starts, so it works without a display.
    if (qm::answer_version(argc, argv, "quillmere")) return 0;
    qm::prepare_for_browser_panes();
    // Made before the application: the cookie bridge, a child of it, uses
    // this store until the application is gone.
    qm::WebAccess web;
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"quillmere"_s);
    QApplication::setApplicationVersion(QString::fromUtf8(qm::program_version));
    // The desktop entry and the icon installed with it (Wayland finds the window's entry by this name).
    QGuiApplication::setDesktopFileName(u"quillmere"_s);
    QApplication::setWindowIcon(QIcon::fromTheme(u"quillmere"_s));
    qm::use_window_font();
    qm::install_qt_pending_events_hook();

    qm::SettingsFile settings;
    const std::filesystem::path settings_path = qm::program_settings_file();
    settings.open(settings_path);
    // The marketplace sign-in of earlier runs; the store goes back to the file at exit.
    const std::filesystem::path cookie_path = qm::cookie_file_beside(settings_path);
    const int damaged_cookies = qm::load_cookie_file(web, cookie_path, std::time(nullptr));
    qm::RegexInstances regex;
    qm::TextDialogArgs dialog_args;
    qm::QtMessageBoxes messages;
    qm::QtDesktop desktop;

    const qm::NetworkSettings network = qm::read_network_settings(settings);
    web.set_default_proxy(network.proxy);
    qm::use_proxy_for_browser_panes(network.proxy);
    qm::share_cookies_with_browser_panes(web);
    qm::keep_shared_cookies_in(cookie_path);

    // The marketplace as the rules file beside the settings describes it.
    std::vector<std::string> rules_problems;
    const qm::MarketRules rules = qm::load_market_rules(qm::rules_file_beside(settings_path), rules_problems);

    qm::MainWindow window(settings, messages, desktop, dialog_args);
    window.set_market_rules(&rules);
    qm::CollectionRun run({window.access(), messages, web, regex, network.request_interval_ms, &rules});
    window.set_collection_run(&run);
    window.set_web_access(web);
    // A check of the marketplace during a run or a harvest waits for the user there.
    auto* verification = new qm::VerificationWindow(&window);
    run.set_verification_prompt(verification);
    window.set_verification_prompt(verification);
    window.show();
    if (!rules_problems.empty()) {
        std::string text;
        for (const std::string& problem : rules_problems) text += (text.empty() ? "" : "\r\n") + problem;
        messages.show_message(text, qm::utf8_to_gbk("信息："));
    }
    if (damaged_cookies > 0)
        messages.show_message(qm::damaged_cookie_file_message(cookie_path, damaged_cookies),
                              qm::utf8_to_gbk("信息："));
    const int status = app.exec();
    qm::save_cookie_file(web, cookie_path, std::time(nullptr));
    qm::set_pending_events_hook({});
    return status;
}
