#include "collect/attribute_lookup.h"

#include "text/gbk.h"
#include "text/text_between.h"
#include "text/text_primitives.h"

namespace qm {

namespace {

constexpr std::string_view kObjectLeft = "{\"desc\":\"";

// What text_between gives once its left marker is known to end at the
// 0-based offset `start`: the text up to the right marker found from there.
std::string value_after(std::string_view text, size_t start, std::string_view right) {
    if (start >= text.size()) return {};
    const size_t end = detail::find_at_boundary(text, right, start, start, true);
    if (end == std::string_view::npos || end <= start) return {};
    return std::string(text.substr(start, end - start));
}

}  // namespace

std::string lookup_attribute(std::string_view source, std::string_view name) {
    return AttributeSource(source).lookup(name);
}

AttributeSource::AttributeSource(std::string_view source)
    : source_(source), work_(source), has_objects_(find_text(source, kObjectLeft, 1, true) > 0) {
    // "&nbsp" ends a value like ";" does; without any "&" the source stands as it is.
    if (source.find('&') != std::string_view::npos) {
        replaced_ = replace_text(source, "&nbsp", ";", false);
        work_ = replaced_;
    }
}

std::string AttributeSource::lookup(std::string_view name) const {
    static const std::string suffixes[] = {std::string(), "分类"_gbk};
    std::string key;
    for (const std::string& suffix : suffixes) {
        key.assign(name);
        key += suffix;
        std::string value = pair_value(key);
        if (value.empty()) value = object_value(key);
        // Only a ";" the replacement would find is worth a pass.
        if (value.find(';') != std::string::npos) value = replace_text(value, ";", "");
        if (!value.empty()) return value;
    }
    return {};
}

// "key:value" pairs, the value ended by a quote or, when sooner, by ";".
std::string AttributeSource::pair_value(std::string_view key) const {
    constexpr size_t npos = std::string_view::npos;
    // One buffer holds the three left markers: "key:, ;key: and key:.
    std::string marker;
    marker.reserve(key.size() + 2);
    marker += '"';
    marker += key;
    marker += ':';
    const std::string_view bare = std::string_view(marker).substr(1);
    const bool quoted = key.find('"') != std::string_view::npos;
    // Every left marker, with or without its quotes, holds key + ":";
    // where that is nowhere, none of them can match.
    const size_t bare_at = detail::find_at_boundary(work_, bare, 0, 0, true);
    if (!quoted && bare_at == npos) return {};
    // Without a quote in the key, "key: or ;key: at a boundary puts key: at
    // the boundary after it, so neither starts before the first key: does.
    const size_t lead_from = quoted || bare_at == 0 ? 0 : bare_at - 1;
    for (const char lead : {'"', ';', '\0'}) {
        std::string_view left = bare;
        size_t at = bare_at;
        if (lead != '\0') {
            marker[0] = lead;
            left = marker;
            at = detail::find_at_boundary(work_, left, lead_from, 0, true);
        }
        if (at == npos) continue;
        // The lenient retry would drop the right marker's only byte; an empty
        // right marker ends every value before it starts, so it is not tried.
        std::string value = value_after(work_, at + left.size(), "\"");
        if (value.empty()) continue;
        // The same left marker ends at ";" if sooner; failing that, without its quotes.
        std::string shorter = value_after(work_, at + left.size(), ";");
        if (shorter.empty() && left.find('"') != npos) shorter = text_between(work_, replace_text(left, "\"", ""), ";");
        if (!shorter.empty() && shorter.size() < value.size()) value = shorter;
        return value;
    }
    return {};
}

// {"desc":"value","name":"key"} objects; the last one of the key wins.
std::string AttributeSource::object_value(std::string_view key) const {
    // Both markers must be somewhere before the walk from the end is worth it;
    // the right one holds the key.
    if (!has_objects_ || find_text(source_, key, 1, true) <= 0) return {};
    std::string right;
    right.reserve(key.size() + 12);
    right += "\",\"name\":\"";
    right += key;
    right += '"';
    int position = 0;
    return text_between(source_, kObjectLeft, right, 0, 0, &position, true);
}

}  // namespace qm
