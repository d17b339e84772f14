#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>

#include "harvest/page_pane.h"
#include "harvest/wait_pumping.h"

class QWidget;

namespace qm {

class BrowserView;

// Before the QApplication exists: what the browser engine needs of a program
// that may load it later.
void prepare_for_browser_panes();
// The HTTP proxy ("host:port", the key "代理" of the section "网络") every
// pane goes through; empty leaves the system's setting. Set at start-up: it
// becomes Qt's application proxy when the first pane loads the engine,
// before the engine's profile exists, and cannot change after that.
void use_proxy_for_browser_panes(const std::string& proxy);

// A harvesting window's browser pane ("网页框"): the web view of the browser
// module, as the core sees a pane. Texts cross into the core as GBK here.
// Scripts read the shown document; the pane waits for their results while
// pending window events run. When the module cannot be loaded, the pane is a
// label that says why, and every load fails with that reason.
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
    friend std::unique_ptr<BrowserPane> create_browser_pane(QWidget&, const QRect&, CaptureTiming, bool);
    BrowserPane(QWidget& window, const QRect& place, CaptureTiming timing, bool start_page);

    std::shared_ptr<Shared> shared_;
    QPointer<QWidget> widget_;
    BrowserView* view_ = nullptr;
    QString missing_;  // why there is no browser
    std::function<void(const PageLoad&)> listener_;
    std::function<void(std::string_view)> notice_listener_;
    QPointer<QObject> first_activation_;
};

// Puts a pane named "网页框" into the window at that place; the first pane
// loads the browser module. The pane refuses every new window, and, with
// `start_page`, shows the start page when the window is first activated
// (sent twice, a pause apart; the pause runs window events as they come).
std::unique_ptr<BrowserPane> create_browser_pane(QWidget& window, const QRect& place, CaptureTiming timing = {},
                                                 bool start_page = true);

}  // namespace qm
