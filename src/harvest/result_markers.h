#pragma once

#include <cstddef>
#include <string_view>

#include "text/text_between.h"

namespace qm {

// The walk over a result page's entries (or the page's block of results)
// with a left and a right marker: what text_between_lenient_view gives,
// position for position. A page's next entry starts right where the last
// one ended, so each left marker is first looked for among the next few
// offsets alone, before a scan of the rest of the page.
class ResultMarkers {
public:
    ResultMarkers(std::string_view left, std::string_view right);

    // As text_between_lenient_view(text, markers, position).
    std::string_view between(std::string_view text, int& position) const;

    // How many offsets the first, short search covers.
    static constexpr size_t kNear = 8;

private:
    std::string_view between(std::string_view text, const FoldedMarker& left, const FoldedMarker& right,
                             int& position) const;

    LenientMarkers lenient_;
};

}  // namespace qm
