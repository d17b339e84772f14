#pragma once

#include <string_view>
#include <vector>

#include "harvest/page_document.h"

namespace qm {

// Match kinds of find_element: which property of an element holds the
// search text. Kind 0 tests the element's markup part by part (see
// contains_all_parts); the others are plain substring tests. All ignore
// letter case. A kind outside 0 to 8 matches nothing.
namespace match_kind {
inline constexpr int markup = 0;        // "outerHTML"
inline constexpr int class_name = 1;    // "className"
inline constexpr int id = 2;            // "id"
inline constexpr int style = 3;         // "style"
inline constexpr int href = 4;          // "href"
inline constexpr int value = 5;         // "value"
inline constexpr int type = 6;          // "type"
inline constexpr int name = 7;          // "name"
inline constexpr int class_attribute = 8;  // the "class" attribute
}  // namespace match_kind

// The property a kind reads; empty for a kind that matches nothing.
std::string_view match_property(int kind);

// Splits the pattern at every "[fg]". With `any` cleared: whether the text
// contains every part; with `any` set: at least one. Letter case is ignored.
// A pattern without parts gives true with `any` cleared, false with it set.
bool contains_all_parts(std::string_view text, std::string_view pattern, bool any = false);

// Searches the held document's elements of that tag, first to last (last to
// first when `backwards`), running pending window events after each one it
// visits. Returns the first match; with `collect_all` it returns the empty
// element and lists every match in `matches` instead. `matches` is emptied
// first. An empty document has no elements.
PageElement find_element(const PageDocument& document, std::string_view tag, int kind, std::string_view search,
                         std::vector<PageElement>& matches, bool collect_all = false, bool backwards = false);

}  // namespace qm
