// The window program: creates the objects that live for the whole run, opens
// the settings file, shows the main window and runs the event loop.
#include <QApplication>
#include <QEvent>
#include <QIcon>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "collect/collection_run.h"
#include "market/rules_file.h"
#include "program_info.h"
#include "settings/network_settings.h"
#include "settings/settings_file.h"
#include "settings/settings_location.h"
#include "store/review_store.h"
#include "text/gbk.h"
#include "window/pending_events.h"
#include "text/regex_object.h"
#include "ui/browser_engine.h"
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
#include "web/shared_cookies.h"
#include "web/web_access.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Prints one line on standard output when the window first paints, for the
// start-up benchmark that runs this program (asked for by QUILLMERE_REPORT_FIRST_PAINT).
class FirstPaintLine : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            std::fputs("quillmere: first paint\n", stdout);
            std::fflush(stdout);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so it works without a display.
    if (qm::answer_version(argc, argv, "quillmere")) return 0;
    qm::prepare_for_browser_panes();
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
    qm::RegexInstances regex;
    qm::TextDialogArgs dialog_args;
    qm::QtMessageBoxes messages;
    qm::QtDesktop desktop;

    const qm::NetworkSettings network = qm::read_network_settings(settings);
    qm::WebAccess web;
    web.set_default_proxy(network.proxy);
    // The marketplace sign-in of earlier runs, and the one owner of the
    // cookies from now on: the file follows the stores a second after they change.
    qm::SharedCookies cookies(web, qm::cookie_file_beside(settings_path));
    const std::string cookies_said = cookies.load(std::time(nullptr));
    qm::save_cookies_after_changes(cookies, messages, app);
    // Loaded only when a window with a browser pane first needs one.
    qm::BrowserEngine engine(network.proxy, &messages);
    qm::share_cookies_with_engine(cookies, engine);

    // The marketplace as the rules file beside the settings describes it.
    std::vector<std::string> rules_problems;
    const qm::MarketRules rules = qm::load_market_rules(qm::rules_file_beside(settings_path), rules_problems);

    qm::MainWindow window(settings, messages, desktop, dialog_args);
    window.set_market_rules(&rules);
    qm::CollectionRun run({window.access(), messages, web, regex, network.request_interval_ms, &rules});
    window.set_collection_run(&run);
    // Every review read, beside the settings; opened when a run or an export needs it.
    qm::ReviewStore store(qm::review_store_beside(settings_path));
    run.set_review_store(&store);
    window.set_review_store(&store);
    window.set_web_access(web);
    window.set_shared_cookies(cookies);
    window.set_browser_engine(engine);
    // A check of the marketplace during a run or a harvest waits for the user there.
    auto* verification = new qm::VerificationWindow(engine, &window);
    run.set_verification_prompt(verification);
    window.set_verification_prompt(verification);
    FirstPaintLine first_paint;
    if (qEnvironmentVariableIsSet("QUILLMERE_REPORT_FIRST_PAINT")) window.installEventFilter(&first_paint);
    window.show();
    if (!rules_problems.empty()) {
        std::string text;
        for (const std::string& problem : rules_problems) text += (text.empty() ? "" : "\r\n") + problem;
        messages.show_message(text, qm::utf8_to_gbk("信息："));
    }
    if (!cookies_said.empty()) messages.show_message(cookies_said, qm::utf8_to_gbk("信息："));
    const int status = app.exec();
    // What changed in the last second; the windows are gone, so a failure goes to the terminal.
    if (const qm::CookieSaveResult saved = cookies.save(std::time(nullptr)); !saved.ok)
        std::fprintf(stderr, "%s\n", qm::gbk_to_utf8(saved.message).c_str());
    qm::set_pending_events_hook({});
    return status;
}
