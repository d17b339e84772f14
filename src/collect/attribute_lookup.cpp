#include "collect/attribute_lookup.h"

#include "text/gbk.h"
#include "text/text_between.h"
#include "text/text_primitives.h"

namespace qm {

namespace {

constexpr std::string_view kObjectLeft = "{\"desc\":\"";

}  // namespace

std::string lookup_attribute(std::string_view source, std::string_view name) {
    return AttributeSource(source).lookup(name);
}

AttributeSource::AttributeSource(std::string_view source) : source_(source), work_(source) {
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
    // One buffer holds the three left markers: "key:, ;key: and key:.
    std::string marker;
    marker.reserve(key.size() + 2);
    marker += '"';
    marker += key;
    marker += ':';
    const std::string_view bare = std::string_view(marker).substr(1);
    // Every left marker, with or without its quotes, holds key + ":";
    // where that is nowhere, none of them can match.
    if (key.find('"') == std::string_view::npos && find_text(work_, bare, 1, true) <= 0) return {};
    for (const char lead : {'"', ';', '\0'}) {
        std::string_view left = bare;
        if (lead != '\0') {
            marker[0] = lead;
            left = marker;
        }
        // The lenient retry would drop the right marker's only byte; an empty
        // right marker ends every value before it starts, so it is not tried.
        std::string value = text_between(work_, left, "\"");
        if (value.empty()) continue;
        const std::string shorter = text_between_lenient(work_, left, ";");
        if (!shorter.empty() && shorter.size() < value.size()) value = shorter;
        return value;
    }
    return {};
}

// {"desc":"value","name":"key"} objects; the last one of the key wins.
std::string AttributeSource::object_value(std::string_view key) const {
    // Both markers must be somewhere before the walk from the end is worth it;
    // the right one holds the key.
    if (find_text(source_, kObjectLeft, 1, true) <= 0 || find_text(source_, key, 1, true) <= 0) return {};
    std::string right;
    right.reserve(key.size() + 12);
    right += "\",\"name\":\"";
    right += key;
    right += '"';
    int position = 0;
    return text_between(source_, kObjectLeft, right, 0, 0, &position, true);
}

}  // namespace qm
