/*
 * Builds the overview of stored reviews: per item, its title, whether a list was read to the end,
 * its date range, and counts of months, variant attribute values and review lengths, then the same
 * counts over all items. Records are read one at a time through `for_each_record`, so no item's
 * records are held in memory together. `summary_text` calls `item_overview` first and then
 * `summarize_reviews`, once per item and once over only the IDs it returned, so items the store
 * lacks appear in neither. Stored texts are GBK and are converted to UTF-8 only when printed.
 */
#include "store/review_summary.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "store/review_store.h"
#include "store/variant_attributes.h"
#include "text/batch_replace.h"
#include "text/char_count.h"
#include "text/gbk.h"

namespace qm {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Digits at `at`, at most `most`; their number, 0 when none.
int read_number(std::string_view text, size_t& at, size_t most, int& value) {
    size_t n = 0;
    value = 0;
    while (at < text.size() && n < most && digit(text[at])) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++n;
    }
    return static_cast<int>(n);
}

// The ASCII mark is tried first, then the GBK one; `at` moves past whichever matched and is left
// unchanged when neither did.
bool read_mark(std::string_view text, size_t& at, std::string_view ascii, const std::string& gbk) {
    if (text.substr(at).starts_with(ascii)) {
        at += ascii.size();
        return true;
    }
    if (text.substr(at).starts_with(gbk)) {
        at += gbk.size();
        return true;
    }
    return false;
}

// "2013-06-01" from either form; empty for neither.
std::string review_day(std::string_view date) {
    // Example: "2013年06月01日 10:21" gives year 2013, month 06 and day 01, so "2013-06-01"; whatever
    // follows the day is ignored.
    size_t at = 0;
    while (at < date.size() && date[at] == ' ') ++at;
    int year = 0, month = 0, day = 0;
    if (read_number(date, at, 4, year) != 4 || !read_mark(date, at, "-", "年"_gbk)) return {};
    if (read_number(date, at, 2, month) == 0 || month < 1 || month > 12 || !read_mark(date, at, "-", "月"_gbk))
        return {};
    // A missing day becomes 0, so "2013-06-" still yields "2013-06-00" and therefore a month; the
    // day is not range-checked.
    if (read_number(date, at, 2, day) == 0) day = 0;
    // The year has exactly four digits and month and day at most two, so the result fits in 11
    // bytes.
    char out[24];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
    return out;
}

// Columns are counted as UTF-8: an ASCII byte is one column, a lead byte of 0xE0 or more is two,
// and other bytes add nothing. Example: "无日期" is 9 bytes with 3 lead bytes, so 6 columns, and
// padding to 7 adds one space; longer text is never cut.
std::string pad(std::string text, size_t width) {
    // Width in columns: a CJK character takes two, as a terminal shows it.
    size_t columns = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) ++columns;
        else if (c >= 0xE0) columns += 2;  // the lead byte of a three-byte character
    }
    if (columns < width) text.append(width - columns, ' ');
    return text;
}

// Months and fixed labels are already UTF-8; only attribute names and values come from GBK and are
// converted.
void print_summary(std::string& out, const ReviewSummary& s) {
    out += "  评论数：" + std::to_string(s.reviews) + "\n";
    out += "  每月评论数：\n";
    for (const CountOf& m : s.months) out += "    " + m.name + "  " + std::to_string(m.count) + "\n";
    if (s.undated > 0) out += "    " + pad("无日期", 7) + "  " + std::to_string(s.undated) + "\n";
    for (const AttributeCounts& a : s.attributes) {
        out += "  " + gbk_to_utf8(a.name) + "：\n";
        for (const CountOf& v : a.top) out += "    " + pad(gbk_to_utf8(v.name), 16) + "  " + std::to_string(v.count) + "\n";
        if (a.other > 0) out += "    " + pad("其他", 16) + "  " + std::to_string(a.other) + "\n";
    }
    out += "  字数：";
    for (size_t i = 0; i < kLengthSteps.size(); ++i)
        out += (i ? "  " : "") + std::string("≥") + std::to_string(kLengthSteps[i]) + " 字 " +
               std::to_string(s.at_least[i]);
    out += "\n";
}

}  // namespace

// "2013-06-01" keeps its first 7 bytes, "2013-06".
std::string review_month(std::string_view date) {
    const std::string day = review_day(date);
    return day.empty() ? day : day.substr(0, 7);
}

ReviewSummary summarize_reviews(ReviewStore& store, const std::vector<std::string>& item_ids) {
    ReviewSummary summary;
    // The ordered map's keys are zero-padded "YYYY-MM", so string order is calendar order.
    std::map<std::string, int> months;
    struct Values {
        std::string name;
        std::vector<CountOf> counts;
        std::unordered_map<std::string, size_t> index;
    };
    // Each attribute's values keep the order they were first found, with `index` mapping a value
    // to its position; `attribute_index` does the same for attribute names.
    std::vector<Values> attributes;
    std::unordered_map<std::string, size_t> attribute_index;
    std::set<std::string> seen;
    for (const std::string& id : item_ids) {
        if (!seen.insert(id).second) continue;
        store.for_each_record(id, -1, [&](const StoredRecord& record) {
            ++summary.reviews;
            const std::string month = review_month(record.date);
            if (month.empty()) ++summary.undated;
            else ++months[month];
            // Entities are decoded only when the content has an "&", which spares a copy
            // otherwise; unknown entities are kept.
            const std::string content = record.content.find('&') == std::string::npos
                                            ? record.content
                                            : decode_entities(record.content, false);
            const int length = char_count(content);
            // Every step a review reaches is counted, so the counts are cumulative: a 12-character
            // review counts toward both 5 and 10.
            for (size_t i = 0; i < kLengthSteps.size(); ++i)
                if (length >= kLengthSteps[i]) ++summary.at_least[i];
            // A review without attributes adds to no attribute, so an attribute's top and other
            // together count only the reviews that carry it.
            for (auto& [name, value] : variant_attributes(record.attributes)) {
                auto [at, added] = attribute_index.emplace(name, attributes.size());
                if (added) attributes.push_back(Values{name, {}, {}});
                Values& values = attributes[at->second];
                auto [v, new_value] = values.index.emplace(value, values.counts.size());
                if (new_value) values.counts.push_back(CountOf{value, 0});
                ++values.counts[v->second].count;
            }
        });
    }
    for (const auto& [month, count] : months) summary.months.push_back(CountOf{month, count});
    for (Values& values : attributes) {
        // Most frequent first; equal counts keep the order first found.
        std::stable_sort(values.counts.begin(), values.counts.end(),
                         [](const CountOf& a, const CountOf& b) { return a.count > b.count; });
        AttributeCounts counts;
        counts.name = values.name;
        // Example: with 13 values, the 10 most frequent become rows and the counts of the other 3
        // are summed into `other`.
        for (size_t i = 0; i < values.counts.size(); ++i) {
            if (i < static_cast<size_t>(kTopValues)) counts.top.push_back(values.counts[i]);
            else counts.other += values.counts[i].count;
        }
        summary.attributes.push_back(std::move(counts));
    }
    return summary;
}

// IDs the store has no item for are skipped. The first and last dates are normalised "YYYY-MM-DD"
// strings, which compare as dates, and undated records count toward `reviews` only.
std::vector<ItemOverview> item_overview(ReviewStore& store, const std::vector<std::string>& item_ids) {
    std::vector<ItemOverview> items;
    std::set<std::string> seen;
    for (const std::string& id : item_ids) {
        if (!seen.insert(id).second) continue;
        const auto stored = store.item(id);
        if (!stored) continue;
        ItemOverview item;
        item.item_id = id;
        item.title = stored->title;
        item.complete = store.any_list_complete(id);
        std::string first, last;
        store.for_each_record(id, -1, [&](const StoredRecord& record) {
            ++item.reviews;
            const std::string day = review_day(record.date);
            if (day.empty()) return;
            if (first.empty() || day < first) first = day;
            if (last.empty() || day > last) last = day;
        });
        item.first_date = first;
        item.last_date = last;
        items.push_back(std::move(item));
    }
    return items;
}

std::string summary_text(ReviewStore& store, const std::vector<std::string>& item_ids) {
    std::string out;
    const std::vector<ItemOverview> items = item_overview(store, item_ids);
    std::vector<std::string> ids;
    for (const ItemOverview& item : items) {
        ids.push_back(item.item_id);
        out += "商品 " + gbk_to_utf8(item.item_id) + "  " + gbk_to_utf8(item.title) + "\n";
        // The range is shown only when some record had a date; `last_date` is then set as well.
        out += "  " + std::string(item.complete ? "已采完" : "未采完") +
               (item.first_date.empty() ? "" : "  " + item.first_date + " 至 " + item.last_date) + "\n";
        print_summary(out, summarize_reviews(store, {item.item_id}));
        out += "\n";
    }
    out += "合计 " + std::to_string(items.size()) + " 个商品\n";
    print_summary(out, summarize_reviews(store, ids));
    return out;
}

}  // namespace qm
