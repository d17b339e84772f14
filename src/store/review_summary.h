#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class ReviewStore;

// The numbers of the overview of stored reviews, shared by the window and
// the headless summary. Texts are GBK.
struct CountOf {
    std::string name;  // a month "2024-05", or an attribute's value
    int count = 0;
};

struct AttributeCounts {
    std::string name;             // 颜色分类, 尺码, ...
    std::vector<CountOf> top;     // the most frequent values, most first
    int other = 0;                // the reviews with any other value ("其他")
};

// The review lengths counted: at least 5, 10, 20 and 50 characters.
inline constexpr std::array<int, 4> kLengthSteps = {5, 10, 20, 50};
inline constexpr int kTopValues = 10;

struct ReviewSummary {
    int reviews = 0;
    std::vector<CountOf> months;  // in calendar order
    int undated = 0;              // dates of neither form
    std::vector<AttributeCounts> attributes;  // in the order first found
    std::array<int, 4> at_least = {};         // per kLengthSteps
};

struct ItemOverview {
    std::string item_id;
    std::string title;
    int reviews = 0;
    std::string first_date, last_date;  // as the reviews write them; empty without dates
    bool complete = false;  // a review list of it was read to the end
};

// The month of a review date in either marketplace's form ("2013-06-10
// 14:22:31", "2013年06月01日 10:21"), as "2013-06"; empty for neither.
std::string review_month(std::string_view date);

// Over the stored reviews of the items (an ID given twice counts once):
// reviews per month, each variant attribute's ten most frequent values and
// the rest, and how many reviews reach each length, counted as the
// collection counts them (entities decoded, line breaks not counted).
ReviewSummary summarize_reviews(ReviewStore& store, const std::vector<std::string>& item_ids);

// One line per stored item of the list, in the list's order.
std::vector<ItemOverview> item_overview(ReviewStore& store, const std::vector<std::string>& item_ids);

// The summary as plain text tables (UTF-8): per item and in total.
std::string summary_text(ReviewStore& store, const std::vector<std::string>& item_ids);

}  // namespace qm
