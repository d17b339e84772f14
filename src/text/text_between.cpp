/*
 * Cuts out the text between a left and a right marker, searched forward or from the end, with
 * 1-based positions as find_text and find_last use them. The position argument carries a walk from
 * one call to the next: a forward success moves it past the right marker, a backward one to the
 * left marker's start. The FoldedMarker forms use markers planned once and return views of the
 * text. The lenient forms retry once with double quotes stripped from both markers.
 */
#include "text/text_between.h"

#include <algorithm>

#include "text/text_primitives.h"

namespace qm {

namespace {

// The cut between a start and an end position (1-based); 64-bit arithmetic,
// so huge offsets from a caller cannot overflow.
std::string cut(std::string_view text, long long start, long long end, int end_trim) {
    // Example: in "a[xy]b" with "[" at 2 and "]" at 5, start is 3 and count is 5-3-0 = 2, giving
    // "xy". An offset or trim that eats the whole span makes count zero or less, and the result is
    // empty.
    long long count = end - start - end_trim;
    if (start < 1 || start > static_cast<long long>(text.size()) || count <= 0) return std::string();
    return mid_text(text, static_cast<int>(start), static_cast<int>(std::min<long long>(count, text.size())));
}

}  // namespace

std::string text_between(std::string_view text, std::string_view left, std::string_view right,
                         int start_offset, int end_trim, int* position, bool from_end) {
    int scratch = 0;
    // The reference binds to the caller's variable, so every step below updates it directly.
    int& pos = position ? *position : scratch;
    const int left_len = static_cast<int>(left.size());
    const int right_len = static_cast<int>(right.size());

    if (!from_end) {
        int s0 = find_text(text, left, pos, true);
        if (s0 == -1) return {};
        // The right marker is searched only after the whole left marker, so equal markers never
        // match at the same spot.
        int s1 = find_text(text, right, s0 + left_len, true);
        if (s1 == -1) return {};
        // The position moves even when the cut turns out empty (adjacent markers, or a trim that
        // eats the span), so a loop still advances.
        pos = s1 + right_len;
        return cut(text, static_cast<long long>(s0) + left_len + start_offset, s1, end_trim);
    }

    // find_last treats `before` as an exclusive end; without it the whole text is searched.
    int s0 = pos >= 1 ? find_last(text, right, pos, true) : find_last(text, right, std::nullopt, true);
    if (s0 == -1) return {};
    // The left marker is sought only before the right marker's start.
    int s1 = find_last(text, left, s0, true);
    if (s1 == -1) return {};
    pos = s1;
    return cut(text, static_cast<long long>(s1) + left_len + start_offset, s0, end_trim);
}

std::string text_between(std::string_view text, const FoldedMarker& left, const FoldedMarker& right,
                         int* position) {
    int scratch = 0;
    return std::string(text_between_view(text, left, right, position ? *position : scratch));
}

std::string_view text_between_view(std::string_view text, const FoldedMarker& left, const FoldedMarker& right,
                                   int& position) {
    const long long left_len = static_cast<long long>(left.text().size());
    const int s0 = left.find(text, position);
    if (s0 == -1) return {};
    const int s1 = right.find(text, static_cast<int>(s0 + left_len));
    if (s1 == -1) return {};
    position = s1 + static_cast<int>(right.text().size());
    const long long start = s0 + left_len;
    // Adjacent markers give an empty view, yet the position has already moved past the right
    // marker.
    if (start > static_cast<long long>(text.size()) || s1 - start <= 0) return {};
    return text.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(s1 - start));
}

std::string text_between_lenient(std::string_view text, std::string_view left,
                                 std::string_view right, int start_offset, int end_trim,
                                 int* position, bool from_end) {
    const int before = position ? *position : 0;
    std::string found = text_between(text, left, right, start_offset, end_trim, position, from_end);
    if (!found.empty()) return found;
    // Without quotes to remove the retry is the same search again; it can only
    // differ when the first one moved the position (an empty pair was found).
    const bool quoted = left.find('"') != std::string_view::npos || right.find('"') != std::string_view::npos;
    if (!quoted && (!position || *position == before)) return found;
    // The retry starts from the position the first search left, which is past an empty pair when
    // it found one.
    return text_between(text, replace_text(left, "\"", ""), replace_text(right, "\"", ""),
                        start_offset, end_trim, position, from_end);
}

LenientMarkers::LenientMarkers(std::string_view left_marker, std::string_view right_marker)
    : left(left_marker),
      right(right_marker),
      bare_left(replace_text(left_marker, "\"", "")),
      bare_right(replace_text(right_marker, "\"", "")),
      quoted(bare_left.text() != left_marker || bare_right.text() != right_marker) {}

std::string_view text_between_lenient_view(std::string_view text, const LenientMarkers& markers, int& position) {
    const int from = position;
    const std::string_view found = text_between_view(text, markers.left, markers.right, position);
    // Without quotes to remove the retry is the same search again; it can only
    // differ when the first one moved the position (an empty pair was found).
    if (!found.empty() || (!markers.quoted && position == from)) return found;
    return text_between_view(text, markers.bare_left, markers.bare_right, position);
}

}  // namespace qm
