#include "harvest/page_capture.h"

#include <vector>

#include "harvest/page_pane.h"
#include "text/gbk.h"
#include "window/message_box.h"
#include "window/pending_events.h"

namespace qm {

namespace {

// Polls for the finished document, and searches for the element, at most this often.
constexpr int kMaxPolls = 101;
constexpr int kMaxAttempts = 101;
// From this poll on the address is sent again after every poll.
constexpr int kResendFromPoll = 51;

}  // namespace

PageCapture::PageCapture(PagePane& pane, MessageBoxes& messages, CaptureTiming timing)
    : pane_(pane), messages_(messages), timing_(std::move(timing)) {
    pane_.set_load_listener([this](const PageLoad& load) {
        if (load.failed) {
            load_failed_ = true;
            load_error_ = load.error;
        } else {
            page_loaded_ = true;
        }
    });
}

PageCapture::~PageCapture() { pane_.set_load_listener({}); }

void PageCapture::cancel() {
    if (waiting_) cancelled_ = true;
}

void PageCapture::time_out(std::string_view reason) {
    std::string text = "查询超时！"_gbk;
    if (!reason.empty()) {
        text += "\r\n";
        text += "网页无法打开（"_gbk;
        text += reason;
        text += "），请检查网络和代理设置。"_gbk;
    }
    messages_.show_message(text, "信息："_gbk, MessageIcon::information, MessageButtons::ok);
}

PageElement PageCapture::load_and_find(std::string_view address_text, std::string_view tag, std::string_view search,
                                       int kind) {
    // Kept for the resends: the caller's text may not outlive a nested call.
    const std::string address(address_text);
    waiting_ = true;
    cancelled_ = false;
    struct Done {
        bool& waiting;
        ~Done() { waiting = false; }
    } done{waiting_};

    page_loaded_ = false;
    load_failed_ = false;
    load_error_.clear();
    pane_.navigate(address);

    for (int polls = 0; !page_loaded_;) {
        if (load_failed_) {
            // Waiting out the polls would not bring an unreachable page.
            time_out(load_error_.empty() ? "?" : load_error_);
            return {};
        }
        run_pending_events();
        wait_pumping(timing_, timing_.pause_ms, cancelled_);
        if (cancelled_) return {};
        ++polls;
        if (polls >= kResendFromPoll) pane_.navigate(address);
        if (polls >= kMaxPolls) {
            time_out({});
            return {};
        }
    }

    PageElement element;
    std::vector<PageElement> unused;
    for (int attempts = 0; element.empty(); ++attempts) {
        if (attempts >= kMaxAttempts) {
            time_out({});
            return {};
        }
        document_.attach_document(pane_);
        element = find_element(document_, tag, kind, search, unused);
        wait_pumping(timing_, timing_.pause_ms, cancelled_);
        if (cancelled_) return {};
    }
    return element;
}

}  // namespace qm
