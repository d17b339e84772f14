#pragma once

#include <memory>

#include <QWidget>

#include "harvest/keyword_harvest.h"
#include "ui/browser_pane.h"
#include "ui/qt_window_access.h"

namespace qm {

class BrowserEngine;
class Desktop;
class MessageBoxes;
class SettingsFile;
class WebAccess;

// The keyword window: a search word, a sort order and a page count make an
// item-ID file. Not modal, owned by the main window. Its settings are loaded
// when it is made and saved when it closes; the collect button hands its
// clicks to the harvest.
class KeywordWindow : public QWidget {
    Q_OBJECT
public:
    KeywordWindow(SettingsFile& settings, MessageBoxes& messages, Desktop& desktop, WebAccess& web,
                  BrowserEngine& engine, QWidget* owner = nullptr);

    // The window as the core sees it (controls by objectName).
    WindowAccess& access() { return access_; }
    KeywordHarvest& harvest() { return harvest_; }
    void set_verification_prompt(VerificationPrompt* prompt) { harvest_.set_verification_prompt(prompt); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build(BrowserEngine& engine);
    void apply_mode2_rule();
    void choose_output_file();

    SettingsFile& settings_;
    Desktop& desktop_;
    QtWindowAccess access_;
    KeywordHarvest harvest_;
    // Shows the start page only: the harvest reads its pages with fetch_page.
    std::unique_ptr<BrowserPane> pane_;
};

}  // namespace qm
