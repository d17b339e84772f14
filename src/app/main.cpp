// The window program: creates the objects that live for the whole run, opens
// the settings file, shows the main window and runs the event loop.
#include <QApplication>
#include <QEvent>
#include <QIcon>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "collect/collection_run.h"
#include "program_info.h"
#include "settings/network_settings.h"
#include "settings/settings_file.h"
#include "settings/settings_location.h"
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
    settings.open(qm::utf8_to_gbk(settings_path.string()));
    // The marketplace sign-in of earlier runs; the store goes back to the file at exit.
    const std::filesystem::path cookie_path = qm::cookie_file_beside(settings_path);
    const int damaged_cookies = qm::load_cookie_file(web, cookie_path, std::time(nullptr));
    qm::RegexInstances regex;
    qm::TextDialogArgs dialog_args;
    qm::QtMessageBoxes messages;
    qm::QtDesktop desktop;

    const qm::NetworkSettings network = qm::read_network_settings(settings);
    web.set_default_proxy(network.proxy);
    // Loaded only when a window with a browser pane first needs one.
    qm::BrowserEngine engine(network.proxy, &messages);
    qm::share_cookies_with_browser_panes(web);
    qm::keep_shared_cookies_in(cookie_path);

    qm::MainWindow window(settings, messages, desktop, dialog_args);
    qm::CollectionRun run({window.access(), messages, web, regex, network.request_interval_ms});
    window.set_collection_run(&run);
    window.set_web_access(web);
    window.set_browser_engine(engine);
    // A check of the marketplace during a run or a harvest waits for the user there.
    auto* verification = new qm::VerificationWindow(engine, &window);
    run.set_verification_prompt(verification);
    window.set_verification_prompt(verification);
    FirstPaintLine first_paint;
    if (qEnvironmentVariableIsSet("QUILLMERE_REPORT_FIRST_PAINT")) window.installEventFilter(&first_paint);
    window.show();
    if (damaged_cookies > 0)
        messages.show_message(qm::damaged_cookie_file_message(cookie_path, damaged_cookies),
                              qm::utf8_to_gbk("信息："));
    const int status = app.exec();
    qm::save_cookie_file(web, cookie_path, std::time(nullptr));
    qm::set_pending_events_hook({});
    return status;
}
