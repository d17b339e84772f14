#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class ReviewStore;

enum class ExportFormat { csv, jsonl };

// The format a file name asks for: ".csv" or ".jsonl" (letter case ignored).
std::optional<ExportFormat> export_format_of(std::string_view file_name);

struct ExportCounts {
    int reviews = 0;
    int items = 0;  // items with at least one review written
};

// The stored reviews of the items, in the items' order and each item's
// first-seen order, as a table in UTF-8: CSV with a byte-order mark and
// RFC 4180 quoting (CR LF line ends), or JSON Lines. Columns: 商品ID, 标题,
// 买家, 日期, 评论 (entities decoded, no replacement rules), one per variant
// attribute name found (in the order first found), 页. An ID given twice is
// written once; one the store lacks is passed over.
std::string export_reviews(ReviewStore& store, const std::vector<std::string>& item_ids, ExportFormat format,
                           ExportCounts* counts = nullptr);

}  // namespace qm
