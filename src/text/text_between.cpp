#include "text/text_between.h"

#include <algorithm>

#include "text/text_primitives.h"

namespace qm {

namespace {

// The cut between a start and an end position (1-based); 64-bit arithmetic,
// so huge offsets from a caller cannot overflow.
std::string cut(std::string_view text, long long start, long long end, int end_trim) {
    long long count = end - start - end_trim;
    if (start < 1 || start > static_cast<long long>(text.size()) || count <= 0) return std::string();
    return mid_text(text, static_cast<int>(start), static_cast<int>(std::min<long long>(count, text.size())));
}

// The forward walk, whatever finds the markers: `find_left(start)` and
// `find_right(start)` answer as find_text does.
template <class FindLeft, class FindRight>
std::string between_forward(std::string_view text, FindLeft find_left, int left_len, FindRight find_right,
                            int right_len, int start_offset, int end_trim, int& pos) {
    int s0 = find_left(pos);
    if (s0 == -1) return {};
    int s1 = find_right(s0 + left_len);
    if (s1 == -1) return {};
    pos = s1 + right_len;
    return cut(text, static_cast<long long>(s0) + left_len + start_offset, s1, end_trim);
}

}  // namespace

std::string text_between(std::string_view text, std::string_view left, std::string_view right,
                         int start_offset, int end_trim, int* position, bool from_end) {
    int scratch = 0;
    int& pos = position ? *position : scratch;
    const int left_len = static_cast<int>(left.size());
    const int right_len = static_cast<int>(right.size());

    if (!from_end) {
        return between_forward(
            text, [&](int start) { return find_text(text, left, start, true); }, left_len,
            [&](int start) { return find_text(text, right, start, true); }, right_len, start_offset, end_trim, pos);
    }

    int s0 = pos >= 1 ? find_last(text, right, pos, true) : find_last(text, right, std::nullopt, true);
    if (s0 == -1) return {};
    int s1 = find_last(text, left, s0, true);
    if (s1 == -1) return {};
    pos = s1;
    return cut(text, static_cast<long long>(s1) + left_len + start_offset, s0, end_trim);
}

std::string text_between(std::string_view text, const FoldedMarker& left, const FoldedMarker& right,
                         int* position) {
    int scratch = 0;
    int& pos = position ? *position : scratch;
    return between_forward(
        text, [&](int start) { return left.find(text, start); }, static_cast<int>(left.text().size()),
        [&](int start) { return right.find(text, start); }, static_cast<int>(right.text().size()), 0, 0, pos);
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
    return text_between(text, replace_text(left, "\"", ""), replace_text(right, "\"", ""),
                        start_offset, end_trim, position, from_end);
}

}  // namespace qm
