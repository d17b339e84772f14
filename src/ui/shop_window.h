#pragma once

#include <QWidget>

#include <memory>

#include "harvest/wait_pumping.h"
#include "ui/qt_window_access.h"

namespace qm {

class BrowserEngine;
class BrowserPane;
class Desktop;
class MessageBoxes;
class PageCapture;
class SettingsFile;
class ShopHarvest;

// The window "采集商品ID_按店铺": the output file, the shop address, the
// count and start buttons over the shop harvest, and the browser pane that
// loads the listing pages. A window of its own, owned by the main window and
// not modal. It loads its settings when created and saves them on closing;
// closing it stops what it is doing and only hides it.
class ShopWindow : public QWidget {
    Q_OBJECT
public:
    // The timing's sleeps run window events unless it brings a sleep of its own.
    ShopWindow(SettingsFile& settings, MessageBoxes& messages, Desktop& desktop, BrowserEngine& engine,
               QWidget* owner, CaptureTiming timing = {});
    ~ShopWindow() override;

    WindowAccess& access() { return access_; }
    ShopHarvest& harvest() { return *harvest_; }
    BrowserPane& pane() { return *pane_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void choose_output_file();

    SettingsFile& settings_;
    Desktop& desktop_;
    QtWindowAccess access_;
    std::unique_ptr<BrowserPane> pane_;
    std::unique_ptr<PageCapture> capture_;
    std::unique_ptr<ShopHarvest> harvest_;
};

}  // namespace qm
