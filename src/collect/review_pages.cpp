#include "collect/review_pages.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "collect/collect_settings.h"
#include "collect/item_info.h"
#include "collect/run_context.h"
#include "collect/step_log.h"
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
    explicit PageFetcher(RunContext& run) : run_(run), check_(run.rules().verification) {}

    // The caption, the pause and the window events, then the request.
    void start(const std::string& address, int page) {
        run_.status(progress_text(run_.files_written, page));
        pause_with_events(run_.request_interval_ms);
        run_pending_events();
        started_ = std::chrono::steady_clock::now();
        pending_ = run_.web.start_fetch(address);
        pending_page_ = page;
    }

    // The page's text; empty when the paging must end: nothing came back, or
    // the marketplace's check did (then `refused` is set).
    std::string take(const std::string& address, int page, StepLog& steps, bool& refused) {
        if (!pending_.active() || pending_page_ != page) start(address, page);
        std::string headers;
        std::string answer = run_.web.finish_fetch(pending_, steps.printing() ? &headers : nullptr, run_.stop_check());
        if (steps.printing())
            steps.request("评论页第 "_gbk + std::to_string(page) + " 页"_gbk, address, headers, answer,
                          std::chrono::steady_clock::now() - started_);
        GuardedFetch guarded = run_.guarded_fetch();
        guarded.is_check = [this](std::string_view page) { return check_.matches(page); };
        std::string text = past_verification(guarded, address, std::move(answer), refused);
        if (refused) ++run_.items_stopped_by_verification;
        return text;
    }

private:
    RunContext& run_;
    const VerificationCheck check_;  // the check page's markers, planned for every page
    PendingFetch pending_;
    int pending_page_ = 0;
    std::chrono::steady_clock::time_point started_;
};

// The tests after a page, in their fixed order. `stopped` is the stop
// request as it stood when the page came.
// `page` counts the pages asked for in this call, from 1.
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

// A list's record markers, each planned once for every record of its pages.
struct RecordMarkers {
    explicit RecordMarkers(const ReviewListRules& rules)
        : record_left(rules.record_left), record_right(rules.record_right),
          content_left(rules.content_left), content_right(rules.content_right),
          buyer_left(rules.buyer_left), buyer_right(rules.buyer_right),
          date_left(rules.date_left), date_right(rules.date_right),
          review_id_left(rules.review_id_left), review_id_right(rules.review_id_right),
          attribute_left(rules.attribute_left), attribute_right(rules.attribute_right), line_break(rules.line_break) {}

    FoldedMarker record_left, record_right, content_left, content_right, buyer_left, buyer_right, date_left,
        date_right, review_id_left, review_id_right, attribute_left, attribute_right;
    ExactMarker line_break;
};

// Next record between the markers; false when there is none. A record that is
// present but empty still counts, so the position decides. `record` keeps
// its buffer from record to record.
bool next_record(std::string_view page, const RecordMarkers& markers, int& position, std::string& record) {
    const int before = position;
    record.assign(text_between_view(page, markers.record_left, markers.record_right, position));
    return position != before;
}

}  // namespace

std::string progress_text(int files_written, int page) {
    return "停止..已生成 "_gbk + std::to_string(files_written) + " 篇|正采集 "_gbk +
           std::to_string(page) + " 页"_gbk;
}

std::string review_type_code(int review_type, const ReviewListRules& rules) {
    if (review_type < 1 || review_type > 4) return rules.type_codes[0];
    return rules.type_codes[static_cast<size_t>(review_type)];
}

std::string tmall_review_address(const ItemInfo& item, int page, const ReviewListRules& rules) {
    const std::string number = std::to_string(page);
    return fill_address(rules.address, {{placeholder_item_id(), item.item_id},
                                        {placeholder_seller_id(), item.seller_id},
                                        {placeholder_page(), number}});
}

std::string taobao_review_address(const ItemInfo& item, int page, int review_type, const ReviewListRules& rules) {
    const std::string number = std::to_string(page);
    const std::string code = review_type_code(review_type, rules);
    return fill_address(rules.address, {{placeholder_item_id(), item.item_id},
                                        {placeholder_seller_id(), item.seller_id},
                                        {placeholder_page(), number},
                                        {placeholder_review_type(), code}});
}

namespace {

// What tells the two marketplaces' review lists apart; the paging is shared.
struct ReviewList {
    std::function<std::string(int page)> address;
    const ReviewListRules& rules;
    std::string_view name;  // for the steps: "天猫评论页" or "淘宝评论页" (GBK)
};

// One record's fields into `review`, whose buffers every record of the list
// reuses; `content_found` tells a record without its review text from one
// whose text is empty. Without attribute markers the record itself becomes
// the attribute source: it is swapped there, not copied.
void read_record(const ReviewListRules& rules, const RecordMarkers& markers, std::string& record,
                 RawReview& review, bool& content_found) {
    int position = 0;
    const std::string_view content = text_between_view(record, markers.content_left, markers.content_right, position);
    review.content.clear();
    markers.line_break.append_replaced(review.content, content, "\r\n");
    content_found = position != 0;
    review.content_found = content_found;
    position = 0;
    review.buyer.assign(text_between_view(record, markers.buyer_left, markers.buyer_right, position));
    position = 0;
    review.date.assign(text_between_view(record, markers.date_left, markers.date_right, position));
    review.review_id.clear();
    if (!rules.review_id_left.empty()) {
        position = 0;
        review.review_id.assign(text_between_view(record, markers.review_id_left, markers.review_id_right, position));
    }
    // Without attribute markers the whole record is where attributes are looked
    // up; the buffers trade places, so the next record fills the last one's.
    if (rules.attribute_left.empty()) {
        review.attribute_source.swap(record);
    } else {
        position = 0;
        review.attribute_source.assign(
            text_between_view(record, markers.attribute_left, markers.attribute_right, position));
        review.attribute_source += '"';
    }
}

// The number a page gives between the total markers; 0 when none.
long long list_total(std::string_view page, const ReviewListRules& rules) {
    const std::string text = text_between(page, rules.total_left, rules.total_right);
    long long total = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || total > 1'000'000'000) break;
        total = total * 10 + (c - '0');
    }
    return total;
}

// What each marker of a record finds, for the diagnosis; a right marker is
// looked for after its left one.
void log_record_markers(StepLog& steps, const ReviewListRules& rules, std::string_view record) {
    const auto after = [](int at, std::string_view left) {
        return at > 0 ? at + static_cast<int>(left.size()) : 1;
    };
    steps.say("  第一条记录中："_gbk);
    const int content_at = steps.marker("  评论左"_gbk, rules.content_left, record);
    steps.marker("  评论右"_gbk, rules.content_right, record, after(content_at, rules.content_left));
    steps.marker("  买家左"_gbk, rules.buyer_left, record);
    steps.marker("  日期左"_gbk, rules.date_left, record);
    if (!rules.attribute_left.empty()) steps.marker("  规格左"_gbk, rules.attribute_left, record);
}

std::string page_words(int page) { return "第 "_gbk + std::to_string(page) + " 页"_gbk; }

ReviewListOutcome collect_reviews(const ReviewList& list, const CollectSettings& settings, RunContext& run,
                                  const AcceptReview& accept, const PagingHooks* hooks) {
    const ReviewListRules& rules = list.rules;
    const RecordMarkers markers(rules);
    const ExactMarker end_mark(rules.end_mark);  // looked for in every page
    StepLog quiet;
    StepLog& steps = run.steps ? *run.steps : quiet;
    ReviewListOutcome outcome;
    PageFetcher fetcher(run);
    const int first_page = hooks ? std::max(1, hooks->first_page) : 1;
    const bool may_end_after_page = hooks && hooks->may_end_after_page;
    int page = first_page - 1;
    int accepted = 0;
    int recordless_pages = 0;
    std::string remembered_first = hooks ? hooks->remembered_first : std::string();
    const auto list_ended = [hooks] {
        if (hooks && hooks->list_ended) hooks->list_ended();
    };
    std::string recordless;  // the last page that gave no record, for the failed step
    RawReview review;  // each record in turn

    // The paging is over: say why, and whether the list failed.
    const auto end = [&](const std::string& why) {
        steps.say("翻页结束："_gbk + why);
        if (outcome.records > 0 || outcome.total <= 0 || outcome.pages_answered == 0) return outcome;
        // The list says the item has reviews, yet none could be read.
        const std::string name(list.name);
        const int record_at = find_text(recordless, rules.record_left, 1, true);
        if (record_at < 1)
            steps.fail(name + "不再含有记录标记 "_gbk + rules.record_left, rules.record_left, recordless, 0);
        else if (find_text(recordless, rules.record_right, record_at, true) < 1)
            steps.fail(name + "不再含有记录结束标记 "_gbk + rules.record_right, rules.record_right, recordless,
                       static_cast<size_t>(record_at - 1));
        else
            steps.fail(name + "的记录中不再含有评论标记 "_gbk + rules.content_left, rules.content_left, recordless,
                       static_cast<size_t>(record_at - 1));
        outcome.failed_step = steps.failed_step();
        return outcome;
    };
    // A page that gave no review text: what it says the item has.
    const auto note_recordless = [&](const std::string& text) {
        const long long total = list_total(text, rules);
        outcome.total = std::max(outcome.total, total);
        if (total > 0 || recordless.empty()) recordless = text;
        if (steps.printing()) {
            steps.marker("总数左"_gbk, rules.total_left, text);
            steps.say("  列表所说的评论总数："_gbk + std::to_string(total));
        }
    };

    for (;;) {
        ++page;
        const int asked = page - first_page + 1;
        bool refused = false;
        const std::string text = fetcher.take(list.address(page), page, steps, refused);
        if (refused) return end(page_words(page) + "是淘宝的安全验证或登录页，未能通过"_gbk);
        if (text.empty()) return end(page_words(page) + "没有内容"_gbk);
        ++outcome.pages_answered;
        if (!rules.end_mark.empty() && end_mark.find(text) > 0) {
            steps.marker("结束标记"_gbk, rules.end_mark, text);
            if (outcome.records == 0) note_recordless(text);
            list_ended();
            return end(page_words(page) + "含有结束标记"_gbk);
        }
        const bool stopped = run.stop_requested;

        int position = 0;
        std::string record;
        const bool any_record = next_record(text, markers, position, record);
        const std::string first_record = any_record ? record : std::string();
        if (steps.printing()) {
            const int record_at = steps.marker("记录左"_gbk, rules.record_left, text);
            steps.marker("记录右"_gbk, rules.record_right, text,
                         record_at > 0 ? record_at + static_cast<int>(rules.record_left.size()) : 1);
            if (!rules.end_mark.empty()) steps.marker("结束标记"_gbk, rules.end_mark, text);
            if (any_record) log_record_markers(steps, rules, record);
        }
        if (any_record && rules.ends_on_repeated_first) {
            if (!remembered_first.empty() && remembered_first == record) {
                list_ended();
                return end(page_words(page) + "的第一条记录与上一页的相同"_gbk);
            }
            remembered_first = record;
        }
        recordless_pages = any_record ? 0 : recordless_pages + 1;
        if (recordless_pages >= kRecordlessPagesToGiveUp)
            return end("连续 "_gbk + std::to_string(recordless_pages) + " 页没有记录"_gbk);
        if (!may_end_after_page && next_page_is_certain(asked, settings, stopped)) fetcher.start(list.address(page + 1), page + 1);

        int records = 0;
        int with_content = 0;
        bool whole = true;
        for (bool more = any_record; more;
             more = next_record(text, markers, position, record)) {
            ++records;
            bool content_found = false;
            read_record(rules, markers, record, review, content_found);
            if (content_found) ++with_content;
            if (!accept(review)) continue;
            if ((settings.preview && ++accepted >= kPreviewReviews) || stopped) {
                whole = !next_record(text, markers, position, record);
                break;
            }
        }
        outcome.records += with_content;
        if (with_content == 0 && outcome.records == 0) note_recordless(text);
        if (steps.printing())
            steps.say("  "_gbk + page_words(page) + "读到记录 "_gbk + std::to_string(records) + " 条，其中有评论的 "_gbk +
                      std::to_string(with_content) + " 条"_gbk);
        if (hooks && hooks->page_done && !hooks->page_done(page, first_record, whole))
            return end("评论库里已有这一页的全部评论"_gbk);
        if (settings.page_limit > 0 && asked >= settings.page_limit) return end("到达采集页数 "_gbk + std::to_string(settings.page_limit));
        if (settings.page_limit <= 0 && asked >= kMaxPagesWithoutLimit)
            return end("没有设采集页数时最多 "_gbk + std::to_string(kMaxPagesWithoutLimit) + " 页"_gbk);
        if (stopped) return end("已停止"_gbk);
        if (settings.preview && accepted >= kPreviewReviews) return end("预览已够 10 条评论"_gbk);
    }
}

}  // namespace

ReviewListOutcome collect_tmall_reviews(const ItemInfo& item, const CollectSettings& settings, RunContext& run,
                                        const AcceptReview& accept, const PagingHooks* hooks) {
    const ReviewListRules& rules = run.rules().tmall_reviews;
    const ReviewList list{
        .address = [&](int page) { return tmall_review_address(item, page, rules); },
        .rules = rules,
        .name = "天猫评论页"_gbk,
    };
    return collect_reviews(list, settings, run, accept, hooks);
}

ReviewListOutcome collect_taobao_reviews(const ItemInfo& item, const CollectSettings& settings, RunContext& run,
                                         const AcceptReview& accept, const PagingHooks* hooks) {
    const ReviewListRules& rules = run.rules().taobao_reviews;
    const ReviewList list{
        .address = [&](int page) { return taobao_review_address(item, page, settings.review_type, rules); },
        .rules = rules,
        .name = "淘宝评论页"_gbk,
    };
    return collect_reviews(list, settings, run, accept, hooks);
}

}  // namespace qm
