#pragma once

#include <string_view>

namespace qm {

// A typed number as the windows read it: leading blanks skipped, an optional
// sign, then decimal digits up to the first other character; no digits gives
// 0, and values beyond 32 bits are clamped.
int text_to_int(std::string_view text);

}  // namespace qm
