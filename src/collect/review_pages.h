#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "collect/raw_review.h"
#include "collect/verification.h"
#include "market/market_rules.h"

namespace qm {

struct ItemInfo;
struct CollectSettings;
struct RunContext;

// What paging an item's review list came to.
struct ReviewListOutcome {
    int pages_answered = 0;  // pages that came back with text
    int records = 0;         // records whose review text was found
    // The most reviews a record-less page said the item has; 0 when none said.
    long long total = 0;
    // Set when the list answered, says it has reviews, and gave no record:
    // the step that failed (GBK).
    std::string failed_step;
};

// Where a list's paging starts and what it tells after each page, so a
// review store can keep a list's place and continue it later.
struct PagingHooks {
    int first_page = 1;
    // The first record of the page before `first_page`, for a list that
    // serves its last page again past its end.
    std::string remembered_first;
    // After the records of a page were handed on: `first_record` is the
    // page's first (empty when it had none), `whole` false when a stop left
    // the page early. Returning false ends the paging.
    std::function<bool(int page, const std::string& first_record, bool whole)> page_done;
    // The list's own end was reached (not a limit, a stop or a lost page).
    std::function<void()> list_ended;
    // Whether page_done may end the paging: the next page is then not asked
    // for before the page was read.
    bool may_end_after_page = false;
};

// Page through the item's review list, handing every record to `accept`.
// They end at an empty page, the list's end, the page limit (500 pages when
// there is none), ten accepted
// reviews in preview mode, a stop request, the marketplace's verification
// page, or three record-less pages in a row. The page limit counts the
// pages asked for in this call. The lists are read by the run's description
// of the marketplace; the run's step log hears every step.
ReviewListOutcome collect_tmall_reviews(const ItemInfo& item, const CollectSettings& settings, RunContext& run,
                                        const AcceptReview& accept, const PagingHooks* hooks = nullptr);
ReviewListOutcome collect_taobao_reviews(const ItemInfo& item, const CollectSettings& settings, RunContext& run,
                                         const AcceptReview& accept, const PagingHooks* hooks = nullptr);

// Review-list addresses of one page (page numbers from 1).
std::string tmall_review_address(const ItemInfo& item, int page,
                                 const ReviewListRules& rules = built_in_market_rules().tmall_reviews);
std::string taobao_review_address(const ItemInfo& item, int page, int review_type,
                                  const ReviewListRules& rules = built_in_market_rules().taobao_reviews);
// "rateType" value of a 组合框类型 index; an index outside 0..4 counts as "全部".
std::string review_type_code(int review_type,
                             const ReviewListRules& rules = built_in_market_rules().taobao_reviews);

// The caption shown before each review page (GBK).
std::string progress_text(int files_written, int page);

}  // namespace qm
