#include "collect/review_pages.h"

#include <chrono>
#include <functional>
#include <thread>

#include "collect/collect_settings.h"
#include "collect/item_info.h"
#include "collect/run_context.h"
#include "collect/verification.h"
#include "text/gbk.h"
#include "window/pending_events.h"
#include "text/text_between.h"
#include "text/text_primitives.h"
#include "web/market_hosts.h"
#include "web/web_access.h"

namespace qm {

namespace {

// Login and verification pages carry no records; three of them in a row mean
// the list is not coming back, whatever the page limit says.
constexpr int kRecordlessPagesToGiveUp = 3;
constexpr int kPreviewReviews = 10;
// The marketplaces serve at most 100 review pages; without a page limit a
// list that neither repeats nor ends still ends here.
constexpr int kMaxPagesWithoutLimit = 500;

// The review page being fetched. Once a page shows that the paging goes on,
// the next one is requested before this one's reviews are read, so reading
// overlaps the network. Only pages the rules would ask for next are
// requested: nothing of that decision is changed by reading the page, since
// a stop request arrives only with window events and they do not run then.
class PageFetcher {
public:
    explicit PageFetcher(RunContext& run) : run_(run) {}

    // The caption, the pause and the window events, then the request.
    void start(const std::string& address, int page) {
        run_.status(progress_text(run_.files_written, page));
        pause_with_events(run_.request_interval_ms);
        run_pending_events();
        pending_ = run_.web.start_fetch(address);
        pending_page_ = page;
    }

    // The page's text; empty when the paging must end: nothing came back, or
    // the marketplace's check did.
    std::string take(const std::string& address, int page) {
        if (!pending_.active() || pending_page_ != page) start(address, page);
        bool refused = false;
        std::string text = past_verification(run_.guarded_fetch(), address,
                                             run_.web.finish_fetch(pending_, nullptr, run_.stop_check()), refused);
        if (refused) ++run_.items_stopped_by_verification;
        return text;
    }

private:
    RunContext& run_;
    PendingFetch pending_;
    int pending_page_ = 0;
};

// The tests after a page, in their fixed order. `stopped` is the stop
// request as it stood when the page came.
bool paging_done(int page, int accepted, const CollectSettings& settings, bool stopped) {
    if (settings.page_limit > 0 && page >= settings.page_limit) return true;
    if (settings.page_limit <= 0 && page >= kMaxPagesWithoutLimit) return true;
    if (stopped) return true;
    return settings.preview && accepted >= kPreviewReviews;
}

// Whether the page just taken is followed by the next one whatever its
// reviews hold; in preview mode that depends on how many are accepted.
bool next_page_is_certain(int page, const CollectSettings& settings, bool stopped) {
    return !settings.preview && !paging_done(page, 0, settings, stopped);
}

// Next record between the markers; false when there is none. A record that is
// present but empty still counts, so the position decides.
bool next_record(std::string_view page, std::string_view left, std::string_view right,
                 int& position, std::string& record) {
    const int before = position;
    record = text_between(page, left, right, 0, 0, &position);
    return position != before;
}

}  // namespace

std::string progress_text(int files_written, int page) {
    return "停止..已生成 "_gbk + std::to_string(files_written) + " 篇|正采集 "_gbk +
           std::to_string(page) + " 页"_gbk;
}

std::string review_type_code(int review_type) {
    switch (review_type) {
        case 1: return "1";
        case 2: return "0";
        case 3: return "-1";
        case 4: return "2";
        default: return {};
    }
}

std::string tmall_review_address(const ItemInfo& item, int page) {
    std::string address = "http://";
    address += kTmallRateHost;
    address += "/list_detail_rate.htm?itemId=" + item.item_id + "&spuId=&sellerId=" +
               item.seller_id + "&order=0&forShop=1&append=0&currentPage=" +
               std::to_string(page) + "&ismore=1&content=1";
    return address;
}

std::string taobao_review_address(const ItemInfo& item, int page, int review_type) {
    std::string address = "http://";
    address += kTaobaoRateHost;
    address += "/feedRateList.htm?userNumId=" + item.seller_id + "&auctionNumId=" + item.item_id +
               "&siteID=7&currentPageNum=" + std::to_string(page) + "&rateType=" +
               review_type_code(review_type) +
               "&orderType=sort_weight&showContent=1&attribute=&callback=jsonp_reviews_list";
    return address;
}

namespace {

// What tells the two marketplaces' review lists apart; the paging is shared.
struct ReviewList {
    std::function<std::string(int page)> address;
    std::string_view record_left, record_right;
    // A page holding this ends the list (Taobao's "no more comments").
    std::string_view end_mark;
    // Past its last page Tmall serves that page again: a page whose first
    // record is the previous page's first ends the list.
    bool ends_on_repeated_first = false;
    RawReview (*read)(const std::string& record);
};

RawReview read_tmall_record(const std::string& record) {
    RawReview review;
    review.content =
        replace_text(text_between(record, "\"rateContent\":\"", "\",\"rateDate\""), "\\\\r\\\\n", "\r\n");
    review.buyer = text_between(record, "\"displayUserNick\":\"", "\"");
    review.date = text_between(record, "\"rateDate\":\"", "\"");
    review.attribute_source = text_between(record, "\"auctionSku\":\"", "\"") + "\"";
    return review;
}

RawReview read_taobao_record(const std::string& record) {
    RawReview review;
    review.content = replace_text(text_between(record, "\"content\":\"", "\",\""), "<br/>\\n", "\r\n");
    review.buyer = text_between(record, "\"nick\":\"", "\"");
    review.date = text_between(record, "\"date\":\"", "\"");
    review.attribute_source = record;
    return review;
}

void collect_reviews(const ReviewList& list, const CollectSettings& settings, RunContext& run,
                     const AcceptReview& accept) {
    PageFetcher fetcher(run);
    int page = 0;
    int accepted = 0;
    int recordless_pages = 0;
    std::string remembered_first;
    for (;;) {
        ++page;
        const std::string text = fetcher.take(list.address(page), page);
        if (text.empty() || (!list.end_mark.empty() && find_text(text, list.end_mark) > 0)) return;
        const bool stopped = run.stop_requested;

        int position = 0;
        std::string record;
        const bool any_record = next_record(text, list.record_left, list.record_right, position, record);
        if (any_record && list.ends_on_repeated_first) {
            if (!remembered_first.empty() && remembered_first == record) return;
            remembered_first = record;
        }
        recordless_pages = any_record ? 0 : recordless_pages + 1;
        if (recordless_pages >= kRecordlessPagesToGiveUp) return;
        if (next_page_is_certain(page, settings, stopped)) fetcher.start(list.address(page + 1), page + 1);

        for (bool more = any_record; more;
             more = next_record(text, list.record_left, list.record_right, position, record)) {
            if (!accept(list.read(record))) continue;
            if (settings.preview && ++accepted >= kPreviewReviews) break;
            if (stopped) break;
        }
        if (paging_done(page, accepted, settings, stopped)) return;
    }
}

}  // namespace

void collect_tmall_reviews(const ItemInfo& item, const CollectSettings& settings, RunContext& run,
                           const AcceptReview& accept) {
    const ReviewList list{
        .address = [&](int page) { return tmall_review_address(item, page); },
        .record_left = "{\"aliMallSeller\"",
        .record_right = "\"userVipPic\":\"\"}",
        .end_mark = {},
        .ends_on_repeated_first = true,
        .read = read_tmall_record,
    };
    collect_reviews(list, settings, run, accept);
}

void collect_taobao_reviews(const ItemInfo& item, const CollectSettings& settings, RunContext& run,
                            const AcceptReview& accept) {
    const ReviewList list{
        .address = [&](int page) { return taobao_review_address(item, page, settings.review_type); },
        .record_left = "{\"append\":",
        .record_right = "\"validscore\":",
        .end_mark = ",\"comments\":null})",
        .ends_on_repeated_first = false,
        .read = read_taobao_record,
    };
    collect_reviews(list, settings, run, accept);
}

}  // namespace qm
