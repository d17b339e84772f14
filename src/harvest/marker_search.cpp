#include "harvest/marker_search.h"

#include <cstring>

#include "text/text_primitives.h"

namespace qm {

namespace {

constexpr size_t npos = std::string_view::npos;

unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }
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
        size_t i = 0;
        while (i < m && fold(t[candidate + i]) == folded[i]) ++i;
        if (i == m) {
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
