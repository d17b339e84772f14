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
};

// The neutral page a pane shows when its window is first activated; a user
// can sign in to the marketplace there.
inline constexpr std::string_view kStartPage = "http://www.taobao.com/";

// Sends the pane to the start page, and once more after a pause: the first
// request can be lost while the engine is still starting.
void show_start_page(PagePane& pane, const CaptureTiming& timing);

}  // namespace qm
