#include "text/batch_replace.h"

#include <algorithm>
#include <array>
#include <vector>

#include "text/regex_object.h"
#include "text/text_primitives.h"

namespace qm {

namespace {

// The named entities of review pages and their GBK characters, in the order
// they are applied. &amp; comes last so that "&amp;lt;" stays "&lt;".
constexpr std::string_view entity_names =
    "&ndash;|&mdash;|&ldquo;|&rdquo;|&nbsp;|&lt;|&gt;|&quot;|&times;|&divide;|"
    "&middot;|&hellip;|&lsquo;|&rsquo;|&permil;|&prime;|&Prime;|&larr;|&uarr;|&rarr;|"
    "&darr;|&radic;|&prop;|&infin;|&ang;|&and;|&or;|&cap;|&cup;|&int;|"
    "&there4;|&sim;|&asymp;|&ne;|&equiv;|&le;|&ge;|&oplus;|&perp;|&amp;";
constexpr std::string_view entity_characters =
    "\xA8\x43|\xA1\xAA|\xA1\xB0|\xA1\xB1| |<|>|\"|\xA1\xC1|\xA1\xC2|"
    "\xA1\xA4|\xA1\xAD|\xA1\xAE|\xA1\xAF|\xA1\xEB|\xA1\xE4|\xA1\xE5|\xA1\xFB|\xA1\xFC|\xA1\xFA|"
    "\xA1\xFD|\xA1\xCC|\xA1\xD8|\xA1\xDE|\xA1\xCF|\xA1\xC4|\xA1\xC5|\xA1\xC9|\xA1\xC8|\xA1\xD2|"
    "\xA1\xE0|\xA1\xAB|\xA1\xD6|\xA1\xD9|\xA1\xD4|\xA1\xDC|\xA1\xDD|\xA8\x92|\xA1\xCD|&";

constexpr std::string_view leftover_entity_pattern = "&[a-z]+;|&#\\d+;";

}  // namespace

std::string batch_replace(std::string_view text, std::string_view find_list,
                          std::string_view replacement_list, bool case_sensitive,
                          std::string_view list_separator) {
    const std::string_view separator = list_separator.empty() ? std::string_view("|") : list_separator;
    const std::vector<std::string> finds = split_text(find_list, separator);
    const std::vector<std::string> replacements = split_text(replacement_list, separator);
    std::string out(text);
    for (size_t i = 0; i < finds.size(); ++i) {
        const std::string_view with = i < replacements.size() ? std::string_view(replacements[i]) : std::string_view();
        out = replace_text(out, finds[i], with, case_sensitive);
    }
    return out;
}

namespace {

// The entity table split once: names and their characters side by side, and
// for each byte after the "&" the names that start with it.
struct EntityTable {
    std::vector<std::string> names = split_text(entity_names, "|");
    std::vector<std::string> characters = split_text(entity_characters, "|");
    std::array<std::vector<unsigned char>, 256> by_second{};
    EntityTable() {
        for (size_t i = 0; i < names.size(); ++i) {
            by_second[static_cast<unsigned char>(names[i][1])].push_back(static_cast<unsigned char>(i));
        }
    }
};

const EntityTable& entity_table() {
    static const EntityTable table;
    return table;
}

// The known entity starting at `at` (its "&"), or null.
const EntityTable* find_entity(std::string_view text, size_t at, size_t& index) {
    const EntityTable& table = entity_table();
    if (at + 1 >= text.size()) return nullptr;
    const auto& candidates = table.by_second[static_cast<unsigned char>(text[at + 1])];
    // A name holds its only ";" at its end, so the text up to its first ";"
    // is a name exactly when the text starts with that name. The names are
    // short: compared here a byte at a time, not by a call.
    const size_t left = text.size() - at;
    for (const unsigned char i : candidates) {
        const std::string& name = table.names[i];
        if (name.size() > left) continue;
        size_t k = 2;  // "&" and the byte after it already agree
        while (k < name.size() && text[at + k] == name[k]) ++k;
        if (k == name.size()) {
            index = i;
            return &table;
        }
    }
    return nullptr;
}

}  // namespace

std::string decode_entities(std::string_view text, bool strip_unknown, RegexObject* leftover) {
    // One walk over the "&"s gives what the rules applied one after another
    // give: names are "&", letters and ";", so no two matches overlap; no
    // replacement holds an "&" + letter (but the last rule's), so none makes
    // a new match; and each replaces a whole character by whole characters,
    // so every byte after it keeps its place at a character boundary or not.
    std::string out;
    size_t copied = 0;
    for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        size_t index = 0;
        const EntityTable* table = find_entity(text, at, index);
        if (!table || !detail::is_boundary(text, at)) continue;
        if (copied == 0) out.reserve(text.size());
        out.append(text, copied, at - copied);
        out += table->characters[index];
        copied = at + table->names[index].size();
        at = copied - 1;
    }
    if (copied == 0) out.assign(text);
    else out.append(text, copied);
    if (!strip_unknown) return out;
    RegexObject local;
    RegexObject& re = leftover ? *leftover : local;
    re.set_pattern(leftover_entity_pattern);
    // A text the engine cannot handle keeps its entities rather than vanishing.
    if (!re.test(out)) return out;
    return re.replace(out, "");
}

}  // namespace qm
