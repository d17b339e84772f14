#pragma once

#include <string>
#include <string_view>

#include "text/text_primitives.h"

namespace qm {

// The text between a left and a right marker (ASCII case folded). Forward: the
// first pair at or after `*position`; on success `*position` becomes the byte
// after the right marker, so a loop from 0 walks every record of a page.
// Backward (`from_end`): the last pair before `*position` (the whole text when
// it is below 1); `*position` becomes the left marker's start. When nothing is
// found the result is empty and `*position` is left alone. A null `position`
// means a scratch value of 0.
std::string text_between(std::string_view text, std::string_view left, std::string_view right,
                         int start_offset = 0, int end_trim = 0, int* position = nullptr,
                         bool from_end = false);

// The forward walk with markers planned once, offsets 0: as
// text_between(text, left.text(), right.text(), 0, 0, position).
std::string text_between(std::string_view text, const FoldedMarker& left, const FoldedMarker& right,
                         int* position = nullptr);

// The same as a view of `text`, for a loop that reads many pieces of one page
// without copying them out.
std::string_view text_between_view(std::string_view text, const FoldedMarker& left, const FoldedMarker& right,
                                   int& position);

// As text_between; when that finds nothing, tries once more with every double
// quote removed from both markers (attributes written with or without quotes).
std::string text_between_lenient(std::string_view text, std::string_view left,
                                 std::string_view right, int start_offset = 0, int end_trim = 0,
                                 int* position = nullptr, bool from_end = false);

// A left and a right marker with the forms without double quotes that the
// lenient search tries next, planned once for many pages.
struct LenientMarkers {
    LenientMarkers(std::string_view left, std::string_view right);

    FoldedMarker left, right, bare_left, bare_right;
    bool quoted = false;  // the bare forms differ
};

// As text_between_lenient(text, left, right, 0, 0, &position), as a view.
std::string_view text_between_lenient_view(std::string_view text, const LenientMarkers& markers, int& position);

}  // namespace qm
