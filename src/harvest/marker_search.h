#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    bool equal_at(const unsigned char* text, size_t room) const;

    std::string marker_;
    std::string folded_;
    size_t anchor_;  // a byte folding leaves alone; npos when every byte is a letter
    size_t second_ = 0;  // the byte tried next: the one after the anchor, else the last
    // The folded marker eight bytes a word (zeros past its end), for
    // comparing a word of text at a time.
    std::vector<uint64_t> words_;
};

}  // namespace qm
