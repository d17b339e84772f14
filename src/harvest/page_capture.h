#pragma once

#include <string>
#include <string_view>

#include "harvest/find_element.h"
#include "harvest/page_document.h"
#include "harvest/wait_pumping.h"

namespace qm {

class MessageBoxes;
class PagePane;

// Reads one element out of a page loaded in a pane: the flag the pane sets
// when a document finishes, the held document, and load_and_find over them. One per harvesting window that reads pages;
// it listens to its pane's loads while it lives. Never copied.
class PageCapture {
public:
    PageCapture(PagePane& pane, MessageBoxes& messages, CaptureTiming timing = {});
    ~PageCapture();
    PageCapture(const PageCapture&) = delete;
    PageCapture& operator=(const PageCapture&) = delete;

    // Loads `address` (GBK) in the pane, waits for a finished document and
    // returns the first element of that tag that matches (find_element, by
    // default by class name). Polls 500 ms apart for the document and sends
    // the address again after every poll from the 51st; after the 101st, or
    // after 101 searches 500 ms apart that found nothing, it shows
    // "查询超时！" and returns the empty element. A load that fails outright
    // is reported at once in that message, with the browser's reason.
    PageElement load_and_find(std::string_view address, std::string_view tag, std::string_view search,
                              int kind = match_kind::class_name);

    // Ends the load_and_find in progress at its next pause, quietly, with the
    // empty element. Nothing happens when none is in progress.
    void cancel();
    // Whether a load_and_find is in progress, and whether the last one was cancelled.
    bool waiting() const { return waiting_; }
    bool cancelled() const { return cancelled_; }

    bool page_loaded() const { return page_loaded_; }
    const PageDocument& document() const { return document_; }
    const CaptureTiming& timing() const { return timing_; }

private:
    void time_out(std::string_view reason);

    PagePane& pane_;
    MessageBoxes& messages_;
    CaptureTiming timing_;
    PageDocument document_;
    bool page_loaded_ = false;
    bool load_failed_ = false;
    std::string load_error_;
    bool waiting_ = false;
    bool cancelled_ = false;
};

}  // namespace qm
