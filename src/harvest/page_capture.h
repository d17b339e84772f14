#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "harvest/find_element.h"
#include "harvest/page_document.h"
#include "harvest/wait_pumping.h"

namespace qm {

class MessageBoxes;
class PagePane;

// How the last load_and_find ended.
enum class CaptureEnd {
    found,         // the element was found
    cancelled,     // cancel() or a stop whose grace ran out
    not_loaded,    // no finished document within the polls
    not_found,     // the document finished, the element never appeared
    load_failed,   // the page could not be reached, or its process ended
    unresponsive,  // the page's process stopped answering queries
    check,         // the page shown is the marketplace's check
};

// Reads one element out of a page loaded in a pane: the address to load,
// the flag the pane sets when a document finishes, the held document, and
// load_and_find over them. One per harvesting window that reads pages;
// it listens to its pane's loads while it lives. Never copied.
class PageCapture {
public:
    PageCapture(PagePane& pane, MessageBoxes& messages, CaptureTiming timing = {});
    ~PageCapture();
    PageCapture(const PageCapture&) = delete;
    PageCapture& operator=(const PageCapture&) = delete;

    // The address load_and_find loads (GBK).
    std::string current_address;
    // Whether a failed capture shows "查询超时！" with its reason; a harvest
    // that names its lost pages at the end turns it off.
    bool report_failures = true;
    // Recognises the marketplace's check from a page's summary (its
    // address, title and the start of its text); none: never a check.
    std::function<bool(std::string_view summary)> is_check;
    // Told of what the pane did on its own (a page's dialog it answered).
    std::function<void(std::string_view notice)> on_notice;

    // Loads current_address in the pane, waits for a finished document and
    // returns the first element of that tag that matches (find_element, by
    // default by class name) once it is complete (it kept its number of child
    // elements for the timing's settle_ms). Looks for the finished document
    // and searches every poll_ms; the limits stay those of polls and searches
    // pause_ms apart: the address is sent again every pause_ms from 51 of them
    // on, and after 101 of them without a finished document, or 101 more
    // without the element, it gives up with the empty element. A load that
    // fails outright, a page whose process ended or stopped answering, and
    // the marketplace's check end it at once.
    PageElement load_and_find(std::string_view tag, std::string_view search, int kind = match_kind::class_name);

    // Ends the load_and_find in progress at its next pause, quietly, with the
    // empty element. Nothing happens when none is in progress.
    void cancel();
    // The same once `grace_ms` have passed and the page is still awaited: a
    // page about to arrive is kept, a stalled one is given up.
    void cancel_within(int grace_ms);
    // Whether a load_and_find is in progress, and whether the last one was cancelled.
    bool waiting() const { return waiting_; }
    bool cancelled() const { return end_ == CaptureEnd::cancelled; }
    CaptureEnd last_end() const { return end_; }
    // Why the last capture failed, for the user (GBK); empty after a found element or a cancel.
    const std::string& failure() const { return failure_; }

    bool page_loaded() const { return page_loaded_; }
    const PageDocument& document() const { return document_; }
    const CaptureTiming& timing() const { return timing_; }

private:
    PageElement fail(CaptureEnd end, std::string reason);
    void pause(int ms, const bool& done);

    PagePane& pane_;
    MessageBoxes& messages_;
    CaptureTiming timing_;
    PageDocument document_;
    bool page_loaded_ = false;
    bool load_failed_ = false;
    std::string load_error_;
    bool waiting_ = false;
    bool cancel_now_ = false;
    long long give_up_at_ = -1;  // on the timing's clock; -1: no stop pending
    CaptureEnd end_ = CaptureEnd::found;
    std::string failure_;
};

}  // namespace qm
