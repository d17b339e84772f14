#include "harvest/result_markers.h"

#include <algorithm>

namespace qm {

namespace {

constexpr size_t npos = std::string_view::npos;

// As left.find_at(text, from, from), trying the next kNear offsets first: a
// match found within them is the first one, since nothing before it matched.
size_t find_near(const FoldedMarker& left, std::string_view text, size_t from) {
    const size_t m = left.text().size();
    const size_t near_end = from + ResultMarkers::kNear - 1 + m;
    if (near_end < text.size()) {
        const size_t hit = left.find_at(text.substr(0, near_end), from, from);
        if (hit != npos) return hit;
    }
    return left.find_at(text, from, from);
}

}  // namespace

ResultMarkers::ResultMarkers(std::string_view left, std::string_view right) : lenient_(left, right) {}

// text_between_view's steps and arithmetic, with the near-first left search.
std::string_view ResultMarkers::between(std::string_view text, const FoldedMarker& left, const FoldedMarker& right,
                                        int& position) const {
    const size_t n = text.size();
    const size_t from = position < 1 ? 0 : static_cast<size_t>(position) - 1;
    if (from >= n || left.text().empty()) return text_between_view(text, left, right, position);
    const size_t s0 = find_near(left, text, from);
    if (s0 == npos) return {};
    const size_t left_end = s0 + left.text().size();  // where the entry starts
    if (left_end >= n || right.text().empty()) return text_between_view(text, left, right, position);
    const size_t s1 = right.find_at(text, left_end, left_end);
    if (s1 == npos) return {};
    position = static_cast<int>(s1 + right.text().size()) + 1;
    if (s1 <= left_end) return {};
    return text.substr(left_end, s1 - left_end);
}

std::string_view ResultMarkers::between(std::string_view text, int& position) const {
    const int from = position;
    const std::string_view found = between(text, lenient_.left, lenient_.right, position);
    // As the general walk: the quote-free forms are tried only where they
    // differ, or where an empty pair moved the position.
    if (!found.empty() || (!lenient_.quoted && position == from)) return found;
    return between(text, lenient_.bare_left, lenient_.bare_right, position);
}

}  // namespace qm
