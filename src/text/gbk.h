#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// Texts inside the core are GBK byte strings; these convert at the edges
// (windows, file names, the regex engine, standard output).
//
// Invalid input never fails: in gbk_to_utf8 every byte that does not start a
// valid GBK character (including a lead byte at the very end) becomes U+FFFD;
// in utf8_to_gbk every malformed UTF-8 byte and every character GBK cannot
// represent becomes "?".
std::string gbk_to_utf8(std::string_view gbk);
std::string utf8_to_gbk(std::string_view utf8);

// One character of a GBK text as gbk_to_utf8 converts it: `gbk_size` bytes
// of the text (1 or 2; a byte that starts no character counts alone) give
// the `utf8_size` bytes at `utf8` (which live as long as the program, or as
// the text for ASCII; above ASCII three bytes may always be read there).
struct GbkCharacter {
    const char* utf8;
    unsigned char utf8_size;
    unsigned char gbk_size;
};

namespace detail {
// What iconv makes of every GBK character, asked once (gbk.cpp).
struct Utf8Form {
    unsigned char size = 0;  // 0: no character
    char bytes[3] = {};
};
struct GbkTable {
    Utf8Form single[128];     // a byte 0x80..0xFF on its own; U+FFFD unless it is a character alone
    Utf8Form pair[128][256];  // a byte 0x80..0xFF and the byte after it, when the two are one character
};
const GbkTable& gbk_table();
}  // namespace detail

// Reads a GBK text character by character, for code that needs to know
// where each character's conversion lands. Keep one for a whole text.
class GbkReader {
public:
    GbkReader() : table_(detail::gbk_table()) {}

    // The character that starts at byte `at` (< gbk.size()).
    GbkCharacter at(std::string_view gbk, std::size_t at) const {
        const auto lead = static_cast<unsigned char>(gbk[at]);
        if (lead < 0x80) return {gbk.data() + at, 1, 1};
        if (at + 1 < gbk.size()) {
            const detail::Utf8Form& pair = table_.pair[lead - 0x80][static_cast<unsigned char>(gbk[at + 1])];
            // A branch, not a select: the next character's place must not wait for this lookup.
            if (pair.size) [[likely]]
                return {pair.bytes, pair.size, 2};
        }
        const detail::Utf8Form& single = table_.single[lead - 0x80];
        return {single.bytes, single.size, 1};
    }

private:
    const detail::GbkTable& table_;
};

namespace detail {
template <std::size_t N>
struct Utf8Literal {
    char bytes[N];
    constexpr Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
};
}  // namespace detail

// The system's own Chinese texts are written in UTF-8 source: "开始采集"_gbk
// gives their GBK bytes, converted once per literal.
template <detail::Utf8Literal L>
const std::string& operator""_gbk() {
    static const std::string converted = utf8_to_gbk(std::string_view(L.bytes, sizeof(L.bytes) - 1));
    return converted;
}

}  // namespace qm
