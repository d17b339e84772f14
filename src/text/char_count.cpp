#include "text/char_count.h"

#include <limits>

namespace qm {

namespace {

// The count of `text` from its start, stopped once it reaches `stop_at`.
int count_until(std::string_view text, int line_break_mode, int stop_at) {
    int count = 0;
    bool half = false;  // runs across the whole text, one-byte characters do not reset it
    auto add_half = [&] {
        if (half) ++count;
        half = !half;
    };
    for (char ch : text) {
        if (count >= stop_at) break;
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r' || c == '\n') {
            if (line_break_mode == 0) continue;
            if (line_break_mode == 2) {
                if (c == '\n') count += 2;
                continue;
            }
            add_half();
        } else if (c >= 0x80) {
            add_half();
        } else {
            ++count;
        }
    }
    return count;
}

}  // namespace

int char_count(std::string_view text, int line_break_mode) {
    return count_until(text, line_break_mode, std::numeric_limits<int>::max());
}

bool char_count_reaches(std::string_view text, int minimum, int line_break_mode) {
    if (minimum <= 0) return true;
    return count_until(text, line_break_mode, minimum) >= minimum;
}

}  // namespace qm
