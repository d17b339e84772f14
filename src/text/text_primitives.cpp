#include "text/text_primitives.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "text/vector_scans.h"

#if defined(QM_SSE2_SCANS)
#include <emmintrin.h>
#endif
#if defined(QM_AVX2_SCANS)
#include <immintrin.h>
#endif

namespace qm {

namespace {

// The search step and its comparison are the inner steps of every marker
// walk: inlined into their few callers, a call and its register saves cost
// no more than a short scan.
#if defined(__GNUC__) || defined(__clang__)
#define QM_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define QM_ALWAYS_INLINE inline
#endif

constexpr size_t npos = std::string_view::npos;

constexpr unsigned char fold_byte(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
constexpr bool is_letter(unsigned char c) { return fold_byte(c) >= 'a' && fold_byte(c) <= 'z'; }

// How often a byte turns up in the pages searched (JSON-like feeds and HTML):
// quotes and spaces everywhere, then letters and digits, then
// field punctuation. One given high byte is rarer: Chinese text spreads over
// a hundred lead and trail values; so are braces and brackets, which open and
// close every object of a feed. Parentheses and the like are rarest.
constexpr int commonness(unsigned char c) {
    if (c == '"' || c == ' ') return 6;
    if (c >= 'a' && c <= 'z') return 5;
    if (c >= '0' && c <= '9') return 4;
    if (c >= 0x80) return 1;
    switch (c) {
        case ',': case ':': case '=': case '/': case '<': case '>': case '.': case '-': case '_':
        case '\'': case '\\':
            return 2;
        case '{': case '}': case '[': case ']':
            return 1;
        default:
            return 0;
    }
}

// Looked up once per needle byte on every search, so kept in a table: the
// rank of the byte as folding sees it (a folded letter is found in both
// cases, as common as its lower case), and bit 7 for letters.
constexpr unsigned char kLetterBit = 0x80;
constexpr auto kByteInfo = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        table[c] = static_cast<unsigned char>(commonness(fold_byte(b)) | (is_letter(b) ? kLetterBit : 0));
    }
    return table;
}();

using detail::SearchPlan;

// Keys of rank and position, so the rarest byte is a minimum; a letter's
// key as an anchor under folding is out of reach. The first 64 bytes are
// looked at: any byte of a longer needle serves as well.
constexpr unsigned kNoKey = 0xFF00;
constexpr auto kAnyKey = [] {
    std::array<std::uint16_t, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint16_t>((kByteInfo[c] & ~kLetterBit) << 8);
    return table;
}();
constexpr auto kOtherKey = [] {
    std::array<std::uint16_t, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = (kByteInfo[c] & kLetterBit) ? kNoKey : kAnyKey[c];
    return table;
}();

SearchPlan plan_search(std::string_view needle, bool fold) {
    const auto* nd = reinterpret_cast<const unsigned char*>(needle.data());
    const size_t m = needle.size();
    const size_t planned = std::min<size_t>(m, 64);
    unsigned best = ~0u, second = ~0u, other = ~0u, letters = 0;
    for (size_t i = 0; i < planned; ++i) {
        const unsigned char c = nd[i];
        const unsigned key = kAnyKey[c] | static_cast<unsigned>(i);
        letters |= kByteInfo[c];
        other = std::min(other, kOtherKey[c] | static_cast<unsigned>(i));
        second = std::min(second, std::max(best, key));
        best = std::min(best, key);
    }
    for (size_t i = planned; i < m; ++i) letters |= kByteInfo[nd[i]];
    SearchPlan plan;
    plan.fold = fold && (letters & kLetterBit);
    const unsigned anchor = plan.fold ? other : best;
    if (anchor < kNoKey) {
        plan.anchor = anchor & 0xFF;
        plan.anchor_rank = static_cast<int>(anchor >> 8);
    }
    unsigned check = anchor == best ? second : best;
    // A byte right beside the anchor tends to come with it ("</" opens every
    // closing tag, "\":" ends every key), so it turns few stops away: the
    // rarest byte further off checks instead, where the needle has one.
    if (anchor < kNoKey && check < kNoKey) {
        const size_t at = anchor & 0xFF;
        unsigned apart = ~0u;
        for (size_t i = 0; i < planned; ++i)
            if (i + 1 < at || i > at + 1) apart = std::min(apart, kAnyKey[nd[i]] | static_cast<unsigned>(i));
        if (apart < kNoKey) check = apart;
    }
    if (check < kNoKey) {
        plan.check = check & 0xFF;
        plan.check_folds = plan.fold && is_letter(nd[plan.check]);
        plan.check_byte = plan.check_folds ? fold_byte(nd[plan.check]) : nd[plan.check];
    }
    return plan;
}

bool passes_check(const SearchPlan& plan, const unsigned char* at) {
    if (plan.check == npos) return true;
    return (plan.check_folds ? fold_byte(at[plan.check]) : at[plan.check]) == plan.check_byte;
}

// The last `c` among `n` bytes, or null: memrchr where the C library has it.
const void* last_byte(const unsigned char* from, unsigned char c, size_t n) {
#if defined(__GLIBC__)
    return memrchr(from, c, n);
#else
    while (n > 0)
        if (from[--n] == c) return from + n;
    return nullptr;
#endif
}

// The start of the run of high bytes that ends at `p`, not below `floor`;
// eight bytes at a time, since Chinese text makes long runs.
size_t high_run_start(const unsigned char* t, size_t p, size_t floor) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    size_t q = p;
    while (q - floor >= 8) {
        std::uint64_t word;
        std::memcpy(&word, t + q - 8, 8);
        if ((word & kHigh) != kHigh) break;
        q -= 8;
    }
    while (q > floor && t[q - 1] >= 0x80) --q;
    return q;
}

// Eight bytes with 'A'..'Z' folded at once: a byte's high bit marks it when
// its low seven bits are at least 'A', not above 'Z', and its own high bit is
// clear. No sum carries into the next byte.
inline std::uint64_t fold8(std::uint64_t x) {
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    const std::uint64_t low = x & ~high;
    const std::uint64_t at_least_a = low + 0x3F3F3F3F3F3F3F3FULL;  // 'A' + 0x3F = 0x80
    const std::uint64_t above_z = low + 0x2525252525252525ULL;     // 'Z' + 1 + 0x25 = 0x80
    const std::uint64_t upper = at_least_a & ~above_z & ~x & high;
    return x | (upper >> 2);  // 0x80 >> 2 is the case bit
}

// The caller makes sure needle.size() bytes can be read at `a`.
QM_ALWAYS_INLINE bool equal_at(const unsigned char* a, std::string_view needle, bool fold) {
    const auto* n = reinterpret_cast<const unsigned char*>(needle.data());
    const size_t m = needle.size();
    // Words compared in place rather than by a memcmp call, so the scans that
    // inline this call nothing and keep their vectors in registers. The bytes
    // past the last whole word are compared as the word (or half word) that
    // ends with the needle, overlapping the one before, not one by one.
    const auto same = [fold](std::uint64_t x, std::uint64_t y) { return fold ? fold8(x) == fold8(y) : x == y; };
    if (m >= 8) {
        size_t i = 0;
        for (; i + 8 <= m; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, n + i, 8);
            if (!same(x, y)) return false;
        }
        if (i == m) return true;
        std::uint64_t x, y;
        std::memcpy(&x, a + m - 8, 8);
        std::memcpy(&y, n + m - 8, 8);
        return same(x, y);
    }
    if (m >= 4) {
        std::uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, a, 4);
        std::memcpy(&y0, n, 4);
        std::memcpy(&x1, a + m - 4, 4);
        std::memcpy(&y1, n + m - 4, 4);
        return same(x0, y0) && same(x1, y1);
    }
    for (size_t i = 0; i < m; ++i)
        if ((fold ? fold_byte(a[i]) : a[i]) != (fold ? fold_byte(n[i]) : n[i])) return false;
    return true;
}

// As above for a needle planned once and kept folded, whose letters' case
// bits are known: the text's bytes need one OR each instead of being folded.
QM_ALWAYS_INLINE bool equal_with_case_bits(const unsigned char* a, std::string_view needle, const unsigned char* c) {
    const auto* n = reinterpret_cast<const unsigned char*>(needle.data());
    const size_t m = needle.size();
    if (m >= 8) {
        size_t i = 0;
        for (; i + 8 <= m; i += 8) {
            std::uint64_t x, y, bits;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, n + i, 8);
            std::memcpy(&bits, c + i, 8);
            if ((x | bits) != y) return false;
        }
        if (i == m) return true;
        std::uint64_t x, y, bits;
        std::memcpy(&x, a + m - 8, 8);
        std::memcpy(&y, n + m - 8, 8);
        std::memcpy(&bits, c + m - 8, 8);
        return (x | bits) == y;
    }
    if (m >= 4) {
        std::uint32_t x0, y0, b0, x1, y1, b1;
        std::memcpy(&x0, a, 4);
        std::memcpy(&y0, n, 4);
        std::memcpy(&b0, c, 4);
        std::memcpy(&x1, a + m - 4, 4);
        std::memcpy(&y1, n + m - 4, 4);
        std::memcpy(&b1, c + m - 4, 4);
        return (x0 | b0) == y0 && (x1 | b1) == y1;
    }
    for (size_t i = 0; i < m; ++i)
        if ((a[i] | c[i]) != n[i]) return false;
    return true;
}

QM_ALWAYS_INLINE bool equal_at(const unsigned char* a, std::string_view needle, const SearchPlan& plan) {
    return plan.case_bits ? equal_with_case_bits(a, needle, plan.case_bits)
                          : equal_at(a, needle, plan.fold);
}

// Whether a search goes by blocks of offsets tested for the anchor and the
// check byte together: a common anchor (JSON punctuation) stops memchr too often.
constexpr bool scans_blocks(const SearchPlan& plan) {
    return plan.anchor != npos && plan.anchor_rank >= 2 && plan.check != npos;
}

// Tells whether offsets are character boundaries when boundaries are counted
// from `sync`. Any offset right after a byte below 0x80 is a boundary (such a
// byte is a whole character or a trail byte), so only the run of high bytes
// before a candidate needs looking at: its length's parity decides. The last
// known boundary is remembered, which keeps a long walk linear.
class BoundaryOracle {
public:
    BoundaryOracle(const unsigned char* text, size_t sync) : text_(text), known_(sync) {}

    bool is_boundary(size_t p) {
        if (p < known_) return false;  // never asked: candidates only move forward
        // Most candidates follow an ASCII byte: no run to walk.
        if (p > known_ && text_[p - 1] < 0x80) {
            known_ = p;
            return true;
        }
        const size_t q = high_run_start(text_, p, known_);
        bool boundary = ((p - q) % 2) == 0;
        known_ = boundary ? p : p - 1;
        return boundary;
    }

private:
    const unsigned char* text_;
    size_t known_;
};

// The same question for a walk from the end, boundaries counted from the first
// byte. Every offset inside one run of high bytes shares the run's start, so
// the run found for one candidate serves the earlier ones too.
class BackwardBoundaryOracle {
public:
    explicit BackwardBoundaryOracle(const unsigned char* text) : text_(text) {}

    bool is_boundary(size_t p) {
        size_t q;
        if (p >= run_start_ && p <= run_end_) {
            q = run_start_;
        } else {
            q = high_run_start(text_, p, 0);
            run_start_ = q;
            run_end_ = p;
        }
        return ((p - q) % 2) == 0;
    }

private:
    const unsigned char* text_;
    size_t run_start_ = 1;
    size_t run_end_ = 0;  // empty until the first question
};

#if defined(QM_SSE2_SCANS)
// The offsets from `p` to `last` one at a time: the end of a vector walk.
size_t find_tail(const unsigned char* t, std::string_view needle, const SearchPlan& plan,
                 BoundaryOracle& oracle, size_t p, size_t last) {
    for (; p <= last; ++p) {
        const unsigned char* at = t + p;
        if (at[plan.anchor] == static_cast<unsigned char>(needle[plan.anchor]) && passes_check(plan, at) &&
            equal_at(at, needle, plan) && oracle.is_boundary(p))
            return p;
    }
    return npos;
}
#endif

#if defined(QM_AVX2_SCANS)
// detail::find_either for a text of 32 bytes or more from `p`: the last
// block overlaps the one before it rather than leaving bytes to a slow tail.
__attribute__((target("avx2"))) size_t find_either_avx2(const unsigned char* t, size_t n, size_t p, char a,
                                                         char b) {
    const __m256i want_a = _mm256_set1_epi8(a);
    const __m256i want_b = _mm256_set1_epi8(b);
    for (;;) {
        const size_t at = n - p >= 32 ? p : n - 32;
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + at));
        unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(block, want_a), _mm256_cmpeq_epi8(block, want_b))));
        mask >>= p - at;  // offsets before p were looked at already
        if (mask != 0) return p + static_cast<size_t>(__builtin_ctz(mask));
        p = at + 32;
        if (p >= n) return npos;
    }
}

// The offsets of the 32 from `anchor`'s position where the anchor and the
// check byte (its case bit set from `fold_bit`) both stand, one byte each.
__attribute__((target("avx2"), always_inline)) inline __m256i anchor_and_check_avx2(
    const unsigned char* anchor, const unsigned char* check, __m256i want_anchor, __m256i want_check,
    __m256i fold_bit) {
    return _mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(anchor)), want_anchor),
        _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(check)), fold_bit),
                          want_check));
}

// search_forward's anchor-and-check scan where the processor has AVX2, for a
// text of at least 32 offsets from `from`: the whole search in one call, a
// block of 32 offsets a step, and a last block that overlaps the one before
// it instead of a narrower tail (a marker walk makes many short searches).
// `case_bits` is SearchPlan::case_bits, passed beside the plan so that a
// planned marker need not copy its plan to set it.
__attribute__((target("avx2"))) size_t scan_avx2(std::string_view text, std::string_view needle,
                                                  const SearchPlan& plan, const unsigned char* case_bits,
                                                  size_t from, size_t sync) {
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const size_t last = text.size() - needle.size();  // the last offset the needle fits at
    const size_t final_block = last - 31;            // the last offset a whole block starts at
    const unsigned char* const at_anchor = t + plan.anchor;
    const unsigned char* const at_check = t + plan.check;
    const __m256i want_anchor = _mm256_set1_epi8(static_cast<char>(needle[plan.anchor]));
    const __m256i want_check = _mm256_set1_epi8(static_cast<char>(plan.check_byte));
    const __m256i fold_bit = _mm256_set1_epi8(plan.check_folds ? 0x20 : 0);
    BoundaryOracle oracle(t, sync);
    for (size_t q = from;;) {
        size_t block = q;
        unsigned seen = 0;  // offsets of the block looked at already
        if (q > final_block) {
            block = final_block;
            seen = ~0u >> (32 - (q - final_block));
        }
        unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(anchor_and_check_avx2(
                            at_anchor + block, at_check + block, want_anchor, want_check, fold_bit))) &
                        ~seen;
        for (; mask != 0; mask &= mask - 1) {
            const size_t candidate = block + static_cast<size_t>(__builtin_ctz(mask));
            // As equal_at(plan) with the case bits passed beside the plan;
            // written out, as the compiler keeps this loop tighter so.
            const bool equal = case_bits ? equal_with_case_bits(t + candidate, needle, case_bits)
                                         : equal_at(t + candidate, needle, plan.fold);
            if (equal && oracle.is_boundary(candidate)) return candidate;
        }
        if (block == final_block) return npos;
        q = block + 32;
        // Past a block without the marker, a long stretch without a candidate
        // goes two blocks a step, one test for both.
        while (q <= final_block && final_block - q >= 64) {
            const __m256i both =
                _mm256_or_si256(anchor_and_check_avx2(at_anchor + q, at_check + q, want_anchor, want_check, fold_bit),
                                anchor_and_check_avx2(at_anchor + q + 32, at_check + q + 32, want_anchor,
                                                      want_check, fold_bit));
            if (!_mm256_testz_si256(both, both)) break;
            q += 64;
        }
    }
}
#endif

// The first match at or after `from`, boundaries counted from `sync`, with
// a plan made once for the needle (a replace loop searches it many times).
QM_ALWAYS_INLINE size_t search_forward(std::string_view text, std::string_view needle, const SearchPlan& plan, size_t from,
                      size_t sync) {
    const size_t n = text.size();
    const size_t m = needle.size();
    if (m == 0 || from > n || m > n - from) return npos;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* nd = reinterpret_cast<const unsigned char*>(needle.data());
    const size_t anchor = plan.anchor;
    BoundaryOracle oracle(t, sync);
    const size_t last = n - m;  // last offset where the needle still fits

    size_t p = from;
    // One byte matched exactly: every memchr stop is a match, only its boundary is in question.
    if (m == 1 && !plan.fold) {
        for (;;) {
            const void* hit = std::memchr(t + p, nd[0], last - p + 1);
            if (!hit) return npos;
            const size_t candidate = static_cast<const unsigned char*>(hit) - t;
            if (oracle.is_boundary(candidate)) return candidate;
            if (candidate == last) return npos;
            p = candidate + 1;
        }
    }
#if defined(QM_SSE2_SCANS)
    // Sixteen offsets at a time, or thirty-two where the processor can.
    if (scans_blocks(plan)) {
#if defined(QM_AVX2_SCANS)
        if (last - p >= 31 && __builtin_cpu_supports("avx2"))
            return scan_avx2(text, needle, plan, plan.case_bits, p, sync);
#endif
        const __m128i want_anchor = _mm_set1_epi8(static_cast<char>(nd[anchor]));
        const __m128i want_check = _mm_set1_epi8(static_cast<char>(plan.check_byte));
        // Setting 0x20 folds letters (and a few other bytes: the compare after sorts them out).
        const __m128i fold_bit = _mm_set1_epi8(plan.check_folds ? 0x20 : 0);
        for (; p <= last && last - p >= 15; p += 16) {
            const __m128i at_anchor = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + anchor));
            const __m128i at_check = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + plan.check));
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(at_anchor, want_anchor),
                              _mm_cmpeq_epi8(_mm_or_si128(at_check, fold_bit), want_check))));
            while (mask != 0) {
                const size_t candidate = p + static_cast<size_t>(__builtin_ctz(mask));
                if (equal_at(t + candidate, needle, plan) && oracle.is_boundary(candidate)) return candidate;
                mask &= mask - 1;
            }
        }
        return find_tail(t, needle, plan, oracle, p, last);
    }
#endif
    // Candidates are the anchor byte's occurrences, found by memchr.
    // Letters-only needles under folding look for both cases of their first
    // byte; each case's next occurrence is kept until passed.
    auto scan = [&](unsigned char c, size_t at) -> size_t {
        const void* hit = std::memchr(t + at, c, last - at + 1);
        return hit ? static_cast<const unsigned char*>(hit) - t : npos;
    };
    const unsigned char lower = fold_byte(nd[0]);
    const unsigned char upper = static_cast<unsigned char>(lower - 32);
    size_t next_lower = npos, next_upper = npos;
    if (anchor == npos) {
        next_lower = scan(lower, from);
        next_upper = scan(upper, from);
    }

    while (p <= last) {
        size_t candidate;
        if (anchor != npos) {
            const void* hit = std::memchr(t + p + anchor, nd[anchor], last - p + 1);
            if (!hit) return npos;
            candidate = static_cast<const unsigned char*>(hit) - t - anchor;
        } else {
            if (next_lower != npos && next_lower < p) next_lower = scan(lower, p);
            if (next_upper != npos && next_upper < p) next_upper = scan(upper, p);
            candidate = std::min(next_lower, next_upper);
            if (candidate == npos) return npos;
        }
        if (candidate > last) return npos;
        if (passes_check(plan, t + candidate) && equal_at(t + candidate, needle, plan) &&
            oracle.is_boundary(candidate))
            return candidate;
        p = candidate + 1;
    }
    return npos;
}

}  // namespace

namespace detail {

size_t find_at_boundary(std::string_view text, std::string_view needle, size_t from, size_t sync,
                        bool fold) {
    if (needle.empty() || from > text.size() || needle.size() > text.size() - from) return npos;
    return search_forward(text, needle, plan_search(needle, fold), from, sync);
}

size_t find_last_at_boundary(std::string_view text, std::string_view needle, bool fold) {
    const size_t n = text.size();
    const size_t m = needle.size();
    if (m == 0 || m > n) return npos;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* nd = reinterpret_cast<const unsigned char*>(needle.data());
    const SearchPlan plan = plan_search(needle, fold);
    const size_t anchor = plan.anchor;
    BackwardBoundaryOracle oracle(t);

    // Candidates are the needle's anchor byte found by memrchr, last first.
    // Letters-only needles under folding look for both cases of their first
    // byte; each case's last occurrence is kept until passed.
    auto scan_back = [&](unsigned char c, size_t at, size_t upto) -> size_t {
        const void* hit = last_byte(t + at, c, upto - at + 1);
        return hit ? static_cast<const unsigned char*>(hit) - t : npos;
    };
    const unsigned char lower = fold_byte(nd[0]);
    const unsigned char upper = static_cast<unsigned char>(lower - 32);
    size_t last_lower = npos, last_upper = npos;
    size_t p = n - m;  // the latest start still possible
    if (anchor == npos) {
        last_lower = scan_back(lower, 0, p);
        last_upper = scan_back(upper, 0, p);
    }
    for (;;) {
        size_t candidate;
        if (anchor != npos) {
            const size_t hit = scan_back(nd[anchor], anchor, p + anchor);
            if (hit == npos) return npos;
            candidate = hit - anchor;
        } else {
            if (last_lower != npos && last_lower > p) last_lower = scan_back(lower, 0, p);
            if (last_upper != npos && last_upper > p) last_upper = scan_back(upper, 0, p);
            if (last_lower == npos) candidate = last_upper;
            else if (last_upper == npos) candidate = last_lower;
            else candidate = std::max(last_lower, last_upper);
            if (candidate == npos) return npos;
        }
        if (passes_check(plan, t + candidate) && equal_at(t + candidate, needle, plan) &&
            oracle.is_boundary(candidate))
            return candidate;
        if (candidate == 0) return npos;
        p = candidate - 1;
    }
}

bool is_boundary_after_high(std::string_view text, size_t at) {
    if (at == 0 || at > text.size()) return at == 0;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    return (at - high_run_start(t, at, 0)) % 2 == 0;
}

size_t find_either(std::string_view text, size_t from, char a, char b) {
    const size_t n = text.size();
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    size_t p = from;
#if defined(QM_AVX2_SCANS)
    if (p < n && n - p >= 32 && __builtin_cpu_supports("avx2")) return find_either_avx2(t, n, p, a, b);
#endif
#if defined(QM_SSE2_SCANS)
    const __m128i want_a = _mm_set1_epi8(a);
    const __m128i want_b = _mm_set1_epi8(b);
    for (; p < n && n - p >= 16; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p));
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, want_a), _mm_cmpeq_epi8(block, want_b))));
        if (mask != 0) return p + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    for (; p < n; ++p)
        if (t[p] == static_cast<unsigned char>(a) || t[p] == static_cast<unsigned char>(b)) return p;
    return npos;
}

}  // namespace detail

int find_text(std::string_view text, std::string_view needle, int start, bool ignore_case) {
    if (start < 1) start = 1;
    const size_t from = static_cast<size_t>(start) - 1;
    if (from >= text.size()) return -1;
    if (needle.empty()) return 1;
    size_t hit = detail::find_at_boundary(text, needle, from, from, ignore_case);
    return hit == npos ? -1 : static_cast<int>(hit + 1);
}

int find_last(std::string_view text, std::string_view needle, std::optional<int> before,
              bool ignore_case) {
    size_t region = text.size();
    if (before) {
        if (*before < 1) return -1;
        region = std::min(text.size(), static_cast<size_t>(*before) - 1);
    }
    if (region == 0) return -1;
    if (needle.empty()) return 1;
    // A walk from the end: the first match met is the last one, and a byte
    // counts as a boundary only by what lies before it.
    const size_t hit = detail::find_last_at_boundary(text.substr(0, region), needle, ignore_case);
    return hit == npos ? -1 : static_cast<int>(hit + 1);
}

std::string mid_text(std::string_view text, int start, int count) {
    if (start < 1 || static_cast<size_t>(start) > text.size() || count <= 0) return {};
    return std::string(text.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(count)));
}

std::vector<std::string> split_text(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    const SearchPlan plan = plan_search(separator, false);
    size_t from = 0;
    for (;;) {
        // The walk resumes right after a separator, so that is where boundaries restart.
        size_t hit = search_forward(text, separator, plan, from, from);
        if (hit == npos) break;
        pieces.emplace_back(text.substr(from, hit - from));
        from = hit + separator.size();
    }
    if (from < text.size()) pieces.emplace_back(text.substr(from));
    return pieces;
}

std::string replace_text(std::string_view text, std::string_view find, std::string_view replacement,
                         bool case_sensitive) {
    std::string out;
    out.reserve(text.size());
    append_replaced(out, text, find, replacement, case_sensitive);
    return out;
}

void append_replaced(std::string& out, std::string_view text, std::string_view find,
                     std::string_view replacement, bool case_sensitive) {
    if (text.empty() || find.empty()) {
        out.append(text);
        return;
    }
    const SearchPlan plan = plan_search(find, !case_sensitive);
    size_t from = 0;
    for (;;) {
        size_t hit = search_forward(text, find, plan, from, from);
        if (hit == npos) break;
        out.append(text.substr(from, hit - from));
        out.append(replacement);
        from = hit + find.size();
    }
    out.append(text.substr(from));
}

namespace {

void replace_planned(std::string& text, std::string_view find, const SearchPlan& plan, std::string_view replacement,
                     std::string& scratch) {
    size_t hit = search_forward(text, find, plan, 0, 0);
    if (hit == npos) return;
    scratch.clear();
    size_t from = 0;
    do {
        scratch.append(text, from, hit - from);
        scratch.append(replacement);
        from = hit + find.size();
        hit = search_forward(text, find, plan, from, from);
    } while (hit != npos);
    scratch.append(text, from);
    text.swap(scratch);
}

}  // namespace

void replace_in_place(std::string& text, std::string_view find, std::string_view replacement,
                      bool case_sensitive, std::string& scratch) {
    if (text.empty() || find.empty()) return;
    replace_planned(text, find, plan_search(find, !case_sensitive), replacement, scratch);
}

void replace_in_place(std::string& text, const FoldedMarker& find, std::string_view replacement,
                      std::string& scratch) {
    if (text.empty() || find.text().empty()) return;
    replace_planned(text, find.folded_, find.search_plan(), replacement, scratch);
}

void fold_with_case_bits(std::string_view text, std::string& folded, std::string& case_bits) {
    folded.resize(text.size());
    case_bits.assign(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = fold_byte(static_cast<unsigned char>(text[i]));
        folded[i] = static_cast<char>(c);
        if (c >= 'a' && c <= 'z') case_bits[i] = 0x20;
    }
}

FoldedMarker::FoldedMarker(std::string_view marker) : marker_(marker), plan_(plan_search(marker, true)) {
    fold_with_case_bits(marker, folded_, case_bits_);
#if defined(QM_AVX2_SCANS)
    wide_ = scans_blocks(plan_) && __builtin_cpu_supports("avx2");
#endif
}

detail::SearchPlan FoldedMarker::search_plan() const {
    // The needle searched is the folded copy: a folded search compares it
    // with the case bits. A marker without a letter is searched exactly.
    detail::SearchPlan plan = plan_;
    if (plan.fold) plan.case_bits = reinterpret_cast<const unsigned char*>(case_bits_.data());
    return plan;
}

QM_ALWAYS_INLINE size_t FoldedMarker::search(std::string_view text, size_t from, size_t sync) const {
#if defined(QM_AVX2_SCANS)
    const size_t m = folded_.size();
    if (wide_ && text.size() >= m && from <= text.size() - m && text.size() - m - from >= 31)
        return scan_avx2(text, folded_, plan_,
                         plan_.fold ? reinterpret_cast<const unsigned char*>(case_bits_.data()) : nullptr, from,
                         sync);
#endif
    return search_forward(text, folded_, search_plan(), from, sync);
}

int FoldedMarker::find(std::string_view text, int start) const {
    if (start < 1) start = 1;
    const size_t from = static_cast<size_t>(start) - 1;
    if (from >= text.size()) return -1;
    if (marker_.empty()) return 1;
    const size_t hit = search(text, from, from);
    return hit == npos ? -1 : static_cast<int>(hit + 1);
}

ExactMarker::ExactMarker(std::string_view marker) : marker_(marker), plan_(plan_search(marker, false)) {}

int ExactMarker::find(std::string_view text, int start) const {
    if (start < 1) start = 1;
    const size_t from = static_cast<size_t>(start) - 1;
    if (from >= text.size()) return -1;
    if (marker_.empty()) return 1;
    if (marker_.size() > text.size() - from) return -1;
    const size_t hit = search_forward(text, marker_, plan_, from, from);
    return hit == npos ? -1 : static_cast<int>(hit + 1);
}

void ExactMarker::append_replaced(std::string& out, std::string_view text, std::string_view replacement) const {
    size_t hit = text.empty() ? npos : search_forward(text, marker_, plan_, 0, 0);
    if (hit == npos) {
        out.append(text);
        return;
    }
    out.reserve(out.size() + text.size());
    size_t from = 0;
    do {
        out.append(text.substr(from, hit - from));
        out.append(replacement);
        from = hit + marker_.size();
        hit = search_forward(text, marker_, plan_, from, from);
    } while (hit != npos);
    out.append(text.substr(from));
}

size_t FoldedMarker::find_at(std::string_view text, size_t from, size_t sync) const {
    return search(text, from, sync);
}

}  // namespace qm
