// Compares the fast primitives with a plain character-by-character walk on
// many random GBK-like texts, where trail bytes look like ASCII markers.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "text/text_between.h"
#include "text/text_primitives.h"

namespace qm {
namespace {

// ---- the reference: one character at a time, nothing clever ----

unsigned char byte_at(const std::string& s, size_t i) { return static_cast<unsigned char>(s[i]); }
// Folds ASCII letters only: bytes 0x80 and up never change, so GBK lead and trail bytes always
// compare exactly.
unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The size check comes first so the loop never reads past the text; it relies on i being at most
// text.size().
bool matches_at(const std::string& text, const std::string& needle, size_t i, bool ignore_case) {
    if (text.size() - i < needle.size()) return false;
    for (size_t k = 0; k < needle.size(); ++k) {
        unsigned char a = byte_at(text, i + k), b = byte_at(needle, k);
        if (ignore_case ? fold(a) != fold(b) : a != b) return false;
    }
    return true;
}

// Next character boundary after i; a lead byte at the very end ends the walk.
size_t next_char(const std::string& text, size_t i) {
    // Stepping over the trail byte keeps a needle such as "[" from matching the trail half of a
    // two-byte character.
    if (byte_at(text, i) >= 0x80) return i + 1 >= text.size() ? text.size() : i + 2;
    return i + 1;
}

// start is 1-based and values below 1 count as 1. Matches are tried only at character boundaries,
// and the result is a 1-based position or -1. An empty needle is found at 1 when the searched
// region is nonempty: for "ab", start 3 gives from = 2, an empty region, and so -1.
int ref_find_text(const std::string& text, const std::string& needle, int start, bool ignore_case) {
    if (start < 1) start = 1;
    const size_t from = static_cast<size_t>(start) - 1;
    const bool region_empty = from >= text.size();
    if (needle.empty()) return region_empty ? -1 : 1;
    for (size_t i = from; i < text.size(); i = next_char(text, i))
        if (matches_at(text, needle, i, ignore_case)) return static_cast<int>(i + 1);
    return -1;
}

int ref_find_last(const std::string& text, const std::string& needle, std::optional<int> before,
                  bool ignore_case) {
    // before limits the region to the first before-1 bytes, and a match must end inside it. For
    // "abab" with before 3 the region is 2, so "ab" is found only at 1: the hit at index 2 would
    // end at 4.
    size_t region = text.size();
    if (before) region = *before < 1 ? 0 : std::min(text.size(), static_cast<size_t>(*before) - 1);
    if (needle.empty()) return region > 0 ? 1 : -1;
    int found = -1;
    // The walk always starts at byte 0 so that boundaries come out right, and the last hit wins.
    for (size_t i = 0; i < text.size(); i = next_char(text, i))
        if (i + needle.size() <= region && matches_at(text, needle, i, ignore_case)) found = static_cast<int>(i + 1);
    return found;
}

// Works like a 1-based Mid: a start outside 1..size or a count of 0 or less gives empty, and
// substr clips a count that runs past the end.
std::string ref_mid(const std::string& text, long long start, long long count) {
    if (start < 1 || start > static_cast<long long>(text.size()) || count <= 0) return {};
    return text.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(count));
}

// Separators count only at character boundaries. Empty pieces between adjacent separators are
// kept, but a trailing separator adds no last piece: "a,b," gives a and b, while ",a" gives an
// empty piece and then a.
std::vector<std::string> ref_split(const std::string& text, const std::string& sep) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    if (sep.empty()) return {text};
    size_t piece_start = 0, i = 0;
    while (i < text.size()) {
        if (matches_at(text, sep, i, false)) {
            pieces.push_back(text.substr(piece_start, i - piece_start));
            i += sep.size();
            piece_start = i;
        } else {
            i = next_char(text, i);
        }
    }
    if (piece_start < text.size()) pieces.push_back(text.substr(piece_start));
    return pieces;
}

// Replaces left to right without overlap, copying unmatched characters whole so that no match
// starts on a trail byte; matches_at takes the inverse of case_sensitive.
std::string ref_replace(const std::string& text, const std::string& find, const std::string& with,
                        bool case_sensitive) {
    if (text.empty() || find.empty()) return text;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (matches_at(text, find, i, !case_sensitive)) {
            out += with;
            i += find.size();
        } else {
            const size_t next = next_char(text, i);
            out.append(text, i, next - i);
            i = next;
        }
    }
    return out;
}

// Forward: find left from position, then right after left ends; position moves past right, and the
// piece runs from start_offset bytes after left to end_trim bytes before right. On "[a][b]" with [
// and ], the first call gives a and position 4, the second gives b and position 7. Backward: find
// the last right ending before position (anywhere when position < 1), then the last left ending
// before that right; position becomes left's start.
std::string ref_between(const std::string& text, const std::string& left, const std::string& right,
                        int start_offset, int end_trim, int& position, bool from_end) {
    const long long ll = static_cast<long long>(left.size());
    if (!from_end) {
        int s0 = ref_find_text(text, left, position, true);
        if (s0 == -1) return {};
        int s1 = ref_find_text(text, right, static_cast<int>(s0 + ll), true);
        if (s1 == -1) return {};
        position = s1 + static_cast<int>(right.size());
        long long start = s0 + ll + start_offset;
        return ref_mid(text, start, s1 - start - end_trim);
    }
    int s0 = ref_find_last(text, right, position >= 1 ? std::optional<int>(position) : std::nullopt, true);
    if (s0 == -1) return {};
    int s1 = ref_find_last(text, left, s0, true);
    if (s1 == -1) return {};
    position = s1;
    long long start = s1 + ll + start_offset;
    return ref_mid(text, start, s0 - start - end_trim);
}

// ---- random GBK-like inputs ----

class Inputs {
public:
    explicit Inputs(unsigned seed) : rng_(seed) {}

    // Uniform in 0..n-1, so n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string text() {
        static const std::string ascii = "aAbB[]\\|{}\":,x";
        static const std::string leads = "\x81\xA1\xB0\xFE";
        static const std::string trails = "[]\\|aAbB{\xA1\xB0\x81";
        std::string s;
        const int chars = below(24);
        for (int i = 0; i < chars; ++i) {
            if (below(3) == 0) {
                s += leads[below(static_cast<int>(leads.size()))];
                s += trails[below(static_cast<int>(trails.size()))];
            } else {
                s += ascii[below(static_cast<int>(ascii.size()))];
            }
        }
        if (below(5) == 0) s += leads[below(static_cast<int>(leads.size()))];  // lead byte at the end
        return s;
    }

    // Case 0 yields an empty needle (one in six), case 1 a single marker, case 2 a fresh prefix,
    // and the other three a slice of the text itself, so that hits are common.
    std::string needle(const std::string& from) {
        switch (below(6)) {
            case 0: return "";
            case 1: return std::string(1, "[]\\|{"[below(5)]);
            case 2: {  // a random short run of fresh characters
                std::string t = text();
                return t.substr(0, std::min<size_t>(t.size(), 1 + below(3)));
            }
            default: {  // a piece of the text itself, maybe starting on a trail byte, letters re-cased
                if (from.empty()) return "a";
                size_t at = below(static_cast<int>(from.size()));
                // substr clips when the slice would run past the end, so the needle may be shorter
                // than asked.
                std::string n = from.substr(at, 1 + below(4));
                for (char& c : n)
                    if (below(2) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
                return n;
            }
        }
    }

private:
    // One explicitly seeded generator per Inputs makes every case reproducible.
    std::mt19937 rng_;
};

// `pieces` random texts joined make one case: long ones reach the searches'
// sixteen-bytes-at-a-time walk, which short ones never enter.
void expect_agreement(unsigned seed, int count, int pieces) {
    Inputs in(seed);
    for (int n = 0; n < count; ++n) {
        std::string text;
        for (int i = 0; i < pieces; ++i) text += in.text();
        const std::string needle = in.needle(text);
        const std::string other = in.needle(text);
        const int len = static_cast<int>(text.size());
        SCOPED_TRACE(::testing::Message() << "case " << n << " text '" << text << "' needle '" << needle
                                          << "' other '" << other << "'");

        for (bool fold_case : {false, true}) {
            // start spans -2..len+2, covering the clamp below 1 and starts past the end.
            const int start = in.below(len + 5) - 2;
            ASSERT_EQ(find_text(text, needle, start, fold_case), ref_find_text(text, needle, start, fold_case))
                << "find_text start " << start << " fold " << fold_case;
            // One case in four has no before; otherwise before spans -1..len+3.
            const std::optional<int> before =
                in.below(4) == 0 ? std::nullopt : std::optional<int>(in.below(len + 5) - 1);
            ASSERT_EQ(find_last(text, needle, before, fold_case), ref_find_last(text, needle, before, fold_case))
                << "find_last before " << before.value_or(-99) << " fold " << fold_case;
            // replace_text takes a case-sensitive flag, hence !fold_case.
            ASSERT_EQ(replace_text(text, needle, other, !fold_case), ref_replace(text, needle, other, !fold_case))
                << "replace_text";
            std::string in_place = text, scratch;
            // scratch is a caller-owned buffer; the in-place result must equal the reference
            // exactly.
            replace_in_place(in_place, needle, other, !fold_case, scratch);
            ASSERT_EQ(in_place, ref_replace(text, needle, other, !fold_case)) << "replace_in_place";
        }
        ASSERT_EQ(split_text(text, needle), ref_split(text, needle)) << "split_text";

        // Markers planned once answer as the folded searches do.
        const FoldedMarker folded(needle), folded_other(other);
        const ExactMarker exact(needle);
        for (int start = -1; start <= len + 1; ++start) {
            ASSERT_EQ(folded.find(text, start), ref_find_text(text, needle, start, true)) << "marker start " << start;
            ASSERT_EQ(exact.find(text, start), ref_find_text(text, needle, start, false))
                << "exact marker start " << start;
        }
        std::string marker_place = text, marker_scratch;
        // The marker overload takes no case flag; it must match the folding reference, which gets
        // false for case_sensitive.
        replace_in_place(marker_place, folded, other, marker_scratch);
        ASSERT_EQ(marker_place, ref_replace(text, needle, other, false)) << "replace_in_place with a marker";
        std::string exact_out = "kept:";
        // The output must keep what exact_out already held and append the replaced text.
        ExactMarker(needle).append_replaced(exact_out, text, other);
        ASSERT_EQ(exact_out, "kept:" + ref_replace(text, needle, other, true)) << "append_replaced with an exact marker";
        for (size_t from = 0; from <= text.size(); ++from) {
            const int want = ref_find_text(text, needle, static_cast<int>(from) + 1, true);
            // find_at gives a 0-based index or npos, and npos for an empty needle too, where the
            // reference reports 1.
            ASSERT_EQ(folded.find_at(text, from, from), needle.empty() || want < 0 ? std::string::npos : size_t(want - 1))
                << "find_at from " << from;
        }
        int marker_pos = 0, marker_ref_pos = 0;
        // Repeated calls carry the position forward; both positions must agree at each step, and
        // the loop stops at the first empty result or after len+2 steps.
        for (int step = 0; step <= len + 1; ++step) {
            std::string got = text_between(text, folded, folded_other, &marker_pos);
            std::string want = ref_between(text, needle, other, 0, 0, marker_ref_pos, false);
            ASSERT_EQ(got, want) << "text_between with markers, step " << step;
            ASSERT_EQ(marker_pos, marker_ref_pos) << "text_between with markers, position, step " << step;
            if (got.empty()) break;
        }

        // In one case in four, the offset and the trim take values in -2..2, negatives included.
        const int start_offset = in.below(4) == 0 ? in.below(5) - 2 : 0;
        const int end_trim = in.below(4) == 0 ? in.below(5) - 2 : 0;
        for (bool from_end : {false, true}) {
            int pos = 0, ref_pos = 0;
            for (int step = 0; step <= len + 1; ++step) {
                std::string got = text_between(text, needle, other, start_offset, end_trim, &pos, from_end);
                std::string want = ref_between(text, needle, other, start_offset, end_trim, ref_pos, from_end);
                ASSERT_EQ(got, want) << "text_between from_end " << from_end << " step " << step;
                ASSERT_EQ(pos, ref_pos) << "text_between position, from_end " << from_end << " step " << step;
                if (got.empty()) break;
            }
        }
    }
}

// Single random texts stay under 25 bytes.
TEST(PrimitivesDifferential, AgreeWithCharacterWalk) { expect_agreement(20261211, 4000, 1); }

// Eight texts joined make each case long.
TEST(PrimitivesDifferential, LongTextsAgreeWithCharacterWalk) { expect_agreement(20261213, 600, 8); }
// Texts of some hundred bytes: the thirty-two-bytes-at-a-time walk, where the
// processor has it, goes round many times before the narrower walks finish.
TEST(PrimitivesDifferential, VeryLongTextsAgreeWithCharacterWalk) { expect_agreement(20261215, 200, 30); }

// Needles of four to sixteen bytes, compared a word or half word at a time
// with an overlapping last one: pieces of the text re-cased, some with one
// byte changed, so that near misses differ in any byte, the last ones too.
TEST(PrimitivesDifferential, LongerNeedlesAgreeWithCharacterWalk) {
    Inputs in(20261214);
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        for (int i = 0; i < 6; ++i) text += in.text();
        // Shorter texts are skipped so that a needle of up to 16 bytes always fits.
        if (text.size() < 16) continue;
        const size_t length = 4 + static_cast<size_t>(in.below(13));
        // The start is drawn from 0..size-length, so the slice has its full length and may begin
        // on a trail byte.
        std::string needle = text.substr(static_cast<size_t>(in.below(static_cast<int>(text.size() - length + 1))), length);
        for (char& c : needle)
            if (in.below(2) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
        // Half the needles have the low bit of one byte flipped, making near misses that can
        // differ at any position.
        if (in.below(2)) needle[static_cast<size_t>(in.below(static_cast<int>(length)))] ^= 0x01;
        SCOPED_TRACE(::testing::Message() << "text '" << text << "' needle '" << needle << "'");
        for (bool fold_case : {false, true})
            ASSERT_EQ(find_text(text, needle, 1, fold_case), ref_find_text(text, needle, 1, fold_case)) << fold_case;
        // The markers' default start is compared with a reference search from 1.
        ASSERT_EQ(FoldedMarker(needle).find(text), ref_find_text(text, needle, 1, true));
        ASSERT_EQ(ExactMarker(needle).find(text), ref_find_text(text, needle, 1, false));
        std::string exact_out;
        ExactMarker(needle).append_replaced(exact_out, text, "#");
        ASSERT_EQ(exact_out, ref_replace(text, needle, "#", true));
    }
}

}  // namespace
}  // namespace qm
