#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>

#include "harvest/page_pane.h"
#include "ui/browser_engine.h"
#include "harvest/wait_pumping.h"

class QWidget;

namespace qm {

class BrowserEngine;
class BrowserView;

// A harvesting window's browser pane ("网页框"): the web view of the browser
// module, as the core sees a pane. Texts cross into the core as GBK here.
// Scripts read the shown document; the pane waits for their results while
// pending window events run. Without the engine the pane is a label that
// says why, and every load fails with that reason.
class BrowserPane : public PagePane {
public:
    ~BrowserPane() override;
    BrowserPane(const BrowserPane&) = delete;
    BrowserPane& operator=(const BrowserPane&) = delete;

    QWidget* widget() const { return widget_; }
    // Whether the engine is there, and how many requests for a new window
    // its pages made (all refused).
    bool has_browser() const { return view_ != nullptr; }
    int refused_windows() const;

    void navigate(std::string_view address) override;
    // Runs a script in the shown page and gives its result, waiting while
    // window events run; an invalid value without a page.
    QVariant run_script(const QString& script);
    std::shared_ptr<BrowserDocument> shown_document() override;
    void set_load_listener(std::function<void(const PageLoad&)> listener) override;
    void set_notice_listener(std::function<void(std::string_view)> listener) override;
    void end_page_process() override;

    struct Shared;

private:
    friend std::unique_ptr<BrowserPane> create_browser_pane(BrowserEngine&, QWidget&, int, CaptureTiming, bool);
    BrowserPane(BrowserEngine& engine, QWidget& window, int top, CaptureTiming timing, bool start_page);

    std::shared_ptr<Shared> shared_;
    QPointer<QWidget> widget_;
    BrowserView* view_ = nullptr;
    QString missing_;  // why there is no browser
    std::function<void(const PageLoad&)> listener_;
    std::function<void(std::string_view)> notice_listener_;
    QPointer<QObject> first_activation_;
};

// Puts a pane named "网页框" into the window: below `top`, filling the rest
// of the window with a small margin, as the window's size changes. The first
// pane loads the engine. Where the engine cannot run, the pane is a label
// saying why and what to do, and the engine says so once in a message. The
// pane refuses every new window, and, with
// `start_page`, shows the start page when the window is first activated
// (sent twice, a pause apart; the pause runs window events as they come).
std::unique_ptr<BrowserPane> create_browser_pane(BrowserEngine& engine, QWidget& window, int top,
                                                 CaptureTiming timing = {}, bool start_page = true);

}  // namespace qm
