#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// A page marker looked for many times over one page, ASCII case folded: what
// find_text(text, marker, start, true) finds, with the work that depends on
// the marker alone (its folded form, the byte to look for first) done once
// instead of at every entry of every page.
class MarkerSearch {
public:
    explicit MarkerSearch(std::string marker);

    // 1-based position of the first match at or after `start` at a
    // character boundary counted from `start`, or -1.
    int find(std::string_view text, int start) const;

    const std::string& marker() const { return marker_; }

private:
    std::string marker_;
    std::string folded_;
    size_t anchor_;  // a byte folding leaves alone; npos when every byte is a letter
};

}  // namespace qm
