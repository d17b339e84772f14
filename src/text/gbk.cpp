#include "text/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace qm {

namespace {

// One conversion descriptor per direction and thread, opened on first use:
// opening one costs more than converting a whole review.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Converts one span with iconv, replacing each unconvertible input byte by
// `fallback` and resuming after it, so no input can stall or abort it.
void convert_span(iconv_t cd, std::string_view in, std::string& out, std::string_view fallback,
                  size_t (*skip)(const char*, size_t)) {
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char buffer[4096];
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (src_left > 0) {
        char* dst = buffer;
        size_t dst_left = sizeof(buffer);
        size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
        out.append(buffer, dst - buffer);
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a truncated sequence at the end): skip the offending character.
        out.append(fallback);
        size_t n = skip(src, src_left);
        src += n;
        src_left -= n;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer;
    size_t dst_left = sizeof(buffer);
    iconv(cd, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer, dst - buffer);
}

// ASCII is the same in both encodings and is copied as it is; iconv sees only
// the spans around other bytes. A span ends just after the first ASCII byte
// that follows them: in GBK that byte is a character or a trail byte, so a
// character starts after it either way, and in UTF-8 it is a character.
std::string convert(std::string_view in, const Converter& converter, std::string_view fallback,
                    size_t (*skip)(const char*, size_t)) {
    std::string out;
    if (in.empty() || !converter.ok()) return out;
    out.reserve(in.size() * 3 / 2 + 16);
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    size_t pos = 0;
    while (pos < n) {
        size_t high = pos;
        while (high < n && bytes[high] < 0x80) ++high;
        out.append(in.substr(pos, high - pos));
        if (high == n) break;
        size_t end = high;
        while (end < n && bytes[end] >= 0x80) ++end;
        if (end < n) ++end;
        convert_span(converter.get(), in.substr(high, end - high), out, fallback, skip);
        pos = end;
    }
    return out;
}

// A well-formed UTF-8 character that GBK lacks is skipped whole, so it gives one "?".
size_t skip_utf8_character(const char* s, size_t left) {
    auto b = static_cast<unsigned char>(s[0]);
    size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 1;
    if (n > left) return 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
    return n;
}

using detail::GbkTable;
using detail::Utf8Form;

// The one UTF-8 character iconv makes of `in` taken whole, if it does.
Utf8Form one_character(iconv_t cd, std::string_view in) {
    char buffer[8];
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = buffer;
    size_t dst_left = sizeof(buffer);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    const size_t n = static_cast<size_t>(dst - buffer);
    Utf8Form form;
    // Above ASCII a character's UTF-8 form is never shorter than its GBK form.
    const bool one = n >= in.size() && n <= 3 && (static_cast<unsigned char>(buffer[0]) & 0xC0) != 0x80 &&
                     std::all_of(buffer + 1, dst, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
    if (rc == static_cast<size_t>(-1) || src_left != 0 || !one) return form;
    form.size = static_cast<uint8_t>(n);
    std::copy(buffer, dst, form.bytes);
    return form;
}

// A lookup per character is many times faster than iconv over a review,
// and iconv stays the authority on what each byte means.
std::unique_ptr<GbkTable> make_gbk_table() {
    auto table = std::make_unique<GbkTable>();
    const Utf8Form replacement{3, {'\xEF', '\xBF', '\xBD'}};
    std::fill(std::begin(table->single), std::end(table->single), replacement);
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return table;  // every byte above ASCII then gives U+FFFD
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        const char a = static_cast<char>(lead);
        Utf8Form alone = one_character(cd, std::string_view(&a, 1));
        table->single[lead - 0x80] = alone.size ? alone : replacement;
        if (alone.size) continue;  // a character by itself never pairs
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const char both[2] = {a, static_cast<char>(trail)};
            table->pair[lead - 0x80][trail] = one_character(cd, std::string_view(both, 2));
        }
    }
    iconv_close(cd);
    return table;
}

}  // namespace

const detail::GbkTable& detail::gbk_table() {
    static const std::unique_ptr<GbkTable> table = make_gbk_table();
    return *table;
}

std::string gbk_to_utf8(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() * 3 / 2 + 16);
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
    // Characters gather in a buffer: appending three bytes at a time to the
    // string would cost more than the lookup.
    char buffer[1024];
    size_t used = 0;
    const GbkReader reader;
    size_t i = 0;
    while (i < gbk.size()) {
        if (bytes[i] < 0x80) {
            size_t ascii = i + 1;
            while (ascii < gbk.size() && bytes[ascii] < 0x80) ++ascii;
            out.append(buffer, used);
            used = 0;
            out.append(gbk, i, ascii - i);
            i = ascii;
            continue;
        }
        const GbkCharacter c = reader.at(gbk, i);
        if (used + 3 > sizeof buffer) {
            out.append(buffer, used);
            used = 0;
        }
        std::memcpy(buffer + used, c.utf8, 3);  // every form has room for three bytes
        used += c.utf8_size;
        i += c.gbk_size;
    }
    out.append(buffer, used);
    return out;
}

std::string utf8_to_gbk(std::string_view utf8) {
    thread_local const Converter converter("GBK", "UTF-8");
    return convert(utf8, converter, "?", skip_utf8_character);
}

}  // namespace qm
