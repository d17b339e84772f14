#include "harvest/page_capture.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "harvest/page_pane.h"
#include "text/gbk.h"
#include "window/message_box.h"
#include "window/pending_events.h"

namespace qm {

namespace {

// Polls for the finished document, and searches for the element, at most this often.
constexpr long long kMaxPolls = 101;
constexpr long long kMaxAttempts = 101;
// From this poll on the address is sent again after every poll.
constexpr long long kResendFromPoll = 51;
// How long searches may go unanswered in a row before the page counts as
// hung: a busy moment (a heavy page on a loaded machine) passes well within
// it, a script that never ends does not.
constexpr long long kUnansweredLimitMs = 5000;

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
    pane_.set_notice_listener([this](std::string_view notice) {
        if (on_notice) on_notice(notice);
    });
}

PageCapture::~PageCapture() {
    pane_.set_load_listener({});
    pane_.set_notice_listener({});
}

void PageCapture::cancel() {
    if (waiting_) cancel_now_ = true;
}

void PageCapture::cancel_within(int grace_ms) {
    if (!waiting_) return;
    const long long at = capture_now_ms(timing_) + grace_ms;
    if (give_up_at_ < 0 || at < give_up_at_) give_up_at_ = at;
}

void PageCapture::pause(int ms, const bool& done) {
    // The stop's grace is checked after every step of the pause.
    CaptureTiming timing = timing_;
    timing.sleep = [&](int step) {
        if (timing_.sleep)
            timing_.sleep(step);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
        if (give_up_at_ >= 0 && capture_now_ms(timing_) >= give_up_at_) cancel_now_ = true;
    };
    // Ends early on a stop or when `done` is set by the events of a step.
    wait_pumping_until(timing, ms, [&] { return cancel_now_ || done; });
}

PageElement PageCapture::fail(CaptureEnd end, std::string reason) {
    end_ = end;
    failure_ = std::move(reason);
    if (!report_failures || end == CaptureEnd::cancelled || end == CaptureEnd::check) return {};
    std::string text = "查询超时！"_gbk;
    if (end == CaptureEnd::load_failed || end == CaptureEnd::unresponsive) {
        text += "\r\n";
        text += failure_;
        text += end == CaptureEnd::load_failed ? "，请检查网络和代理设置。"_gbk : "。"_gbk;
    }
    messages_.show_message(text, "信息："_gbk, MessageIcon::information, MessageButtons::ok);
    return {};
}

PageElement PageCapture::load_and_find(std::string_view tag, std::string_view search, int kind) {
    waiting_ = true;
    cancel_now_ = false;
    give_up_at_ = -1;
    end_ = CaptureEnd::found;
    failure_.clear();
    struct Done {
        bool& waiting;
        ~Done() { waiting = false; }
    } done{waiting_};

    const auto load_failure = [this] {
        return "网页无法打开（"_gbk + (load_error_.empty() ? std::string("?") : load_error_) + "）"_gbk;
    };

    page_loaded_ = false;
    load_failed_ = false;
    load_error_.clear();
    pane_.navigate(current_address);

    // The limits and the resends keep the rules' units (polls and searches
    // 500 ms apart); only how soon a finished page is noticed changed.
    const long long unit = std::max(timing_.pause_ms, 1);
    const long long sent_at = capture_now_ms(timing_);
    long long next_resend = sent_at + kResendFromPoll * unit;
    while (!page_loaded_) {
        // Waiting out the polls would not bring an unreachable page.
        if (load_failed_) return fail(CaptureEnd::load_failed, load_failure());
        run_pending_events();
        pause(timing_.poll_ms, page_loaded_);
        // A page that came during the stop's grace is still read.
        if (cancel_now_ && !page_loaded_) return fail(CaptureEnd::cancelled, {});
        if (page_loaded_) break;
        const long long now = capture_now_ms(timing_);
        if (now >= next_resend) {
            pane_.navigate(current_address);
            next_resend += unit;
        }
        if (now - sent_at >= kMaxPolls * unit) return fail(CaptureEnd::not_loaded, "网页在 50 秒内没有载入完成"_gbk);
    }

    PageElement element;
    std::vector<PageElement> unused;
    const long long finished_at = capture_now_ms(timing_);
    long long unanswered_since = -1;  // on the timing's clock
    long long next_check = finished_at;
    // The found element's size, and since when it has had it.
    std::string size;
    long long same_size_since = -1;
    for (;;) {
        // A page whose process ended after it finished is gone for good.
        if (load_failed_) return fail(CaptureEnd::load_failed, load_failure());
        document_.attach_document(pane_);
        element = find_element(document_, tag, kind, search, unused);
        const long long now = capture_now_ms(timing_);
        const std::shared_ptr<BrowserDocument>& shown = document_.document();
        if (!element.empty()) {
            // Complete once it has stopped growing for a moment: a list that a
            // script fills in late is read whole.
            if (timing_.settle_ms <= 0) return element;
            std::string now_size = element.property("childElementCount");
            if (same_size_since >= 0 && now_size == size) {
                if (now - same_size_since >= timing_.settle_ms) return element;
            } else {
                size = std::move(now_size);
                same_size_since = now;
            }
        } else if (shown) {
            same_size_since = -1;
            if (!shown->answering()) {
                // A script that never ends holds the page's process: no later
                // search would be answered, and the next page needs a process
                // that works.
                if (unanswered_since < 0) unanswered_since = now;
                // At the search's own limit a page that is not answering is hung too.
                if (now - unanswered_since >= kUnansweredLimitMs || now - finished_at >= kMaxAttempts * unit) {
                    pane_.end_page_process();
                    return fail(CaptureEnd::unresponsive, "网页没有响应（网页的脚本一直在运行）"_gbk);
                }
            } else {
                unanswered_since = -1;
                // Asked at the first miss and then once a unit, not at every poll.
                if (now >= next_check) {
                    next_check = now + unit;
                    if (is_check && is_check(shown->page_summary()))
                        return fail(CaptureEnd::check, "淘宝要求安全验证"_gbk);
                }
            }
        }
        if (now - finished_at >= kMaxAttempts * unit) {
            // A list that never stops growing is read as it stands at the limit.
            if (!element.empty()) return element;
            return fail(CaptureEnd::not_found, "网页中没有找到要读取的内容"_gbk);
        }
        const bool never = false;
        pause(timing_.poll_ms, never);
        // A found element is the page in hand, even when a stop came meanwhile.
        if (cancel_now_) {
            if (!element.empty()) return element;
            return fail(CaptureEnd::cancelled, {});
        }
    }
}

}  // namespace qm
