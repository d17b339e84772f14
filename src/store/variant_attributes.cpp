/*
 * Splits the attribute text of a review into name and value pairs. If the text holds any
 * `{"desc":"` objects, only those objects are read. Otherwise the SKU text is taken from the "sku"
 * field, or the text itself is used without its closing quote; "&nbsp" separators become ";", and
 * the pieces are then split at their first colon.
 */
#include "store/variant_attributes.h"

#include "text/text_between.h"
#include "text/text_primitives.h"

namespace qm {

namespace {

// Only spaces and tabs are removed, from both ends.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> variant_attributes(std::string_view source) {
    std::vector<std::pair<std::string, std::string>> pairs;
    constexpr std::string_view object_start = "{\"desc\":\"";
    if (source.find(object_start) != std::string_view::npos) {
        // The search for the next object starts one byte past the start of the last one, and an
        // object missing either part is skipped. The 10 is the length of `","name":"`. Example:
        // {"desc":"黑色","name":"颜色分类"} gives ("颜色分类", "黑色").
        for (size_t at = source.find(object_start); at != std::string_view::npos;
             at = source.find(object_start, at + 1)) {
            const std::string_view rest = source.substr(at + object_start.size());
            const size_t desc_end = rest.find("\",\"name\":\"");
            if (desc_end == std::string_view::npos) continue;
            const std::string_view after = rest.substr(desc_end + 10);
            const size_t name_end = after.find('"');
            if (name_end == std::string_view::npos) continue;
            const std::string_view name = trimmed(after.substr(0, name_end));
            const std::string_view value = trimmed(rest.substr(0, desc_end));
            if (!name.empty() && !value.empty()) pairs.emplace_back(name, value);
        }
        return pairs;
    }

    std::string sku;
    if (source.find("\"sku\":\"") != std::string_view::npos) {
        sku = text_between(source, "\"sku\":\"", "\"");
    } else if (!source.empty() && source.front() == '{') {
        return pairs;  // a whole record without a SKU
    } else {
        std::string_view text = source;
        if (!text.empty() && text.back() == '"') text.remove_suffix(1);
        sku = text;
    }
    // Both forms become one ";", so an "&nbsp;" separator does not leave an empty piece; empty
    // pieces would be skipped anyway because they have no colon.
    sku = replace_text(sku, "&nbsp;", ";");
    sku = replace_text(sku, "&nbsp", ";");
    std::string_view rest = sku;
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        const std::string_view pair = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The value is everything after the first colon, so it may itself contain colons; a piece
        // without a colon is dropped.
        const size_t colon = pair.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trimmed(pair.substr(0, colon));
        const std::string_view value = trimmed(pair.substr(colon + 1));
        if (!name.empty() && !value.empty()) pairs.emplace_back(name, value);
    }
    return pairs;
}

}  // namespace qm
