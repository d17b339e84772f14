#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/qt_window_access.h"
#include "ui/review_overview_window.h"

namespace qm {

class BrowserEngine;
class CollectionRun;
struct MarketRules;
class SharedCookies;
class Desktop;
class KeywordWindow;
class MessageBoxes;
class ReviewStore;
class VerificationPrompt;
class SettingsFile;
class ShopWindow;
class SignInWindow;
struct TextDialogArgs;
class WebAccess;

// The main window: the toolbar band and the three steps. Its settings are
// loaded at the first activation and saved on closing and from the save
// picture; the start button hands its clicks to the collection run.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(SettingsFile& settings, MessageBoxes& messages, Desktop& desktop, TextDialogArgs& dialog_args,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window as the core sees it (controls by objectName).
    WindowAccess& access() { return access_; }
    // The run the start button drives; set once the run exists.
    void set_collection_run(CollectionRun* run) { run_ = run; }
    // The page fetcher of the keyword window; set before that window opens.
    void set_web_access(WebAccess& web) { web_ = &web; }
    // The cookies the sign-in status reads and the sign-in window shares; set
    // before that window opens, and outliving this window.
    void set_shared_cookies(SharedCookies& cookies);
    // The engine of the windows with a browser pane; set before they open.
    void set_browser_engine(BrowserEngine& engine) { engine_ = &engine; }
    // Where "导出表格" reads the reviews from; without one the entry does nothing.
    void set_review_store(ReviewStore* store) { store_ = store; }
    // Where a harvest started here lets the user pass the marketplace's check.
    void set_verification_prompt(VerificationPrompt* prompt) { verification_ = prompt; }
    // How the harvests opened from here read the marketplace; set before they open.
    void set_market_rules(const MarketRules* rules) { rules_ = rules; }
    // The keyword window once it was opened, else null.
    KeywordWindow* keyword_window() const { return keyword_window_; }

    void load_settings();
    void ensure_settings_loaded();
    void save_settings();
    bool settings_loaded() const { return loaded_; }
    // The review overview while it is open, else null.
    ReviewOverviewWindow* overview_window() const { return overview_; }
    // The shop window once it was opened (it is kept when closed).
    ShopWindow* shop_window() const { return shop_window_; }
    // The sign-in window once it was opened, else null.
    SignInWindow* sign_in_window() const { return sign_in_window_; }
    // Where the sign-in window goes; tests give the simulated marketplace's plain-HTTP one.
    void set_sign_in_address(const QString& address) { sign_in_address_ = address; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_toolbar();
    void build_step_one();
    void build_step_two();
    void build_step_three();
    void name_input_controls();
    void apply_replace_rule();
    void choose_item_file();
    void choose_output_directory();
    void save_from_toolbar();
    void show_operation_help();
    void show_template_reference();
    void start_clicked();
    void open_keyword_window();
    void open_shop_window();
    void open_sign_in_window();
    void show_sign_in_status();
    void export_table();
    void open_overview();

    SettingsFile& settings_;
    MessageBoxes& messages_;
    Desktop& desktop_;
    TextDialogArgs& dialog_args_;
    QtWindowAccess access_;
    CollectionRun* run_ = nullptr;
    ReviewStore* store_ = nullptr;
    QPointer<ReviewOverviewWindow> overview_;
    WebAccess* web_ = nullptr;
    SharedCookies* cookies_ = nullptr;
    int cookies_listener_ = -1;
    KeywordWindow* keyword_window_ = nullptr;
    VerificationPrompt* verification_ = nullptr;
    const MarketRules* rules_ = nullptr;
    BrowserEngine* engine_ = nullptr;
    ShopWindow* shop_window_ = nullptr;
    SignInWindow* sign_in_window_ = nullptr;
    QString sign_in_address_;
    bool loaded_ = false;
};

}  // namespace qm
