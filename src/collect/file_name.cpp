#include "collect/file_name.h"

#include <bitset>
#include <vector>

#include "text/gbk.h"
#include "text/text_primitives.h"

namespace qm {

namespace {
// Longest name of one directory entry, in the file system's own units.
constexpr size_t kNameLimit = 255;

size_t name_units(std::string_view gbk) {
#ifdef _WIN32
    size_t units = 0;  // UTF-16 units: one per character of the converted name
    for (unsigned char c : gbk_to_utf8(gbk))
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    return units;
#else
    return gbk_to_utf8(gbk).size();  // bytes of the UTF-8 name
#endif
}

// Which two-byte sequences the conversion takes as one GBK character. Asked
// of the converter once, so names get the same reading the file system does.
bool is_gbk_pair(unsigned char lead, unsigned char trail) {
    static const std::bitset<65536> pairs = [] {
        std::bitset<65536> table;
        for (int l = 0x81; l <= 0xFE; ++l)
            for (int t = 0x40; t <= 0xFE; ++t) {
                if (t == 0x7F) continue;
                const char pair[2] = {static_cast<char>(l), static_cast<char>(t)};
                const std::string utf8 = gbk_to_utf8(std::string_view(pair, 2));
                if (utf8.find("\xEF\xBF\xBD") == std::string::npos) table.set(l << 8 | t);
            }
        return table;
    }();
    return pairs.test(lead << 8 | trail);
}

// Keeps ASCII bytes and whole GBK characters; a byte of 0x80 or above that
// begins no character goes. What is left reads the same byte by byte and
// character by character, so every "/" in it is a character of its own.
std::string drop_stray_bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += text[i];
        } else if (i + 1 < text.size() && is_gbk_pair(c, static_cast<unsigned char>(text[i + 1]))) {
            out.append(text.substr(i, 2));
            ++i;
        }
    }
    return out;
}

bool dots_only(std::string_view name) { return name.find_first_not_of('.') == std::string_view::npos; }
}  // namespace

std::string clean_file_name(std::string& title) {
    static const char* const kHalf[] = {"\\", "/", ":", "*", "?", "|", "<", ">"};
    static const std::string kFull[] = {"＼"_gbk, "／"_gbk, "："_gbk, "＊"_gbk,
                                        "？"_gbk, "｜"_gbk, "＜"_gbk, "＞"_gbk};
    std::string text = drop_stray_bytes(title);
    for (int i = 0; i < 8; ++i) text = replace_text(text, kHalf[i], kFull[i]);
    text = replace_text(text, "\"", "");
    text = replace_text(text, "\r\n", "");
    text = replace_text(text, "\r", "");
    text = replace_text(text, "\n", "");
    title = text;
    return text;
}

std::string fit_file_name(std::string_view name, std::string_view suffix) {
    const auto fits = [&](size_t end) {
        std::string candidate(name.substr(0, end));
        candidate += suffix;
        return name_units(candidate) <= kNameLimit;
    };
    if (fits(name.size())) return std::string(name);
    // Every byte gives the file system at least half a unit, so only the
    // first 2 × kNameLimit bytes can be part of a name that fits.
    std::vector<size_t> ends{0};
    for (size_t end = 0; end < name.size() && end < 2 * kNameLimit;) {
        end += static_cast<unsigned char>(name[end]) >= 0x80 && end + 1 < name.size() ? 2 : 1;
        ends.push_back(end);
    }
    // The longest cut that fits, tried from the longest down: invalid GBK can
    // make a shorter prefix convert to more than a longer one.
    for (auto end = ends.rbegin(); end != ends.rend(); ++end)
        if (fits(*end)) return std::string(name.substr(0, *end));
    return {};
}

std::string item_file_name(std::string_view title, std::string_view item_id, std::string_view suffix) {
    std::string cleaned(title);
    std::string name = fit_file_name(clean_file_name(cleaned), suffix);
    if (!dots_only(name)) return name;
    std::string id(item_id);
    name = fit_file_name(clean_file_name(id), suffix);
    return dots_only(name) ? std::string("_") : name;
}

}  // namespace qm
