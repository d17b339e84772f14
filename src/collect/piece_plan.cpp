#include "collect/piece_plan.h"

#include <algorithm>

#include "text/text_primitives.h"

namespace qm {

namespace {

// A stand-in value per column: no "#", no high byte, and no byte a template
// can hold (a piece holding one is not planned), so it marks its place.
constexpr char kMark = '\x01';
constexpr char kMarkSecond = '\x02';
constexpr size_t kMaxColumns = 0x7F - 3;

std::string stand_in(size_t column) { return {kMark, kMarkSecond, static_cast<char>(3 + column)}; }

// A search counts character boundaries by the run of bytes from 0x80 up
// that ends where it looks: an even run ends on a boundary. A value whose
// own last run is even leaves the runs that go on past it as even or odd as
// the stand-in does.
bool trailing_run_even(std::string_view text) {
    size_t run = 0;
    while (run < text.size() && static_cast<unsigned char>(text[text.size() - 1 - run]) >= 0x80) ++run;
    return run % 2 == 0;
}

unsigned char folded(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 32) : b;
}

// Whether `part` occurs in `whole` at any offset, letters folded.
bool occurs_folded(std::string_view whole, std::string_view part) {
    if (part.size() > whole.size()) return false;
    for (size_t at = 0; at + part.size() <= whole.size(); ++at) {
        size_t i = 0;
        while (i < part.size() && folded(whole[at + i]) == folded(part[i])) ++i;
        if (i == part.size()) return true;
    }
    return false;
}

}  // namespace

PiecePlans::PiecePlans(const std::vector<std::string>& pieces, const std::vector<FoldedMarker>& markers)
    : parts_(pieces.size()), planned_(pieces.size(), false) {
    // A match that takes in part of a value must begin and end on a "#"
    // outside it: only placeholders framed by "#" allow the cut.
    if (markers.size() > kMaxColumns) return;
    for (const FoldedMarker& marker : markers) {
        const std::string_view placeholder = marker.text();
        if (placeholder.size() < 3 || placeholder.front() != '#' || placeholder.back() != '#' ||
            placeholder.find(kMark) != std::string_view::npos)
            return;
    }
    for (const FoldedMarker& marker : markers) {
        const std::string_view placeholder = marker.text();
        placeholders_.emplace_back(placeholder);
        longest_inside_ = std::max(longest_inside_, placeholder.size() - 2);
        for (size_t i = 1; i + 1 < placeholder.size(); ++i) inside_bytes_.set(folded(placeholder[i]));
    }

    std::string text, scratch;
    for (size_t p = 0; p < pieces.size(); ++p) {
        const std::string& piece = pieces[p];
        if (piece.find(kMark) != std::string::npos) continue;
        // The very replacement rendering does, with the stand-ins as values.
        text = piece;
        for (size_t c = 0; c < markers.size(); ++c) replace_in_place(text, markers[c], stand_in(c), scratch);
        std::vector<PiecePart>& parts = parts_[p];
        for (size_t at = 0; at < text.size();) {
            if (text[at] == kMark && at + 2 < text.size() && text[at + 1] == kMarkSecond) {
                parts.push_back({static_cast<unsigned char>(text[at + 2]) - 3, {}});
                at += 3;
                continue;
            }
            if (parts.empty() || parts.back().column >= 0) parts.push_back({});
            parts.back().literal += text[at++];
        }
        planned_[p] = true;
    }
}

const std::vector<PiecePart>* PiecePlans::parts(size_t index) const {
    return index < planned_.size() && planned_[index] ? &parts_[index] : nullptr;
}

bool PiecePlans::takes(std::string_view value) const {
    // With no "#" of its own, a value can only be part of a match that holds
    // it whole; an empty value joins the text on both sides into one.
    if (value.empty() || value.find('#') != std::string_view::npos || !trailing_run_even(value)) return false;
    // Most values are too long, or begin with a byte no placeholder holds.
    if (value.size() > longest_inside_ || !inside_bytes_.test(folded(value[0]))) return true;
    for (const std::string& placeholder : placeholders_)
        if (occurs_folded(placeholder, value)) return false;
    return true;
}

}  // namespace qm
