#include "harvest/marker_search.h"

#include <bit>
#include <cstring>

#include "text/text_primitives.h"

namespace qm {

namespace {

constexpr size_t npos = std::string_view::npos;

unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Eight bytes with 'A'..'Z' folded at once: a byte's high bit marks it when
// its low seven bits are at least 'A', not above 'Z', and its own high bit is clear.
uint64_t fold8(uint64_t x) {
    constexpr uint64_t high = 0x8080808080808080ULL;
    const uint64_t low = x & ~high;
    const uint64_t at_least_a = low + 0x3F3F3F3F3F3F3F3FULL;  // 'A' + 0x3F = 0x80
    const uint64_t above_z = low + 0x2525252525252525ULL;     // 'Z' + 1 + 0x25 = 0x80
    const uint64_t upper = at_least_a & ~above_z & ~x & high;
    return x | (upper >> 2);  // 0x80 >> 2 is the case bit
}

uint64_t load8(const unsigned char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

constexpr bool little_endian = std::endian::native == std::endian::little;
bool is_letter(unsigned char c) { return fold(c) >= 'a' && fold(c) <= 'z'; }

// How often a byte stands in a result page's markup: quotes and spaces
// everywhere, then the bytes of every tag, then "/" (closing tags and
// addresses), then those of addresses and numbers; anything else (a "!", a
// "-", a high byte) is rarer.
int commonness(unsigned char c) {
    switch (c) {
        case '"': case ' ': return 5;
        case '<': case '>': case '=': return 4;
        case '/': return 3;
        case '.': case ':': case ',': case '\n': return 2;
        default: return c >= '0' && c <= '9' ? 2 : 1;
    }
}

}  // namespace

MarkerSearch::MarkerSearch(std::string marker) : marker_(std::move(marker)), folded_(marker_), anchor_(npos) {
    int best = 1 << 30;
    for (size_t i = 0; i < folded_.size(); ++i) {
        const auto c = static_cast<unsigned char>(folded_[i]);
        folded_[i] = static_cast<char>(fold(c));
        if (is_letter(c)) continue;
        if (const int rank = commonness(c); rank < best) {
            best = rank;
            anchor_ = i;
        }
    }
    if (anchor_ != npos) second_ = anchor_ + 1 < folded_.size() ? anchor_ + 1 : folded_.size() - 1;
    std::string padded = folded_;
    padded.resize((folded_.size() + 7) / 8 * 8, '\0');
    for (size_t i = 0; i < padded.size(); i += 8)
        words_.push_back(load8(reinterpret_cast<const unsigned char*>(padded.data()) + i));
}

// Whether the marker, folded, stands at `text`, where `room` bytes of text
// are readable (at least the marker's length).
bool MarkerSearch::equal_at(const unsigned char* text, size_t room) const {
    const size_t m = folded_.size();
    size_t i = 0;
    if constexpr (little_endian) {
        for (; i + 8 <= m; i += 8)
            if (fold8(load8(text + i)) != words_[i / 8]) return false;
        // The last few bytes as one word too, where the text goes on far enough.
        if (i < m && i + 8 <= room) {
            const uint64_t mask = (uint64_t{1} << (8 * (m - i))) - 1;
            return ((fold8(load8(text + i)) ^ words_[i / 8]) & mask) == 0;
        }
    }
    for (; i < m; ++i)
        if (fold(text[i]) != static_cast<unsigned char>(folded_[i])) return false;
    return true;
}

int MarkerSearch::find(std::string_view text, int start) const {
    if (start < 1) start = 1;
    const size_t from = static_cast<size_t>(start) - 1;
    const size_t n = text.size();
    const size_t m = folded_.size();
    if (from >= n) return -1;
    if (m == 0) return 1;
    // A marker of letters only has no byte to look for alone.
    if (anchor_ == npos) return find_text(text, marker_, start, true);
    if (m > n - from) return -1;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* folded = reinterpret_cast<const unsigned char*>(folded_.data());
    const unsigned char anchor = folded[anchor_];
    const size_t last = n - m;  // the last offset where the marker still fits
    // Boundaries are counted from `from`: past a byte below 0x80 every offset
    // is one, so only the run of high bytes before a match decides, and the
    // last boundary known keeps a long walk linear.
    size_t known = from;
    for (size_t p = from; p <= last;) {
        const void* hit = std::memchr(t + p + anchor_, anchor, last - p + 1);
        if (!hit) return -1;
        const size_t candidate = static_cast<size_t>(static_cast<const unsigned char*>(hit) - t) - anchor_;
        // Most candidates fail at the first byte or at the one after the
        // anchor (a closing tag that is not the one looked for): those two
        // are tried alone first.
        if (fold(t[candidate]) == folded[0] && fold(t[candidate + second_]) == folded[second_] &&
            equal_at(t + candidate, n - candidate)) {
            size_t q = candidate;
            while (q > known && t[q - 1] >= 0x80) --q;
            const bool boundary = (candidate - q) % 2 == 0;
            known = boundary ? candidate : candidate - 1;
            if (boundary) return static_cast<int>(candidate + 1);
        }
        p = candidate + 1;
    }
    return -1;
}

}  // namespace qm
