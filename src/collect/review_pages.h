#pragma once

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

// Page through the item's review list, handing every record to `accept`.
// They end at an empty page, the list's end, the page limit (500 pages when
// there is none), ten accepted
// reviews in preview mode, a stop request, the marketplace's verification
// page, or three record-less pages in a row. The lists are read by the run's
// description of the marketplace; the run's step log hears every step.
ReviewListOutcome collect_tmall_reviews(const ItemInfo& item, const CollectSettings& settings, RunContext& run,
                                        const AcceptReview& accept);
ReviewListOutcome collect_taobao_reviews(const ItemInfo& item, const CollectSettings& settings, RunContext& run,
                                         const AcceptReview& accept);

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
