#include "harvest/result_markers.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(QM_QUICK_VECTORS)
#include <immintrin.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define QM_INLINE inline __attribute__((always_inline))
#else
#define QM_INLINE inline
#endif

namespace qm {

namespace {

constexpr size_t npos = std::string_view::npos;

constexpr bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Whether offsets are character boundaries counted from `sync`: only the run
// of high bytes right before an offset decides, by its length's parity. The
// last boundary seen is remembered, so that a walk stays linear.
class Boundaries {
public:
    Boundaries(const unsigned char* text, size_t sync) : text_(text), known_(sync) {}

    QM_INLINE bool at(size_t p) {
        if (p < known_) return false;
        size_t q = p;
        while (q > known_ && text_[q - 1] >= 0x80) --q;
        const bool boundary = (p - q) % 2 == 0;
        known_ = boundary ? p : p - 1;
        return boundary;
    }

private:
    const unsigned char* text_;
    size_t known_;
};

constexpr int kRare = 100;

// How rare each byte is in a result page, roughly: the bytes of markup and
// Chinese text, most common first, rank low; anything else is rare.
constexpr std::array<int, 256> page_ranks() {
    std::array<int, 256> ranks{};
    constexpr std::string_view common = " e\"tao=<>isnr/lcdhp-mu.:gf_bw0123456789yvk;x";
    for (size_t c = 0; c < 256; ++c) ranks[c] = c >= 0x80 ? 0 : kRare;
    for (size_t i = 0; i < common.size(); ++i) {
        const auto c = static_cast<unsigned char>(common[i]);
        ranks[c] = static_cast<int>(i) + 1;
        if (c >= 'a' && c <= 'z') ranks[c - 32] = static_cast<int>(i) + 1;
    }
    return ranks;
}
constexpr std::array<int, 256> kPageRanks = page_ranks();

int page_rank(char byte) { return kPageRanks[static_cast<unsigned char>(byte)]; }

}  // namespace

QuickMarker::QuickMarker(std::string_view marker) : marker_(marker) {
    const size_t m = marker_.size();
    words_.assign((m + 7) / 8, 0);
    case_bits_.assign(words_.size(), 0);
    for (size_t i = 0; i < m; ++i) {
        const auto c = static_cast<unsigned char>(marker_[i]);
        const unsigned shift = 8 * static_cast<unsigned>(i % 8);
        words_[i / 8] |= std::uint64_t{lower(c)} << shift;
        if (is_letter(c)) case_bits_[i / 8] |= std::uint64_t{0x20} << shift;
    }
    tail_mask_ = m % 8 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * (m % 8))) - 1;
    if (m == 0) return;
    // Two probes: the rarest byte, then the rarest of the rest (the last
    // byte's when the marker has only one).
    size_t first = 0;
    for (size_t i = 1; i < m; ++i)
        if (page_rank(marker_[i]) > page_rank(marker_[first])) first = i;
    size_t second = first == m - 1 ? 0 : m - 1;
    for (size_t i = 0; i < m; ++i)
        if (i != first && page_rank(marker_[i]) > page_rank(marker_[second])) second = i;
    probe_at_ = {first, second};
#if defined(QM_QUICK_VECTORS)
    wide_ = __builtin_cpu_supports("avx2");
#endif
    rare_ = page_rank(marker_[first]) == kRare && !is_letter(static_cast<unsigned char>(marker_[first]));
    for (size_t k = 0; k < 2; ++k) {
        const auto c = static_cast<unsigned char>(marker_[probe_at_[k]]);
        probe_byte_[k] = lower(c);
        probe_case_[k] = is_letter(c) ? 0x20 : 0;
    }
}

// Whether the marker stands at `at`, with `room` bytes of text from there
// (at least the marker's length). A letter matches in either case: or-ing
// 0x20 into it gives its lower case, and no other byte.
QM_INLINE bool QuickMarker::matches_at(const unsigned char* at, size_t room) const {
    const size_t n = words_.size();
    if (std::endian::native != std::endian::little || room < 8 * n) {
        for (size_t i = 0; i < marker_.size(); ++i) {
            const auto c = static_cast<unsigned char>(marker_[i]);
            if ((is_letter(c) ? (at[i] | 0x20) : at[i]) != lower(c)) return false;
        }
        return true;
    }
    for (size_t w = 0; w + 1 < n; ++w) {
        std::uint64_t x;
        std::memcpy(&x, at + 8 * w, 8);
        if ((x | case_bits_[w]) != words_[w]) return false;
    }
    std::uint64_t x;
    std::memcpy(&x, at + 8 * (n - 1), 8);
    return ((x | case_bits_[n - 1]) & tail_mask_) == words_[n - 1];
}

size_t QuickMarker::find_near(std::string_view text, size_t from) const { return near(text, from); }

QM_INLINE size_t QuickMarker::near(std::string_view text, size_t from) const {
    const size_t n = text.size();
    const size_t m = marker_.size();
    if (m == 0 || from > n || m > n - from) return npos;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const size_t last = n - m;
    const size_t near_end = std::min(last + 1, from + kNear);
    Boundaries boundaries(t, from);
    for (size_t p = from; p < near_end; ++p) {
        if ((t[p + probe_at_[0]] | probe_case_[0]) != probe_byte_[0] ||
            (t[p + probe_at_[1]] | probe_case_[1]) != probe_byte_[1])
            continue;
        if (matches_at(t + p, n - p) && boundaries.at(p)) return p;
    }
    // Boundaries still count from where the search began.
    return find_at(text, near_end, from);
}

size_t QuickMarker::find_at(std::string_view text, size_t from, size_t sync) const {
    const size_t n = text.size();
    const size_t m = marker_.size();
    if (m == 0 || from > n || m > n - from) return npos;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    if (rare_) return find_rare(t, n, from, sync);
#if defined(QM_QUICK_VECTORS)
    if (wide_) return find_wide(t, n, from, sync);
#endif
    return find_narrow(t, n, from, sync);
}

// A byte that is rare in a page and no letter: the C library's memchr passes
// the text between its stops faster than any probe.
size_t QuickMarker::find_rare(const unsigned char* t, size_t n, size_t from, size_t sync) const {
    const size_t last = n - marker_.size();  // the last offset the marker still fits at
    const size_t at = probe_at_[0];
    Boundaries boundaries(t, sync);
    for (size_t p = from; p <= last;) {
        const void* stop = std::memchr(t + p + at, probe_byte_[0], last - p + 1);
        if (!stop) return npos;
        const size_t candidate = static_cast<size_t>(static_cast<const unsigned char*>(stop) - t) - at;
        if (matches_at(t + candidate, n - candidate) && boundaries.at(candidate)) return candidate;
        p = candidate + 1;
    }
    return npos;
}

// Offset by offset, where no vector fits.
size_t QuickMarker::find_narrow(const unsigned char* t, size_t n, size_t from, size_t sync) const {
    const size_t last = n - marker_.size();
    Boundaries boundaries(t, sync);
    for (size_t p = from; p <= last; ++p) {
        if ((t[p + probe_at_[0]] | probe_case_[0]) != probe_byte_[0] ||
            (t[p + probe_at_[1]] | probe_case_[1]) != probe_byte_[1])
            continue;
        if (matches_at(t + p, n - p) && boundaries.at(p)) return p;
    }
    return npos;
}

#if defined(QM_QUICK_VECTORS)
namespace {

// The offsets of the 32 from `at` where both probe bytes fit, as bits.
__attribute__((target("avx2"), always_inline)) inline unsigned probe_mask(const unsigned char* t0,
                                                                          const unsigned char* t1, size_t at,
                                                                          __m256i want0, __m256i want1,
                                                                          __m256i bits0, __m256i bits1) {
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t0 + at));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t1 + at));
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_or_si256(b0, bits0), want0), _mm256_cmpeq_epi8(_mm256_or_si256(b1, bits1), want1))));
}

}  // namespace

// Thirty-two candidate offsets at a time: most fail a probe byte and are
// never compared. The last block overlaps the one before it rather than
// leaving up to 31 offsets to a narrower walk.
__attribute__((target("avx2"))) size_t QuickMarker::find_wide(const unsigned char* t, size_t n, size_t from,
                                                               size_t sync) const {
    const size_t last = n - marker_.size();
    if (last - from < 31) return find_narrow(t, n, from, sync);
    const __m256i want0 = _mm256_set1_epi8(static_cast<char>(probe_byte_[0]));
    const __m256i want1 = _mm256_set1_epi8(static_cast<char>(probe_byte_[1]));
    const __m256i bits0 = _mm256_set1_epi8(static_cast<char>(probe_case_[0]));
    const __m256i bits1 = _mm256_set1_epi8(static_cast<char>(probe_case_[1]));
    const unsigned char* const t0 = t + probe_at_[0];
    const unsigned char* const t1 = t + probe_at_[1];
    Boundaries boundaries(t, sync);
    const size_t final_block = last - 31;  // the last offset a whole block starts at
    size_t q = from;
    unsigned mask = 0;
    for (;;) {
        if (q <= final_block) {
            mask = probe_mask(t0, t1, q, want0, want1, bits0, bits1);
        } else {
            if (q > last) return npos;
            // The offsets before q were looked at already: only the rest of
            // the final block counts.
            mask = probe_mask(t0, t1, final_block, want0, want1, bits0, bits1) & (~0u << (q - final_block));
            q = final_block;
        }
        for (; mask != 0; mask &= mask - 1) {
            const size_t candidate = q + static_cast<size_t>(std::countr_zero(mask));
            if (matches_at(t + candidate, n - candidate) && boundaries.at(candidate)) return candidate;
        }
        if (q == final_block) return npos;
        q += 32;
    }
}
#endif

ResultMarkers::ResultMarkers(std::string_view left, std::string_view right)
    : lenient_(left, right),
      left_(lenient_.left.text()),
      right_(lenient_.right.text()),
      bare_left_(lenient_.bare_left.text()),
      bare_right_(lenient_.bare_right.text()),
      general_(left_.text().empty() || right_.text().empty() || bare_left_.text().empty() ||
               bare_right_.text().empty()) {}

// text_between_view's steps and arithmetic, over QuickMarker's searches.
QM_INLINE std::string_view ResultMarkers::between(std::string_view text, const QuickMarker& left,
                                                  const QuickMarker& right, int& position) const {
    const size_t n = text.size();
    const size_t from = position < 1 ? 0 : static_cast<size_t>(position) - 1;
    if (from >= n) return {};
    const size_t s0 = left.near(text, from);
    if (s0 == npos) return {};
    const size_t left_end = s0 + left.text().size();  // where the entry starts
    if (left_end >= n) return {};
    const size_t s1 = right.find_at(text, left_end, left_end);
    if (s1 == npos) return {};
    position = static_cast<int>(s1 + right.text().size()) + 1;
    if (s1 <= left_end) return {};
    return text.substr(left_end, s1 - left_end);
}

std::string_view ResultMarkers::between(std::string_view text, int& position) const {
    if (general_) return text_between_lenient_view(text, lenient_, position);
    const int from = position;
    const std::string_view found = between(text, left_, right_, position);
    // As the general walk: the quote-free forms are tried only where they
    // differ, or where an empty pair moved the position.
    if (!found.empty() || (!lenient_.quoted && position == from)) return found;
    return between(text, bare_left_, bare_right_, position);
}

}  // namespace qm
