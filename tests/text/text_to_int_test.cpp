/*
 * Checks that text_to_int skips leading spaces, reads a sign and digits, stops at other text,
 * returns 0 without digits, and clamps to int's range.
 */
#include "text/text_to_int.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(TextToInt, ReadsLeadingDecimalNumber) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"3", 3}, {" 12", 12}, {"-4", -4}, {"7abc", 7}, {"", 0}, {"abc", 0},
                 {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (auto& c : cases) EXPECT_EQ(text_to_int(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace qm
