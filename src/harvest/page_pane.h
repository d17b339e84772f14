#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "harvest/wait_pumping.h"

namespace qm {

class BrowserDocument;

// How one load of a pane ended.
struct PageLoad {
    // The page could not be reached at all (no proxy, no host, a refused
    // connection); a page the server answered, even with an error, is loaded.
    // A page whose process the engine ended (out of memory, a crash, a page
    // that stopped answering) failed too.
    bool failed = false;
    std::string error;  // what the browser said of a failed load (GBK)
};

// A harvesting window's browser pane as the capture uses it. The Qt side
// implements it on a web view; tests on an in-memory page. Texts are GBK.
// Every pane refuses a page's request for a new window on its own.
class PagePane {
public:
    virtual ~PagePane() = default;

    // Sends the pane to an address.
    virtual void navigate(std::string_view address) = 0;
    // The document the pane shows now; null when there is none to reach.
    virtual std::shared_ptr<BrowserDocument> shown_document() = 0;
    // Told of every document the pane finishes and every load that fails.
    // One listener; a later call replaces it, an empty function removes it.
    virtual void set_load_listener(std::function<void(const PageLoad&)> listener) = 0;
    // Told, as a line for the user, of what the pane did on its own for a
    // page: a script's alert, confirm or prompt it answered at once. A pane
    // with a listener is driven by the program and answers them itself; one
    // without shows them to the user. One listener, as above.
    virtual void set_notice_listener(std::function<void(std::string_view notice)> listener) { (void)listener; }
    // Ends the process of the shown page, which no longer answers (a script
    // that never ends), so the next page gets a process that works.
    virtual void end_page_process() {}
};

// The neutral page a pane shows when its window is first activated; a user
// can sign in to the marketplace there.
inline constexpr std::string_view kStartPage = "http://www.taobao.com/";

// Sends the pane to the start page, and once more after a pause: the first
// request can be lost while the engine is still starting.
void show_start_page(PagePane& pane, const CaptureTiming& timing);

}  // namespace qm
