#include "collect/attribute_lookup.h"

#include <bit>
#include <cstring>

#include "text/vector_scans.h"

#if defined(QM_SSE2_SCANS)
#include <emmintrin.h>
// Short sources are read as bit masks made with SSE2; elsewhere every source
// takes the searches.
#define QM_SHORT_ATTRIBUTES 1
#endif
#if defined(QM_AVX2_SCANS)
#include <immintrin.h>
#endif

#include "text/gbk.h"
#include "text/text_between.h"
#include "text/text_primitives.h"

namespace qm {

namespace {

constexpr size_t npos = std::string_view::npos;
constexpr std::string_view kObjectLeft = "{\"desc\":\"";


// The first match of `marker` (ASCII case folded) at a boundary at or after
// `from`, boundaries counted from the first byte. For short markers led by a
// byte that is no letter (a value's end): memchr finds the candidates over
// the stretch where the marker still fits, no plan is needed.
size_t find_rare_led(std::string_view text, std::string_view marker, size_t from) {
    const size_t n = text.size();
    const size_t m = marker.size();
    if (m > n || from > n - m) return npos;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* k = reinterpret_cast<const unsigned char*>(marker.data());
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    const size_t last = n - m;
    for (size_t p = from; p <= last;) {
        const void* hit = std::memchr(t + p, k[0], last - p + 1);
        if (!hit) return npos;
        const size_t at = static_cast<size_t>(static_cast<const unsigned char*>(hit) - t);
        size_t i = 1;
        while (i < m && fold(t[at + i]) == fold(k[i])) ++i;
        if (i == m && detail::is_boundary(text, at)) return at;
        p = at + 1;
    }
    return npos;
}

// What text_between gives once its left marker is known to end at the
// 0-based offset `start`: the text up to the right marker, one byte, found
// from there. Every left marker here ends in ":", so boundaries after it are
// the same counted from it or from the first byte.
std::string_view value_after(std::string_view text, size_t start, char right) {
    if (start >= text.size()) return {};
    const size_t end = find_rare_led(text, std::string_view(&right, 1), start);
    if (end == npos || end <= start) return {};
    return text.substr(start, end - start);
}

// A value ends at a quote, or at ";" when that comes sooner; `retry_from`
// (npos for none) is where the left marker without its quotes ends, for a
// value that has no ";" after its own marker at all.
std::string pair_from(std::string_view text, size_t start, size_t retry_from) {
    const std::string_view value = value_after(text, start, '"');
    if (value.empty()) return {};
    // Without a retry only a ";" inside the value can shorten it.
    const std::string_view within = retry_from == npos ? text.substr(0, start + value.size()) : text;
    std::string_view shorter = value_after(within, start, ';');
    if (shorter.empty() && retry_from != npos) shorter = value_after(text, retry_from, ';');
    return std::string(!shorter.empty() && shorter.size() < value.size() ? shorter : value);
}

// The working copy is the source with every "&nbsp" (ASCII case folded, at a
// boundary) made ";". Such matches never overlap: each holds one "&".
constexpr std::string_view kNbsp = "&nbsp";

// Whether the working copy has a ";" for a "&nbsp" at `at`.
bool nbsp_at(std::string_view text, size_t at) {
    if (text.size() - at < kNbsp.size() || text[at] != '&') return false;
    for (size_t i = 1; i < kNbsp.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[at + i]);
        if (c >= 'A' && c <= 'Z') c += 32;
        if (c != static_cast<unsigned char>(kNbsp[i])) return false;
    }
    return detail::is_boundary(text, at);
}

// Where the working copy has its first ";" at a boundary at or after
// `start` and before `limit`, found in the source: a ";" or a "&nbsp".
size_t work_semicolon(std::string_view text, size_t start, size_t limit) {
    const std::string_view within = text.substr(0, limit);
    for (size_t p = start;;) {
        const size_t at = detail::find_either(within, p, ';', '&');
        if (at == npos) return npos;
        if (text[at] == ';' ? detail::is_boundary(text, at) : nbsp_at(text, at)) return at;
        p = at + 1;
    }
}

// The working copy's text for the source's [from, to), which ends at a quote
// (so no "&nbsp" reaches past it), and its length.
std::string work_text(std::string_view text, size_t from, size_t to, size_t* length = nullptr) {
    std::string out;
    size_t copied = from;
    size_t dropped = 0;
    const std::string_view within = text.substr(0, to);
    for (size_t at = within.find('&', from); at != npos; at = within.find('&', at + 1)) {
        if (!nbsp_at(text, at)) continue;
        if (length) {
            dropped += kNbsp.size() - 1;
            continue;
        }
        out.append(text, copied, at - copied);
        out += ';';
        copied = at + kNbsp.size();
    }
    if (length) *length = to - from - dropped;
    else out.append(text, copied, to - copied);
    return out;
}

// pair_from on the working copy, read from the source itself: `start` and
// `retry_from` are offsets of the source, where the copy has the same text
// but for its ";"s.
std::string pair_from_source(std::string_view text, size_t start, size_t retry_from) {
    if (start >= text.size()) return {};
    const size_t quote = find_rare_led(text, "\"", start);
    if (quote == npos || quote <= start) return {};
    // Without a retry only a ";" inside the value can shorten it.
    size_t from = start;
    size_t end = work_semicolon(text, start, retry_from == npos ? quote : text.size());
    if ((end == npos || end <= start) && retry_from != npos && retry_from < text.size()) {
        from = retry_from;
        end = work_semicolon(text, retry_from, text.size());
    }
    if (end != npos && end > from) {
        // The shorter value holds no ";" of the copy: its text is the source's.
        // Cut from the value's own start before its quote, it is the part of
        // the value before a ";" of the copy, so shorter; else it is measured.
        const bool inside = from == start && end < quote;
        size_t value_length = 0;
        if (!inside) work_text(text, start, quote, &value_length);
        if (inside || end - from < value_length) return std::string(text.substr(from, end - from));
    }
    return work_text(text, start, quote);
}

// A found value loses its ";"s, the last step of every lookup. Only a ";"
// the replacement would find is worth a pass.
void drop_semicolons(std::string& value) {
    if (value.find(';') != std::string::npos) value = replace_text(value, ";", "");
}

// A short source: at most one bit per byte in a 64-bit mask.
constexpr size_t kShortMax = 64;

// The bits at or above `at`.
std::uint64_t from_bit(size_t at) { return at >= 64 ? 0 : ~std::uint64_t{0} << at; }

#if defined(QM_SHORT_ATTRIBUTES)
// The trail bytes of two-byte characters, from the bytes of 0x80 and above:
// a run of them starts at a boundary (after an ASCII byte or at the start),
// so its trails are every second byte from its start and the byte after it
// when its length is odd. Adding a run's start bit clears the run and sets
// the byte after it, which picks the runs whose start has a given parity.
std::uint64_t trail_bytes(std::uint64_t high) {
    constexpr std::uint64_t even = 0x5555555555555555ull;
    const std::uint64_t starts = high & ~(high << 1);
    std::uint64_t trails = 0;
    for (const std::uint64_t parity : {even, ~even}) {
        const std::uint64_t sum = high + (starts & parity);
        const std::uint64_t runs = (high & ~sum) | (sum & ~high);  // those runs, each with its byte after
        trails |= runs & ~parity;
    }
    return trails;
}
#endif

// "nbsp" as a little-endian word, each letter with its case bit set.
constexpr std::uint32_t kNbspWord = 'n' | 'b' << 8 | 's' << 16 | std::uint32_t{'p'} << 24;

// The size of 分类 in GBK.
constexpr size_t kCategory = 4;

std::uint32_t load_word32(const unsigned char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint64_t load_word(const unsigned char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether "nbsp" (any case) follows the "&" at `at`; the caller knows `at`
// to be a boundary.
bool nbsp_follows(std::string_view text, size_t at) {
    if (text.size() - at < kNbsp.size()) return false;
    std::uint32_t word;
    std::memcpy(&word, text.data() + at + 1, sizeof word);
    return (word | 0x20202020u) == kNbspWord;
}

// What a longer source's one pass finds: the colons no quote stands before,
// in order, into `colons`, and its first "{"s.
struct ColonList {
    static constexpr int kMaxBraces = 8;
    ColonList(std::uint16_t* into, int room) : colons(into), capacity(room) {}

    std::uint16_t* colons;
    int capacity;
    int colon_count = 0, brace_count = 0;
    bool more_braces = false;
    std::uint16_t braces[kMaxBraces];

    // False when the colons do not fit.
    bool add(const unsigned char* t, size_t at) {
        if (t[at] == ':') {
            if (colon_count == capacity) return false;
            colons[colon_count++] = static_cast<std::uint16_t>(at);
        } else if (brace_count < kMaxBraces) {
            braces[brace_count++] = static_cast<std::uint16_t>(at);
        } else {
            more_braces = true;
        }
        return true;
    }
};

#if defined(QM_AVX2_SCANS)
// The offsets of the 32 bytes at `at` where a colon without a quote before
// it or a "{" stands; `at` is 1 or more.
__attribute__((target("avx2"), always_inline)) inline unsigned colons_and_braces_avx2(const unsigned char* at) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
    const __m256i wanted =
        _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(before, _mm256_set1_epi8('"')),
                                            _mm256_cmpeq_epi8(block, _mm256_set1_epi8(':'))),
                        _mm256_cmpeq_epi8(block, _mm256_set1_epi8('{')));
    return static_cast<unsigned>(_mm256_movemask_epi8(wanted));
}

// ColonList's pass over the offsets from 1 of a text of 33 bytes or more, 64
// a step, then by 32; the last step overlaps the one before it.
__attribute__((target("avx2"))) bool find_colons_avx2(const unsigned char* t, size_t n, ColonList& list) {
    size_t from = 1;
    for (; from + 64 <= n; from += 64) {
        std::uint64_t mask = colons_and_braces_avx2(t + from) |
                             std::uint64_t{colons_and_braces_avx2(t + from + 32)} << 32;
        for (; mask != 0; mask &= mask - 1)
            if (!list.add(t, from + static_cast<size_t>(std::countr_zero(mask)))) return false;
    }
    while (from < n) {
        const size_t at = from + 32 <= n ? from : n - 32;
        unsigned mask = colons_and_braces_avx2(t + at) & ~0u << (from - at);  // the overlap was looked at already
        for (; mask != 0; mask &= mask - 1)
            if (!list.add(t, at + static_cast<size_t>(std::countr_zero(mask)))) return false;
        from = at + 32;
    }
    return true;
}
#endif

}  // namespace

std::string lookup_attribute(std::string_view source, std::string_view name) {
    return AttributeSource(source).lookup(name);
}

AttributeName::Key::Key(std::string k)
    : key(std::move(k)),
      has_quote(key.find('"') != std::string::npos),
      // A key: match in the source is one in the working copy, and the other
      // way round, unless it could hold a "&nbsp", a ";" made of one, or start
      // inside one.
      direct(!has_quote && key.find_first_of("&;") == std::string::npos &&
             (key.empty() || std::string_view("nbspNBSP").find(key[0]) == std::string_view::npos)),
      bare(key + ":"),
      with_quote("\"" + key + ":"),
      with_semicolon(";" + key + ":"),
      bare_unquoted(replace_text(bare.text(), "\"", "")),
      with_quote_unquoted(replace_text(with_quote.text(), "\"", "")),
      with_semicolon_unquoted(replace_text(with_semicolon.text(), "\"", "")),
      object_right("\",\"name\":\"" + key + "\""),
      whole(key) {}

AttributeName::AttributeName(std::string_view name)
    : name_(name), keys_{Key(std::string(name)), Key(std::string(name) + "分类"_gbk)} {
    short_walk_ = keys_[0].direct && keys_[1].direct;
    // Padded with zeros to whole words, which the word compares read; they
    // mask off the bytes past the name.
    fold_with_case_bits(name_, folded_, case_bits_);
    const size_t padded = (name_.size() + 7) / 8 * 8;
    folded_.resize(padded, '\0');
    case_bits_.resize(padded, '\0');
    // The walks over a source compare 分类 (4 bytes) and 分类: as words.
    const std::string_view suffix = keys_[1].bare.text().substr(name_.size());
    std::memcpy(&category_, suffix.data(), kCategory);
    std::memcpy(&suffix_, suffix.data(), kCategory + 1);
}

AttributeSource::AttributeSource(std::string_view source) : AttributeSource(source, own_) {}

AttributeSource::AttributeSource(std::string_view source, std::string& scratch)
    : source_(source), scratch_(scratch), work_(source) {}

std::string_view AttributeSource::work() const {
    if (work_made_) return work_;
    work_made_ = true;
    // "&nbsp" ends a value like ";" does; a source without one stands as it is.
    // Each match ends in an ASCII byte, so boundaries after it are the same
    // counted from it or from the first byte.
    size_t hit = find_rare_led(source_, kNbsp, 0);
    if (hit == npos) return work_;
    scratch_.clear();
    size_t from = 0;
    do {
        scratch_.append(source_, from, hit - from);
        scratch_ += ';';
        from = hit + kNbsp.size();
        hit = find_rare_led(source_, kNbsp, from);
    } while (hit != npos);
    scratch_.append(source_, from);
    work_ = scratch_;
    return work_;
}

std::string AttributeSource::lookup(std::string_view name) const { return lookup(AttributeName(name)); }

std::string AttributeSource::lookup(const AttributeName& name) const {
    if (name.short_walk_) {
#if defined(QM_SHORT_ATTRIBUTES)
        if (source_.size() <= kShortMax) {
            make_short_shape();
            return short_lookup(name);
        }
#endif
        // An empty name's key: is the colon alone, which a quote may lead.
        if (!name.name_.empty() && long_shape()) return long_lookup(name);
    }
    for (const AttributeName::Key& key : name.keys_) {
        std::string value = pair_value(key);
        if (value.empty()) value = object_value(key);
        drop_semicolons(value);
        if (!value.empty()) return value;
    }
    return {};
}

void AttributeSource::make_short_shape() const {
#if defined(QM_SHORT_ATTRIBUTES)
    if (shape_made_) return;
    shape_made_ = true;
    const size_t n = source_.size();
    Shape& s = shape_;
    // Zeros after the source: reads of a word past its end find no marker byte.
    std::memset(s.bytes, 0, sizeof s.bytes);
    if (n > 0) std::memcpy(s.bytes, source_.data(), n);
    std::uint64_t high = 0, quotes = 0, semicolons = 0, amps = 0, braces = 0;
    for (size_t at = 0; at < n; at += 16) {
        const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(s.bytes + at));
        const auto where = [&](char c) {
            return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))))}
                   << at;
        };
        high |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(block))} << at;
        quotes |= where('"');
        semicolons |= where(';');
        amps |= where('&');
        braces |= where('{');
    }
    s.boundaries = ~trail_bytes(high) & ~from_bit(n);
    s.quotes = quotes & s.boundaries;
    s.semicolons = semicolons & s.boundaries;
    s.braces = braces != 0;
    s.nbsps = 0;
    for (std::uint64_t left = amps & s.boundaries; left != 0; left &= left - 1) {
        const size_t at = static_cast<size_t>(std::countr_zero(left));
        std::uint32_t word;
        std::memcpy(&word, s.bytes + at + 1, sizeof word);
        if ((word | 0x20202020u) == kNbspWord) s.nbsps |= std::uint64_t{1} << at;
    }
#endif
}

// The rules on a short source's masks. Both keys are found in one walk over
// the boundaries where the name starts: a key: is the name then ":", the
// other the name then 分类:.
std::string AttributeSource::short_lookup(const AttributeName& name) const {
#if defined(QM_SHORT_ATTRIBUTES)
    const Shape& s = shape_;
    const size_t n = source_.size();
    const size_t m = name.name_.size();
    std::uint64_t starts = s.boundaries;
    if (m > 0) {
        const __m128i want = _mm_set1_epi8(name.folded_[0]);
        const __m128i fold = _mm_set1_epi8(name.case_bits_[0]);
        std::uint64_t same = 0;
        for (size_t at = 0; at < n; at += 16) {
            const __m128i block = _mm_or_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(s.bytes + at)), fold);
            same |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, want)))} << at;
        }
        starts &= same;
    }
    std::uint64_t keys[2] = {0, 0};  // where name: and name分类: start
    for (; starts != 0; starts &= starts - 1) {
        const size_t p = static_cast<size_t>(std::countr_zero(starts));
        // Later starts have still less room for the name and its ":".
        if (p + m >= n) break;
        bool same = true;
        for (size_t i = 0; same && i < m; i += 8) {
            std::uint64_t differ = (load_word(s.bytes + p + i) |
                                    load_word(reinterpret_cast<const unsigned char*>(name.case_bits_.data()) + i)) ^
                                   load_word(reinterpret_cast<const unsigned char*>(name.folded_.data()) + i);
            if (m - i < 8) differ &= (std::uint64_t{1} << 8 * (m - i)) - 1;
            same = differ == 0;
        }
        if (!same) continue;
        const unsigned char* after = s.bytes + p + m;
        if (*after == ':') keys[0] |= std::uint64_t{1} << p;
        else if ((load_word(after) & 0xFFFFFFFFFFull) == name.suffix_) keys[1] |= std::uint64_t{1} << p;
    }
    // The forms as pair_value's walk notes them: a key: led by a quote, or
    // by a ";" or "&nbsp" (a ";" of the working copy).
    const auto lowest = [](std::uint64_t bits) { return bits == 0 ? npos : static_cast<size_t>(std::countr_zero(bits)); };
    Forms forms[2];
    for (int k = 0; k < 2; ++k) {
        forms[k].first = lowest(keys[k]);
        forms[k].quoted = lowest(keys[k] & s.quotes << 1);
        forms[k].after_semicolon = lowest(keys[k] & (s.semicolons << 1 | s.nbsps << kNbsp.size()));
    }
    return read_forms<true>(name, forms);
#else
    (void)name;
    return {};
#endif
}

// The rules' value for one form on the masks, as pair_from_source finds it.
AttributeSource::Span AttributeSource::short_span(size_t start, size_t retry_from) const {
    const size_t n = source_.size();
    if (start >= n) return {0, kNoValue};
    const Shape& s = shape_;
    const std::uint64_t quotes = s.quotes & from_bit(start);
    if (quotes == 0) return {0, kNoValue};
    const size_t quote = static_cast<size_t>(std::countr_zero(quotes));
    if (quote == start) return {0, kNoValue};
    const std::uint64_t ends = s.semicolons | s.nbsps;  // the working copy's ";"s
    std::uint64_t later = ends & from_bit(start);
    if (retry_from == npos) later &= ~from_bit(quote);
    size_t from = start;
    size_t end = later != 0 ? static_cast<size_t>(std::countr_zero(later)) : npos;
    if ((end == npos || end == start) && retry_from != npos && retry_from < n) {
        from = retry_from;
        later = ends & from_bit(retry_from);
        end = later != 0 ? static_cast<size_t>(std::countr_zero(later)) : npos;
    }
    const std::uint64_t inside = from_bit(start) & ~from_bit(quote);
    if (end != npos && end > from) {
        if (from == start && end < quote) return {start, end};
        // Each "&nbsp" of the value is one byte of the working copy.
        const size_t length =
            quote - start - (kNbsp.size() - 1) * static_cast<size_t>(std::popcount(s.nbsps & inside));
        if (end - from < length) return {from, end};
    }
    // Up to the quote: plain when the working copy has no ";" in it.
    return (ends & inside) == 0 ? Span{start, quote} : Span{0, kNotPlain};
}

// The forms of the two keys in their order, then each key's object: "key:
// (with its retry), ;key:, key:. A plain value is made into a string once,
// as the result; any other is read by pair_from_source.
template <bool FromMasks>
std::string AttributeSource::read_forms(const AttributeName& name, const Forms (&forms)[2]) const {
    for (int k = 0; k < 2; ++k) {
        const Forms& f = forms[k];
        if (f.first != npos) {
            const size_t length = name.keys_[k].key.size() + 1;
            const auto span = [&](size_t start, size_t retry_from) {
                if constexpr (FromMasks) return short_span(start, retry_from);
                else return Span{start, plain_value_end(start, retry_from)};
            };
            Span value{0, kNoValue};
            if (f.quoted != npos) value = span(f.quoted + length, f.first + length);
            if (value.end == kNoValue && f.after_semicolon != npos) value = span(f.after_semicolon + length, npos);
            if (value.end == kNoValue) value = span(f.first + length, npos);
            // A plain value holds no ";" at a boundary: nothing to remove.
            if (value.end != kNoValue && value.end != kNotPlain)
                return std::string(source_.substr(value.from, value.end - value.from));
            if (value.end == kNotPlain) {
                std::string general = general_pair_value(f.quoted, f.after_semicolon, f.first, length);
                if (!general.empty()) {
                    drop_semicolons(general);
                    if (!general.empty()) return general;
                    continue;  // a value of ";"s alone, before any object
                }
            }
        }
        if (FromMasks ? shape_.braces : has_objects_ != 0) {
            std::string value = object_value(name.keys_[k]);
            drop_semicolons(value);
            if (!value.empty()) return value;
        }
    }
    return {};
}

bool AttributeSource::long_shape() const {
    if (colon_count_ != kNotMade) return colon_count_ >= 0;
    const std::string_view text = source_;
    if (text.size() > UINT16_MAX) {  // offsets kept in 16 bits
        colon_count_ = kTooMany;
        return false;
    }
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    ColonList list(colons_, kMaxColons);
    // The first byte has no byte before it to look at.
    if (!text.empty() && (t[0] == ':' || t[0] == '{')) list.add(t, 0);
    bool complete = true;
#if defined(QM_AVX2_SCANS)
    if (text.size() > 32 && __builtin_cpu_supports("avx2")) {
        complete = find_colons_avx2(t, text.size(), list);
    } else
#endif
    {
        for (size_t at = 1; complete && at < text.size(); ++at)
            if ((t[at] == ':' && t[at - 1] != '"') || t[at] == '{') complete = list.add(t, at);
    }
    if (!complete) {
        colon_count_ = kTooMany;
        return false;
    }
    colon_count_ = list.colon_count;
    // The 4 bytes before each colon as a word (zeros before the text).
    for (int c = 0; c < colon_count_; ++c) {
        const size_t colon = colons_[c];
        std::uint32_t word = 0;
        if (colon >= kCategory) word = load_word32(t + colon - kCategory);
        else std::memcpy(reinterpret_cast<unsigned char*>(&word) + kCategory - colon, t, colon);
        before_colon_[c] = word;
    }
    // Whether an object's left marker is somewhere, as object_value asks it;
    // left for it to find when there are many "{"s.
    if (!list.more_braces) {
        // `"desc":"` after the "{" as one word, its letters given their case bit.
        constexpr std::uint64_t kCaseBits = 0x20202020'00ull;  // bytes 1 to 4
        std::uint64_t marker;
        std::memcpy(&marker, kObjectLeft.data() + 1, sizeof marker);
        has_objects_ = 0;
        for (int i = 0; i < list.brace_count && !has_objects_; ++i) {
            const size_t at = list.braces[i];
            has_objects_ = text.size() - at >= kObjectLeft.size() && (load_word(t + at + 1) | kCaseBits) == marker &&
                           detail::is_boundary(text, at);
        }
    }
    return true;
}

// The rules on a longer source. Every key: ends in a colon with no quote
// before it (a name with a quote is never read here): the name just before
// such a colon at a boundary is a key:, the name and 分类 the other key:, and
// they are noted as pair_value's walk notes them. A plain value is made into
// a string once, as the result.
std::string AttributeSource::long_lookup(const AttributeName& name) const {
    const std::string_view text = source_;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    const size_t m = name.name_.size();
    const auto* folded = reinterpret_cast<const unsigned char*>(name.folded_.data());
    const auto* case_bits = reinterpret_cast<const unsigned char*>(name.case_bits_.data());
    // A name of up to 8 bytes is compared as one word where the text has room.
    const std::uint64_t name_mask = m >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << 8 * m) - 1;
    const std::uint64_t name_word = load_word(folded) & name_mask, name_case = load_word(case_bits) & name_mask;
    Forms forms[2];
    const auto note = [&](Forms& f, size_t p) __attribute__((always_inline)) {
        if (m <= 8 && p + 8 <= n) {
            if (((load_word(t + p) | name_case) & name_mask) != name_word) return;
        } else {
            for (size_t i = 0; i < m; ++i)
                if ((t[p + i] | case_bits[i]) != folded[i]) return;
        }
        if (!detail::is_boundary(text, p)) return;
        if (f.first == npos) f.first = p;
        if (p == 0) return;
        const char lead = text[p - 1];
        if (f.quoted == npos && lead == '"' && detail::is_boundary(text, p - 1)) f.quoted = p;
        if (f.after_semicolon == npos &&
            ((lead == ';' && detail::is_boundary(text, p - 1)) ||
             (p >= kNbsp.size() && text[p - kNbsp.size()] == '&' && nbsp_follows(text, p - kNbsp.size()) &&
              detail::is_boundary(text, p - kNbsp.size()))))
            f.after_semicolon = p;
    };
    const unsigned char last = folded[m - 1], last_case = case_bits[m - 1];
    for (int c = 0; c < colon_count_; ++c) {
        const size_t colon = colons_[c];
        // Before the colon: the name's last byte, or 分类 after the name.
        const std::uint32_t before = before_colon_[c];
        if (colon >= m && ((before >> 24) | last_case) == last) note(forms[0], colon - m);
        if (colon >= m + kCategory && before == name.category_) note(forms[1], colon - kCategory - m);
    }
    return read_forms<false>(name, forms);
}

// pair_value's forms each through pair_from_source, when one is not plain.
// The forms before it have no value either way.
std::string AttributeSource::general_pair_value(size_t quoted, size_t after_semicolon, size_t first,
                                                size_t length) const {
    const struct {
        size_t at, retry_from;
    } forms[] = {{quoted, quoted != npos ? first + length : npos}, {after_semicolon, npos}, {first, npos}};
    for (const auto& form : forms) {
        if (form.at == npos) continue;
        std::string value = pair_from_source(source_, form.at + length, form.retry_from);
        if (!value.empty()) return value;
    }
    return {};
}

// Where pair_from_source's value ends when it is plain: a walk over its
// characters to the first quote or ";" (or "&nbsp") of the working copy; a
// ";" first ends the value when some quote follows. kNoValue for an empty
// value; kNotPlain for a ";" at its very start, or a quote first when the
// retry could find a shorter value elsewhere: pair_from_source decides.
size_t AttributeSource::plain_value_end(size_t start, size_t retry_from) const {
    const std::string_view text = source_;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = start; i < text.size();) {
        const unsigned char c = t[i];
        if (c >= 0x80) {
            i += 2;
            continue;
        }
        if (c == '"') {
            if (i == start) return kNoValue;
            return retry_from == npos || retry_from == start ? i : kNotPlain;
        }
        if (c == ';' || (c == '&' && nbsp_follows(text, i))) {
            if (i == start) return kNotPlain;
            for (size_t q = i + 1; q < text.size(); ++q) {
                const void* hit = std::memchr(t + q, '"', text.size() - q);
                if (!hit) break;
                q = static_cast<size_t>(static_cast<const unsigned char*>(hit) - t);
                if (detail::is_boundary(text, q)) return i;
            }
            return kNoValue;
        }
        ++i;
    }
    return kNoValue;  // no quote ends a value
}

// "key:value" pairs in the working copy: the first "key: wins, then the first
// ;key:, then the first key:, each only when its value is not empty. A key
// whose matches are the same in the source is looked up there, so most
// sources are never copied.
std::string AttributeSource::pair_value(const AttributeName::Key& key) const {
    if (key.has_quote) return quoted_pair_value(key);
    const bool direct = key.direct;
    const std::string_view text = direct ? source_ : work();
    const size_t bare_at = key.bare.find_at(text, 0, 0);
    if (bare_at == npos) return {};
    // Without a quote in the key, "key: or ;key: at a boundary is key: at the
    // boundary after it (the lead byte is ASCII): walking the key:'s finds
    // both, and the walk stops as soon as the form wanted is known. Each form
    // is kept as the offset of its key:.
    size_t walked = bare_at;
    size_t quote_at = npos, semicolon_at = npos;
    const auto note = [&](size_t at) {
        if (at == 0) return;
        const char lead = text[at - 1];
        if (lead == '"' && quote_at == npos && detail::is_boundary(text, at - 1)) quote_at = at;
        if (semicolon_at == npos && ((lead == ';' && detail::is_boundary(text, at - 1)) ||
                                     (direct && at >= kNbsp.size() && nbsp_at(text, at - kNbsp.size()))))
            semicolon_at = at;
    };
    const auto walk_until = [&](const size_t& found) {
        while (found == npos && walked != npos) {
            walked = key.bare.find_at(text, walked + 1, walked);
            if (walked != npos) note(walked);
        }
    };
    const auto value_from = [&](size_t start, size_t retry_from) {
        return direct ? pair_from_source(text, start, retry_from) : pair_from(text, start, retry_from);
    };
    note(bare_at);
    const size_t length = key.bare.text().size();
    walk_until(quote_at);
    if (quote_at != npos) {
        // The retry's marker, "key: without its quote, is key:.
        std::string value = value_from(quote_at + length, bare_at + length);
        if (!value.empty()) return value;
    }
    walk_until(semicolon_at);
    if (semicolon_at != npos) {
        std::string value = value_from(semicolon_at + length, npos);
        if (!value.empty()) return value;
    }
    return value_from(bare_at + length, npos);
}

// The same rules for a key holding a quote: each form is searched on its own,
// and every form with a quote has a retry without its quotes.
std::string AttributeSource::quoted_pair_value(const AttributeName::Key& key) const {
    const struct {
        const FoldedMarker& left;
        const FoldedMarker& unquoted;
    } forms[] = {{key.with_quote, key.with_quote_unquoted},
                 {key.with_semicolon, key.with_semicolon_unquoted},
                 {key.bare, key.bare_unquoted}};
    const std::string_view text = work();
    for (const auto& form : forms) {
        const size_t at = form.left.find_at(text, 0, 0);
        if (at == npos) continue;
        size_t retry_from = npos;
        if (form.left.text().find('"') != std::string_view::npos) {
            const size_t unquoted_at = form.unquoted.find_at(text, 0, 0);
            if (unquoted_at != npos) retry_from = unquoted_at + form.unquoted.text().size();
        }
        std::string value = pair_from(text, at + form.left.text().size(), retry_from);
        if (!value.empty()) return value;
    }
    return {};
}

// {"desc":"value","name":"key"} objects; the last one of the key wins.
std::string AttributeSource::object_value(const AttributeName::Key& key) const {
    // Both markers must be somewhere before the walk from the end is worth it;
    // the right one holds the key.
    if (has_objects_ < 0) has_objects_ = find_rare_led(source_, kObjectLeft, 0) != npos;
    if (!has_objects_) return {};
    const bool key_present = key.key.empty() ? !source_.empty() : key.whole.find_at(source_, 0, 0) != npos;
    if (!key_present) return {};
    int position = 0;
    return text_between(source_, kObjectLeft, key.object_right.text(), 0, 0, &position, true);
}

}  // namespace qm
