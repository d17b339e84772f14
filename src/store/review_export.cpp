/*
 * Turns the reviews a ReviewStore holds for a list of item IDs into one CSV or JSON Lines text.
 * export_reviews first walks every item's records and builds Row values in UTF-8, collecting
 * attribute columns in the order first met. It writes only after that, because the CSV header
 * needs every column before the first row. csv_field and json_string escape each value for their
 * format.
 */
#include "store/review_export.h"

#include <set>
#include <unordered_map>

#include "store/review_store.h"
#include "store/variant_attributes.h"
#include "text/batch_replace.h"
#include "text/gbk.h"

namespace qm {

namespace {

// item indexes the items vector, which holds only items with at least one record. attributes may
// name one column twice; only the first value is written.
struct Row {
    size_t item = 0;  // index into the items written
    std::string buyer, date, content;  // UTF-8
    std::vector<std::pair<size_t, std::string>> attributes;  // column, UTF-8 value
    int page = 0;
};

// ending must be lower case: only the text's letters are folded, so "A.CSV" matches ".csv".
bool ends_with_ignoring_case(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

void csv_field(std::string& out, std::string_view text) {
    // A field with no comma, quote, CR or LF goes out bare; otherwise it is quoted and each quote
    // doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void json_string(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (u < 0x20) {
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::optional<ExportFormat> export_format_of(std::string_view file_name) {
    if (ends_with_ignoring_case(file_name, ".csv")) return ExportFormat::csv;
    if (ends_with_ignoring_case(file_name, ".jsonl")) return ExportFormat::jsonl;
    return std::nullopt;
}

std::string export_reviews(ReviewStore& store, const std::vector<std::string>& item_ids, ExportFormat format,
                           ExportCounts* counts) {
    std::vector<std::pair<std::string, std::string>> items;  // ID and title, UTF-8
    std::vector<std::string> columns;                           // attribute names, UTF-8
    std::unordered_map<std::string, size_t> column_of;          // by GBK name
    std::vector<Row> rows;
    std::set<std::string> seen;
    for (const std::string& id : item_ids) {
        if (!seen.insert(id).second) continue;
        const std::optional<StoredItem> item = store.item(id);
        if (!item) continue;
        // The index is taken before the walk, while items is only appended after it, so this
        // item's rows point at the slot it will get.
        const size_t index = items.size();
        bool any = false;
        store.for_each_record(id, -1, [&](const StoredRecord& record) {
            any = true;
            Row row;
            row.item = index;
            row.buyer = gbk_to_utf8(record.buyer);
            row.date = gbk_to_utf8(record.date);
            // decode_entities runs only when an ampersand is present.
            row.content = gbk_to_utf8(record.content.find('&') == std::string::npos
                                          ? record.content
                                          : decode_entities(record.content, false));
            row.page = record.page;
            for (auto& [name, value] : variant_attributes(record.attributes)) {
                // column_of is keyed by the GBK name, so one attribute always lands in one column;
                // the first row that names it fixes its position.
                auto [at, added] = column_of.emplace(name, columns.size());
                if (added) columns.push_back(gbk_to_utf8(name));
                row.attributes.emplace_back(at->second, gbk_to_utf8(value));
            }
            rows.push_back(std::move(row));
        });
        if (any) items.emplace_back(gbk_to_utf8(id), gbk_to_utf8(item->title));
    }

    std::string out;
    out.reserve(rows.size() * 160);
    // One pointer per column, reset to null for each row, then pointed at that row's value.
    std::vector<const std::string*> values(columns.size());
    if (format == ExportFormat::csv) {
        out += "\xEF\xBB\xBF";
        out += "商品ID,标题,买家,日期,评论";
        for (const std::string& name : columns) {
            out += ',';
            csv_field(out, name);
        }
        out += ",页\r\n";
        for (const Row& row : rows) {
            csv_field(out, items[row.item].first);
            out += ',';
            csv_field(out, items[row.item].second);
            out += ',';
            csv_field(out, row.buyer);
            out += ',';
            csv_field(out, row.date);
            out += ',';
            csv_field(out, row.content);
            std::fill(values.begin(), values.end(), nullptr);
            for (const auto& [column, value] : row.attributes)
                if (!values[column]) values[column] = &value;
            for (const std::string* value : values) {
                out += ',';
                // A column the row lacks stays an empty field, so every row has as many commas as
                // the header.
                if (value) csv_field(out, *value);
            }
            out += ',';
            out += std::to_string(row.page);
            out += "\r\n";
        }
    } else {
        for (const Row& row : rows) {
            out += "{\"商品ID\":";
            json_string(out, items[row.item].first);
            out += ",\"标题\":";
            json_string(out, items[row.item].second);
            out += ",\"买家\":";
            json_string(out, row.buyer);
            out += ",\"日期\":";
            json_string(out, row.date);
            out += ",\"评论\":";
            json_string(out, row.content);
            std::fill(values.begin(), values.end(), nullptr);
            for (const auto& [column, value] : row.attributes)
                if (!values[column]) values[column] = &value;
            for (size_t c = 0; c < values.size(); ++c) {
                // In JSON a missing attribute is left out rather than written as an empty string.
                if (!values[c]) continue;
                out += ',';
                json_string(out, columns[c]);
                out += ':';
                json_string(out, *values[c]);
            }
            out += ",\"页\":";
            out += std::to_string(row.page);
            out += "}\n";
        }
    }
    if (counts) {
        counts->reviews = static_cast<int>(rows.size());
        counts->items = static_cast<int>(items.size());
    }
    return out;
}

}  // namespace qm
