#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class FoldedMarker;

// One part of a planned template piece: literal text, or the place where a
// column's value goes.
struct PiecePart {
    int column = -1;  // < 0: `literal`
    std::string literal;
};

// The template's pieces cut, once per item, where each column's value lands
// when the placeholders are replaced one after another in column order, so
// that rendering a review appends parts instead of searching its text once
// per column. The cut holds for a review whose values cannot take part in a
// later placeholder's match (see `takes`); any other review, and any piece
// the cut cannot be trusted for, is replaced one placeholder at a time.
class PiecePlans {
public:
    // `placeholders` with their "#", in column order, as rendering searches them.
    PiecePlans(const std::vector<std::string>& pieces, const std::vector<FoldedMarker>& placeholders);
    PiecePlans(const PiecePlans&) = delete;
    PiecePlans& operator=(const PiecePlans&) = delete;

    // The parts of piece `index`; null when it is replaced one at a time.
    const std::vector<PiecePart>* parts(size_t index) const;
    // Whether `value` lands where the cut says whatever surrounds it.
    bool takes(std::string_view value) const;

private:
    std::vector<std::string> placeholders_;
    // What a value must have to lie inside a placeholder's "#" frame: at
    // most this many bytes, and a first byte (letters folded) it holds.
    size_t longest_inside_ = 0;
    std::bitset<256> inside_bytes_;
    std::vector<std::vector<PiecePart>> parts_;
    std::vector<bool> planned_;
};

}  // namespace qm
