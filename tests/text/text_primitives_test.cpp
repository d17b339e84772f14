/*
 * Pins the search, slicing, splitting and replacing helpers on byte strings that may hold two-byte
 * GBK characters. Each table feeds its cases to one function and names the failing case. Positions
 * are 1-based, with -1 for no match. The GBK cases check that a match never starts on a trail
 * byte, and folding covers ASCII letters only.
 */
#include "text/text_primitives.h"

#include <gtest/gtest.h>

#include <optional>

#include "text/gbk.h"

namespace qm {
namespace {

// One find_text call: start is the 1-based position the search begins at, and expected is the
// 1-based match position or -1.
struct FindCase {
    const char* name;
    std::string text, needle;
    int start;
    bool fold;
    int expected;
};

TEST(FindText, Table) {
    const std::string hao = "好"_gbk;  // BA C3
    // A start below 1 searches from 1, and an empty needle matches at start while start lies
    // inside the text. In "trail byte equal to a marker", \xB0[ pairs twice, so the [ at 2 and at
    // 4 are trail bytes and the first match is the free [ at 5.
    const FindCase cases[] = {
        {"plain", "abcabc", "bc", 1, false, 2},
        {"from start", "abcabc", "bc", 3, false, 5},
        {"start below 1", "abc", "a", -5, false, 1},
        {"start past end", "abc", "a", 4, false, -1},
        {"empty needle", "abc", "", 3, false, 1},
        {"empty needle, empty region", "abc", "", 4, false, -1},
        {"empty text", "", "a", 1, false, -1},
        {"fold", "xABc", "ab", 1, true, 2},
        {"no fold", "xABc", "ab", 1, false, -1},
        {"fold letters only", "aaaaBAB", "bab", 1, true, 5},
        {"full width not folded", "\xA3\xC1", "\xA3\xE1", 1, true, -1},
        {"trail byte never starts a match", "\x81" "A", "A", 1, false, -1},
        {"after a two-byte char", "\x81" "AA", "A", 1, false, 3},
        {"lead byte at the end", "a\x81", "\x81", 1, false, 2},
        {"needle longer than rest", "ab", "abc", 1, false, -1},
        {"chinese", "很"_gbk + hao + hao, hao, 1, false, 3},
        {"start inside a character walks from there", "\x81" "A", "A", 2, false, 2},
        {"trail byte equal to a marker", "\xB0[\xB0[[", "[", 1, true, 5},
        {"folded needle past look-alike pairs", "{\"a\":1,\"K\":2}", "\"k\":", 1, true, 8},
        {"needle without letters under folding, inside a character", "\x81:\x81:::", "::", 1, true, 5},
        {"folded trail letter matches", "\x81" "a", "\x81" "A", 1, true, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_text(c.text, c.needle, c.start, c.fold), c.expected) << c.name;
}

// The optional third argument is a position the match must end before; 100 behaves like the whole
// text, and 0 leaves no room for a match.
TEST(FindLast, Table) {
    EXPECT_EQ(find_last("abcabc", "bc"), 5);
    EXPECT_EQ(find_last("abcabc", "bc", 6), 2);  // must end before position 6
    EXPECT_EQ(find_last("abcabc", "bc", 7), 5);
    EXPECT_EQ(find_last("abcabc", "bc", 0), -1);
    EXPECT_EQ(find_last("abcabc", "bc", 100), 5);
    EXPECT_EQ(find_last("aaa", "aa"), 2);  // overlapping matches count
    EXPECT_EQ(find_last("abc", ""), 1);
    // An empty needle in an empty text finds nothing, unlike in "abc", where it matches at 1.
    EXPECT_EQ(find_last("", ""), -1);
    EXPECT_EQ(find_last("xAB", "ab", std::nullopt, true), 2);
    // The second A is the trail byte of \x81, so the last match is the first A.
    EXPECT_EQ(find_last("A\x81" "A", "A"), 1);
}

// The walk from the end decides boundaries by the bytes before a candidate;
// these pin runs of high bytes, trail bytes that equal the needle, folded
// trail letters and needles of letters only.
TEST(FindLast, FromTheEndTable) {
    // before bounds the region a match must end inside; nullopt searches the whole text.
    struct Case {
        const char* name;
        std::string text, needle;
        std::optional<int> before;
        bool fold;
        int expected;
    } cases[] = {
        {"trail byte equal to a marker", "\xB0\xB0\xB0[", "[", std::nullopt, true, -1},
        {"marker after a whole character", "\xB0\xB0[[", "[", std::nullopt, true, 4},
        {"every marker a trail byte", "\xB0[\xB0[", "[", std::nullopt, false, -1},
        {"needle across characters", "\xB0\xA1\xB0\xA1\xB0\xA1", "\xA1\xB0", std::nullopt, false, -1},
        {"last whole character", "\xB0\xA1\xB0\xA1\xB0\xA1", "\xB0\xA1", std::nullopt, false, 5},
        {"lead byte left at the end", "\xA1\xB0\xA1\xB0\xA1", "\xA1\xB0", std::nullopt, false, 3},
        {"letters only, folded", "xABxab", "AB", std::nullopt, true, 5},
        {"letters only, a folded trail letter skipped", "\x81" "abAB\x81" "a", "ab", std::nullopt, true, 4},
        {"trail letter folded into a match", "\xB0" "Aa", "a", std::nullopt, true, 3},
        {"region ends before the last", "[a[a[", "[", 5, false, 3},
        {"match must end inside the region", "ab\"k\":1", "\"K\":", 6, true, -1},
        {"check byte of a folded needle", "{\"a\":1,\"K\":2,\"k\":3}", "\"k\":", std::nullopt, true, 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_last(c.text, c.needle, c.before, c.fold), c.expected) << c.name;
}

// A start below 1 gives an empty result rather than being moved to 1, while a length past the end,
// up to INT_MAX, is cut at the last byte.
TEST(MidText, ClipsButDoesNotClampStart) {
    EXPECT_EQ(mid_text("abc", 0, 2), "");
    EXPECT_EQ(mid_text("abc", 2, 10), "bc");
    EXPECT_EQ(mid_text("abc", 4, 1), "");
    EXPECT_EQ(mid_text("abc", 1, -1), "");
    EXPECT_EQ(mid_text("abc", 1, 2147483647), "abc");
}

// A separator at the very end leaves no empty last piece, but leading and doubled separators do,
// and an empty separator returns the text whole.
TEST(SplitText, Table) {
    using V = std::vector<std::string>;
    EXPECT_EQ(split_text("a,,b", ","), (V{"a", "", "b"}));
    EXPECT_EQ(split_text(",a", ","), (V{"", "a"}));
    EXPECT_EQ(split_text("a,", ","), (V{"a"}));
    EXPECT_EQ(split_text("", ","), V{});
    EXPECT_EQ(split_text("abc", ""), (V{"abc"}));
    EXPECT_EQ(split_text("a|||b|||", "|||"), (V{"a", "b"}));
    // A "|" hidden as the trail byte of a two-byte character does not split.
    EXPECT_EQ(split_text("\x81|x|y", "|"), (V{"\x81|x", "y"}));
}

// Passing true keeps case, so only the lowercase a are replaced.
TEST(ReplaceText, Table) {
    EXPECT_EQ(replace_text("aAa", "a", "x", false), "xxx");
    EXPECT_EQ(replace_text("aAa", "a", "x", true), "xAx");
    EXPECT_EQ(replace_text("aaa", "aa", "a"), "aa");  // no overlap, no re-search
    EXPECT_EQ(replace_text("abc", "", "x"), "abc");
    EXPECT_EQ(replace_text("", "a", "x"), "");
    // \x81a is one character, so only the last a is replaced.
    EXPECT_EQ(replace_text("\x81" "a" "a", "a", "b"), "\x81" "ab");
}

// In place: the same results as replace_text, the text untouched without a
// match, and one scratch buffer carried from call to call.
TEST(ReplaceInPlace, Table) {
    struct Case {
        std::string text, find, with;
        bool case_sensitive;
        std::string expected;
    } cases[] = {
        {"aAa", "a", "x", false, "xxx"},
        {"aAa", "a", "x", true, "xAx"},
        {"aaa", "aa", "a", true, "aa"},
        {"abc", "z", "x", true, "abc"},
        {"abc", "", "x", true, "abc"},
        {"", "a", "x", true, ""},
        {"\x81" "aa", "a", "b", true, "\x81" "ab"},
        {"【#买家#】#日期# #买家#：#评论#"_gbk, "#买家#"_gbk, "#日期#"_gbk, false, "【#日期#】#日期# #日期#：#评论#"_gbk},
        {"{\"k\":1,\"K\":2,\"x\":3,\"k\":4}", "\"k\":", "", false, "{1,2,\"x\":3,4}"},
    };
    // It starts nonempty and is shared by all cases, so stale contents must never reach a result.
    std::string scratch = "left over";
    for (const auto& c : cases) {
        // A copy, since the call rewrites its argument.
        std::string text = c.text;
        replace_in_place(text, c.find, c.with, c.case_sensitive, scratch);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.find;
    }
}

}  // namespace
}  // namespace qm
