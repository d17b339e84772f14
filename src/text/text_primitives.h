#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Byte-string primitives over GBK texts. Positions are 1-based byte positions
// and -1 means "not found". A byte of 0x80 or above starts a two-byte
// character, and matches are only found at character boundaries: a trail byte
// never starts a match. Case folding, where asked for, folds ASCII A-Z only.

// First match of `needle` at or after `start` (below 1 counts as 1). The walk
// starts at `start` whether or not that is a boundary of the whole text.
int find_text(std::string_view text, std::string_view needle, int start = 1,
              bool ignore_case = false);

// Last match lying wholly before position `before` (whole text when absent;
// below 1 gives an empty region). The walk starts at the first byte.
int find_last(std::string_view text, std::string_view needle,
              std::optional<int> before = std::nullopt, bool ignore_case = false);

// At most `count` bytes from `start`; empty when start < 1, start is past the
// end, or count <= 0.
std::string mid_text(std::string_view text, int start, int count);

// Pieces between exact matches of `separator`. An empty text gives no pieces,
// an empty separator the whole text; a trailing separator adds no piece.
std::vector<std::string> split_text(std::string_view text, std::string_view separator);

// Every non-overlapping match of `find` replaced; replacements are not searched again.
std::string replace_text(std::string_view text, std::string_view find, std::string_view replacement,
                         bool case_sensitive = true);
// The same, appended to `out`, so a loop can keep reusing one buffer.
void append_replaced(std::string& out, std::string_view text, std::string_view find,
                     std::string_view replacement, bool case_sensitive = true);
// The same in `text` itself, left untouched (nothing copied) without a match;
// `scratch` lends its buffer. `find` and `replacement` must not view `text`.
void replace_in_place(std::string& text, std::string_view find, std::string_view replacement,
                      bool case_sensitive, std::string& scratch);

namespace detail {
// How a search looks for candidates, made once per needle. Folding only
// changes letters, so a needle without one is searched unfolded. The anchor
// is the byte looked for first (npos when folding and every byte is a
// letter); the check byte turns most wrong stops away before the whole
// needle is compared (npos for a one-byte needle).
struct SearchPlan {
    bool fold = false;
    size_t anchor = std::string_view::npos;
    int anchor_rank = 0;
    size_t check = std::string_view::npos;
    unsigned char check_byte = 0;  // folded when the check folds
    bool check_folds = false;      // a letter under folding
    // For a needle kept folded: 0x20 where the needle has a letter, 0 elsewhere,
    // one byte per needle byte. A text byte ORed with it is the needle's byte
    // exactly when the two are equal, letter case ignored. Set only for the
    // length of one search: it points into the marker's own storage.
    const unsigned char* case_bits = nullptr;
};
// 0-based offset of the first match at or after `from`, where character
// boundaries are counted from `sync` (a position the caller knows to be one),
// or npos. Both find_text and the walks above are built on it.
size_t find_at_boundary(std::string_view text, std::string_view needle, size_t from, size_t sync,
                        bool fold);
// 0-based offset of the last match lying wholly inside `text`, boundaries
// counted from its first byte, or npos; find_last is built on it.
size_t find_last_at_boundary(std::string_view text, std::string_view needle, bool fold);
// Whether the 0-based offset `at` is a character boundary counted from the
// first byte: only the run of high bytes just before it is looked at.
bool is_boundary_after_high(std::string_view text, size_t at);
// Inline for the common case, an offset right after an ASCII byte.
inline bool is_boundary(std::string_view text, size_t at) {
    if (at > 0 && at <= text.size() && static_cast<unsigned char>(text[at - 1]) < 0x80) return true;
    return is_boundary_after_high(text, at);
}
// 0-based offset of the first byte at or after `from` that is `a` or `b`, or
// npos; boundaries play no part. One walk where two memchr calls would each
// cross the text.
size_t find_either(std::string_view text, size_t from, char a, char b);
}  // namespace detail

class FoldedMarker;

// `text` with A-Z folded to a-z into `folded`, and into `case_bits` 0x20
// where it has a letter and 0 elsewhere (see detail::SearchPlan::case_bits).
void fold_with_case_bits(std::string_view text, std::string& folded, std::string& case_bits);

// A marker planned once for its many ASCII-folded searches: a record's
// markers on every record of a page, a placeholder in every review, a result
// page's markers on every page of a harvest. Holds its own copy of the marker.
class FoldedMarker {
public:
    explicit FoldedMarker(std::string_view marker);

    std::string_view text() const { return marker_; }
    // As find_text(text, marker, start, true).
    int find(std::string_view text, int start = 1) const;
    // As detail::find_at_boundary(text, marker, from, sync, true): 0-based,
    // npos when absent; an empty marker is never found.
    size_t find_at(std::string_view text, size_t from, size_t sync) const;

private:
    friend void replace_in_place(std::string& text, const FoldedMarker& find, std::string_view replacement,
                                 std::string& scratch);
    std::string marker_;
    // The marker's own searches: the plan with the case bits pointing here.
    detail::SearchPlan search_plan() const;
    // find_at's search, which find shares.
    size_t search(std::string_view text, size_t from, size_t sync) const;

    std::string folded_;  // the marker with A-Z folded, so a candidate folds only the text
    std::string case_bits_;  // 0x20 where the marker has a letter (see SearchPlan::case_bits)
    detail::SearchPlan plan_;
    bool wide_ = false;  // searched by the processor's 32-byte vectors
};

// As replace_in_place(text, find.text(), replacement, false, scratch).
void replace_in_place(std::string& text, const FoldedMarker& find, std::string_view replacement,
                      std::string& scratch);

// A text searched for or replaced exactly as written (no folding), planned
// once for many texts: a list's line break in every review, the check
// page's markers in every page.
class ExactMarker {
public:
    explicit ExactMarker(std::string_view marker);

    std::string_view text() const { return marker_; }
    // As find_text(text, marker, start).
    int find(std::string_view text, int start = 1) const;
    // As replace_text(text, marker, replacement), appended to `out`.
    void append_replaced(std::string& out, std::string_view text, std::string_view replacement) const;

private:
    std::string marker_;
    detail::SearchPlan plan_;
};

}  // namespace qm
