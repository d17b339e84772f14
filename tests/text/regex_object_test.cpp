#include "text/regex_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/heap_peak.h"
#include "text/gbk.h"
#include "text/text_primitives.h"

namespace qm {
namespace {

using test::peak_heap_growth;

TEST(RegexObject, ItemIdFromAddress) {
    RegexObject re;
    re.set_pattern("[&\\?]id=(\\d{5,})");
    EXPECT_EQ(re.execute("https://item.taobao.com/item.htm?spm=a1.2&id=12345678&ns=1"), 1);
    EXPECT_EQ(re.match_text(1, 1), "12345678");
    EXPECT_EQ(re.match_text(1, 0), "&id=12345678");
    EXPECT_EQ(re.submatch_count(), 1);

    EXPECT_EQ(re.execute("12345678"), 0);
    EXPECT_EQ(re.match_text(1, 1), "");
    EXPECT_EQ(re.submatch_count(), 0);

    EXPECT_EQ(re.execute("?id=1234"), 0);  // fewer than five digits
    EXPECT_EQ(re.execute("?ID=99999"), 1);  // ignore_case
}

TEST(RegexObject, PlaceholdersCountChineseAsOneCharacter) {
    RegexObject re;
    re.set_pattern("#.+?#");
    const std::string tpl = "好评：#评论#，来自#买家#。"_gbk;
    EXPECT_EQ(re.execute(tpl), 2);
    EXPECT_EQ(re.match_text(1, 0), "#评论#"_gbk);
    EXPECT_EQ(re.match_text(2, 0), "#买家#"_gbk);
    EXPECT_EQ(re.match_text(3, 0), "");
    EXPECT_EQ(re.match_text(0, 0), "");

    re.set_pattern("^.{2}$");
    EXPECT_TRUE(re.test("好评"_gbk));
    EXPECT_FALSE(re.test("好评啊"_gbk));
    // A trail byte equal to "[" or "\\" is part of a character, not a class or escape.
    re.set_pattern("\xB0[");  // GBK B0 5B is one character
    EXPECT_EQ(re.execute("x\xB0[y"), 1);
    EXPECT_EQ(re.match_text(1), "\xB0[");
}

TEST(RegexObject, WhitespaceAndEntities) {
    RegexObject re;
    EXPECT_EQ(re.replace("a b\tc\r\nd\x0B" "e\x0C" "f", "", "[\\s\\r\\n]"), "abcdef");
    // \s stays ASCII: the full-width space is kept.
    EXPECT_EQ(re.replace("a\xA1\xA1" "b", ""), "a\xA1\xA1" "b");

    EXPECT_EQ(re.replace("x&copy;y&#169;z&AMP;w&;", "", "&[a-z]+;|&#\\d+;"), "xyzw&;");
    EXPECT_EQ(re.replace("id=7 id=42", "<$1>", "id=(\\d+)"), "<7> <42>");
}

TEST(RegexObject, SetPatternCompilesOnlyOnChange) {
    RegexObject re;
    EXPECT_EQ(re.flags(), 0);
    EXPECT_TRUE(re.set_pattern(""));
    EXPECT_EQ(re.flags(), 7);
    EXPECT_EQ(re.pattern(), "");

    re.set_pattern("a+");
    re.set_pattern("a+");
    EXPECT_EQ(re.execute("aa"), 1);
    re.set_pattern("a+");
    EXPECT_EQ(re.execute("caa"), 1);
    EXPECT_EQ(re.compile_count(), 1);

    // An empty pattern keeps the current one but takes the flags.
    re.set_pattern("", false, true, true);
    EXPECT_EQ(re.pattern(), "a+");
    EXPECT_EQ(re.flags(), 6);
    EXPECT_FALSE(re.test("AA"));
    EXPECT_EQ(re.compile_count(), 2);

    // Only the global flag changed: the compiled pattern is kept.
    re.set_pattern("a+", false, true, false);
    EXPECT_EQ(re.execute("a-a"), 1);
    EXPECT_EQ(re.compile_count(), 2);
}

// One instance moves between a few patterns for every item: a pattern it
// used before is not compiled again, and each one, taken back, still matches
// as itself (its groups, its flags, its first match).
TEST(RegexObject, PatternsUsedBeforeAreNotCompiledAgain) {
    RegexObject re;
    for (int round = 0; round < 3; ++round) {
        re.set_pattern("[&\\?]id=(\\d{5,})");
        EXPECT_EQ(re.execute("http://x/?a=1&ID=1234567"), 1);
        EXPECT_EQ(re.match_text(1, 1), "1234567");
        re.set_pattern("#.+?#");
        EXPECT_EQ(re.execute("#a# and #b#"), 2);
        EXPECT_EQ(re.submatch_count(), 0);
        // The same pattern with letter case kept is a pattern of its own.
        re.set_pattern("x(y)", false, true, true);
        EXPECT_EQ(re.execute("XY xy"), 1);
        re.set_pattern("x(y)", true, true, false);
        EXPECT_EQ(re.execute("XY xy"), 1);
        EXPECT_EQ(re.match_text(1, 0), "XY");
        EXPECT_EQ(re.first_match("zzXYxy", 1), "Y");
    }
    EXPECT_EQ(re.compile_count(), 4);

    // More patterns than are kept: the oldest go, and whatever comes back
    // compiled or kept matches as before.
    const char* const patterns[] = {"a(1)", "b(2)", "c(3)", "d(4)", "e(5)", "f(6)", "g(7)"};
    for (int round = 0; round < 3; ++round)
        for (const char* pattern : patterns) {
            re.set_pattern(pattern);
            const std::string text = std::string("--") + pattern[0] + pattern[2] + "--";
            ASSERT_EQ(re.execute(text), 1) << pattern;
            EXPECT_EQ(re.match_text(1, 1), std::string(1, pattern[2])) << pattern;
        }
    // A rejected pattern stays rejected when it comes back.
    re.set_pattern("(");
    EXPECT_EQ(re.execute("("), 0);
    re.set_pattern("a(1)");
    re.set_pattern("(");
    EXPECT_FALSE(re.test("("));
}

TEST(RegexObject, GlobalAndEmptyMatches) {
    RegexObject re;
    re.set_pattern("a", true, true, false);
    EXPECT_EQ(re.execute("aXa"), 1);
    EXPECT_EQ(re.replace("aXa", "b"), "bXa");

    // Empty matches advance by one character, a Chinese character included.
    re.set_pattern("x*");
    EXPECT_EQ(re.replace("a好c"_gbk, "-"), "-a-好-c-"_gbk);
    EXPECT_EQ(re.execute("a好"_gbk), 3);
    // After a non-empty match an empty one may follow at its end.
    EXPECT_EQ(re.replace("baaac", "-", "a*"), "-b--c-");
    EXPECT_EQ(re.replace("", "-", "a*"), "-");
}

TEST(RegexObject, MultilineAnchorsAtEveryLineEnd) {
    RegexObject re;
    re.set_pattern("^\\w+$");
    for (const std::string text : {"ab\ncd\nef", "ab\rcd\ref", "ab\r\ncd\r\nef"}) {
        ASSERT_EQ(re.execute(text), 3) << text;
        EXPECT_EQ(re.match_text(1), "ab");
        EXPECT_EQ(re.match_text(2), "cd");
        EXPECT_EQ(re.match_text(3), "ef");
    }
    // CR LF is one line end: nothing is inserted between CR and LF.
    EXPECT_EQ(re.replace("a\r\nb", "[$&]", "^|$"), "[]a[]\r\n[]b[]");
    EXPECT_EQ(re.replace("a\r\n\r\nb", "-", "^"), "-a\r\n-\r\n-b");
    EXPECT_EQ(re.replace("a\rb\nc", "-", "^"), "-a\r-b\n-c");

    re.set_pattern("^b", true, false, true);
    EXPECT_FALSE(re.test("a\nb"));
    re.set_pattern("a$", true, false, true);
    EXPECT_FALSE(re.test("a\n"));  // without multiline $ is the very end only
}

TEST(RegexObject, ReplacementTokens) {
    struct Case {
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    // Subject "xaby": the match is "ab".
    const Case cases[] = {
        {"(a)(b)", "$2$1", "xbay"},
        {"(a)(b)", "$$", "x$y"},
        {"(a)(b)", "[$&]", "x[ab]y"},
        {"(a)(b)", "[$`]", "x[x]y"},
        {"(a)(b)", "[$']", "x[y]y"},
        {"(a)(b)", "$12", "xa2y"},      // no group 12: group 1 then a literal 2
        {"(a)(b)", "$01", "xay"},       // two digits naming group 1
        {"(a)(b)", "$0", "x$0y"},
        {"(a)(b)", "$3", "x$3y"},       // no such group
        {"(a)(b)", "$", "x$y"},
        {"(a)(b)", "$x", "x$xy"},
        {"(a)|(z)", "[$2]", "x[]by"},   // a group that took no part is empty
        {"(a)(b)(c)?(d)?(e)?(f)?(g)?(h)?(i)?(j)?(k)?", "$11|$10|$1", "x||ay"},
    };
    for (const auto& c : cases) {
        RegexObject re;
        EXPECT_EQ(re.replace("xaby", c.replacement, c.pattern), c.expected) << c.pattern << " / " << c.replacement;
    }
    RegexObject re;
    EXPECT_EQ(re.replace("xaby", "$11", "(a)(b)(c)?(d)?(e)?(f)?(g)?(h)?(i)?(j)?(k)?"), "xy");
    EXPECT_EQ(re.replace("好评"_gbk, "$1$1", "(评)"_gbk), "好评评"_gbk);
}

TEST(RegexObject, RejectedPatternsGiveNothingAndRunawaysFindNothing) {
    RegexObject re;
    for (const char* bad : {"(", "[a", "a{2,1}", "*", "(?<n>a)(?<n>b)"}) {
        re.set_pattern(bad);
        EXPECT_EQ(re.execute("((a[a*"), 0) << bad;
        EXPECT_FALSE(re.test("((a[a*")) << bad;
        EXPECT_EQ(re.match_text(1), "") << bad;
        EXPECT_EQ(re.replace("((a[a*", "x"), "") << bad;
        EXPECT_EQ(re.submatch_count(), 0) << bad;
    }
    // A good pattern afterwards works again.
    re.set_pattern("a");
    EXPECT_EQ(re.execute("aa"), 2);

    const std::string runaway = std::string(40, 'a') + "b";
    re.set_pattern("(a+)+$");
    EXPECT_EQ(re.execute(runaway), 0);
    EXPECT_EQ(re.match_count(), 0);
    EXPECT_FALSE(re.test(runaway));
    EXPECT_EQ(re.replace(runaway, "x"), runaway);  // the user's rule is skipped, the review kept
    // The same pattern on a harmless text still matches.
    EXPECT_EQ(re.execute("aaa"), 1);
}

TEST(RegexObject, EcmaScriptStyleEscapes) {
    RegexObject re;
    // Users of that engine write Chinese ranges as \uhhhh.
    EXPECT_EQ(re.replace("ab好评12"_gbk, "", "[\\u4e00-\\u9fa5]"), "ab12");
    EXPECT_EQ(re.replace("a1\xA3\xB1", "#", "\\d"), "a#\xA3\xB1");  // full-width digit is no \d
}

TEST(RegexObject, BytesThatAreNoGbkDoNotBreakIt) {
    RegexObject re;
    re.set_pattern("b");
    EXPECT_EQ(re.execute("a\x81"), 0);
    EXPECT_EQ(re.execute("\xFF" "b\x80"), 1);
    EXPECT_EQ(re.match_text(1), "b");
    // Bytes that are no GBK come back as they were.
    EXPECT_EQ(re.replace("b\x81", "c"), "c\x81");
    EXPECT_EQ(re.replace("\xFF" "b\x80\x81 b", "c"), "\xFF" "c\x80\x81 c");
    EXPECT_EQ(re.replace("\xFF" "b\x80", "[$&]", "\\W"), "[\xFF]b[\x80]");
    EXPECT_EQ(re.execute("\xFF" "b\x80"), 2);
    EXPECT_EQ(re.match_text(2), "\x80");
}

// An execute over a view into a longer text gives what an execute over a copy
// of that part gives: for every cut of a few texts (inside characters too),
// with patterns that look at the part's edges, which the engine must not
// read past.
TEST(RegexObject, ViewsIntoALongerTextMatchLikeCopiesOfTheParts) {
    const std::string texts[] = {
        "id=12 ID=345",
        utf8_to_gbk("<li>商品 id=12</li>\r\n<li>店铺\r\nid=3 价格</li>"),
        "\xFF" "id=7\x80\x81 " + utf8_to_gbk("元") + "\x81",  // bytes that are no GBK, a lone lead byte
    };
    const std::string patterns[] = {"id=(\\d+)", "^\\S+", "\\S+$", utf8_to_gbk("(商|店)(品|铺)?"), "\\b\\w",
                                    "[\\s\\S]"};
    RegexObject alone, viewing;
    for (const std::string& text : texts) {
        for (const std::string& pattern : patterns) {
            alone.set_pattern(pattern);
            viewing.set_pattern(pattern);
            for (size_t from = 0; from <= text.size(); ++from) {
                for (size_t to = from; to <= text.size(); ++to) {
                    const std::string part = text.substr(from, to - from);
                    const int n = alone.execute(part);
                    ASSERT_EQ(viewing.execute(std::string_view(text).substr(from, to - from)), n)
                        << pattern << " on " << testing::PrintToString(part);
                    for (int i = 1; i <= n; ++i)
                        for (int k = 0; k <= alone.submatch_count(); ++k)
                            ASSERT_EQ(viewing.match_text(i, k), alone.match_text(i, k))
                                << pattern << " on " << testing::PrintToString(part) << " match " << i;
                }
            }
        }
    }
}

// An object without a work budget looks for a first match in the ASCII head
// of a text before converting the rest. What it finds is what the whole text
// gives: matches that reach the head's end, line ends and word edges there,
// look-aheads at Chinese text, and matches wholly after the head.
TEST(RegexObject, WithoutABudgetAFirstMatchIsTheWholeTextsFirstMatch) {
    const struct {
        const char* pattern;
        bool multiline;
        std::string text;
        std::vector<std::string> groups;  // of the first match; none: no match
    } cases[] = {
        {"id=(\\d+)", true, "<a href=\"x?id=123\">"_gbk + "标题"_gbk, {"id=123", "123"}},
        {"id=(\\d+)", true, "?ID=12"_gbk + "好"_gbk, {"ID=12", "12"}},      // the digits run up to the head's end
        {"id=(\\d+)", true, "id=x"_gbk + "好"_gbk + "id=9", {"id=9", "9"}},  // the only match after the head
        {"id=(\\d+)", true, "id=5", {"id=5", "5"}},                          // all ASCII
        {"id=(\\d+)", true, "\x81" "id=5", {}},        // "\x81i" is one character: no "id=" starts there
        {"id=(\\d+)", true, "x\x81" "id=5", {}},
        {"id=(\\d+)", true, "x\x81\x40" "id=5", {"id=5", "5"}},
        {"a\\n^|", true, "a\n"_gbk + "好"_gbk, {"a\n"}},           // a line starts where the head ends
        {"a\\r?$", true, "ba\r\n"_gbk + "好"_gbk, {"a\r"}},
        {"b$", false, "ab"_gbk + "好"_gbk, {}},
        {"x\\b", true, "x"_gbk + "好"_gbk, {"x"}},
        {"(.)a(?!\\S)", true, "xa"_gbk + "好ya"_gbk, {"ya", "y"}},  // the look-ahead sees the Chinese
        {"z*", true, "ab"_gbk + "好"_gbk, {""}},
        {".{3}", true, "ab"_gbk + "好c"_gbk, {"ab"_gbk + "好"_gbk}},
        {"(?<=b)c|c", true, "ac"_gbk + "好"_gbk, {"c"}},
    };
    for (const auto& c : cases) {
        for (const auto budget : {RegexObject::Budget::counted, RegexObject::Budget::none}) {
            RegexObject re(budget);
            re.set_pattern(c.pattern, true, c.multiline, false);
            const std::string shown = std::string(c.pattern) + " on " + testing::PrintToString(c.text) +
                                      (budget == RegexObject::Budget::none ? " without budget" : "");
            ASSERT_EQ(re.execute(c.text), c.groups.empty() ? 0 : 1) << shown;
            for (size_t k = 0; k < c.groups.size(); ++k) {
                EXPECT_EQ(re.match_text(1, static_cast<int>(k)), c.groups[k]) << shown << " group " << k;
                EXPECT_EQ(re.match_view(1, static_cast<int>(k)), c.groups[k]) << shown << " group " << k;
            }
            EXPECT_EQ(re.submatch_count() + (c.groups.empty() ? 0 : 1), static_cast<int>(c.groups.size()))
                << shown;
            EXPECT_EQ(re.test(c.text), !c.groups.empty()) << shown;
        }
    }
    // Every cut of a page entry and of a text with line ends before Chinese,
    // first and every match: no difference at all.
    const std::string texts[] = {
        "<li class=\"item\"><a href=\"i.htm?id=600\r\n12&amp;x=1\">"_gbk + "女装 id=7 T恤"_gbk + "</a>\x81</li>",
        "a1\r\n"_gbk + "好"_gbk + "b2\n"_gbk + "评"_gbk + "c\r"_gbk + "价"_gbk + "d ",
    };
    const char* patterns[] = {"id=(\\d+)", "^\\S+", "\\d+$", "\\b\\w+", "[^<]+", "(?m)^.", "\\s+(?=\\S)",
                              "\\R", "(?<=\\n)\\S", "\\w\\B", "\\w$|\\n^", "\\Z"};
    for (const std::string& entry : texts) {
        for (const char* pattern : patterns) {
            for (const bool global : {false, true}) {
                RegexObject counted, unbudgeted(RegexObject::Budget::none);
                counted.set_pattern(pattern, true, true, global);
                unbudgeted.set_pattern(pattern, true, true, global);
                for (size_t from = 0; from <= entry.size(); ++from) {
                    for (size_t to = from; to <= entry.size(); ++to) {
                        const std::string_view part = std::string_view(entry).substr(from, to - from);
                        const int n = counted.execute(part);
                        ASSERT_EQ(unbudgeted.execute(part), n) << pattern << " on " << testing::PrintToString(part);
                        for (int i = 1; i <= n; ++i)
                            for (int k = 0; k <= counted.submatch_count(); ++k)
                                ASSERT_EQ(unbudgeted.match_text(i, k), counted.match_text(i, k))
                                    << pattern << " on " << testing::PrintToString(part) << " match " << i;
                    }
                }
            }
        }
    }
}

// A match read as a view may itself be the next execute's text, with or
// without Chinese (the head of the text, or the text converted whole).
TEST(RegexObject, AMatchCanBeTheNextText) {
    for (const auto budget : {RegexObject::Budget::counted, RegexObject::Budget::none}) {
        for (const std::string& text : {std::string("x<a<b<c>>>y"), "好<a<b<c>>>价"_gbk}) {
            RegexObject re(budget);
            re.set_pattern("<(.+)>", true, true, false);
            ASSERT_EQ(re.execute(text), 1);
            EXPECT_EQ(re.match_view(1, 1), "a<b<c>>");
            ASSERT_EQ(re.execute(re.match_view(1, 1)), 1);
            EXPECT_EQ(re.match_view(1, 1), "b<c>");
            ASSERT_EQ(re.execute(re.match_view(1, 0)), 1);
            EXPECT_EQ(re.match_view(1, 0), "<b<c>>");
            EXPECT_EQ(re.match_text(1, 1), "b<c>");
        }
    }
}

// An empty view need not point anywhere: it is an empty text all the same,
// for a pattern whose machine code reads the text where "" would not.
TEST(RegexObject, AnEmptyViewWithoutAPointerIsAnEmptyText) {
    const std::string pattern = "(a\n@@|)(b)?\n@&\n$2$1\n@@|";
    for (const auto budget : {RegexObject::Budget::counted, RegexObject::Budget::none}) {
        for (const bool global : {false, true}) {
            RegexObject re(budget);
            re.set_pattern(pattern, true, true, global);
            const int n = re.execute("");
            EXPECT_EQ(re.execute(std::string_view()), n);
            EXPECT_EQ(re.replace(std::string_view(), "x"), re.replace("", "x"));
            EXPECT_EQ(re.test(std::string_view()), re.test(""));
        }
    }
}

// The program's regex objects live for the whole run and read texts of every
// kind one after another: what an execute finds never depends on the texts
// and patterns before it.
TEST(RegexObject, AnExecuteDoesNotDependOnTheTextsBefore) {
    std::string long_text;
    while (long_text.size() < 300 * 1024) long_text += "商品 id=1 价格"_gbk;
    const std::string texts[] = {
        long_text,
        "id=42",
        utf8_to_gbk("店铺 id=3") + std::string(70, 'x') + "\x81" "id=8",  // marks past the first 64 bytes
        "\xFF" "id=7\x80\x81",
        "12345678 id=9",
        "",
        "12345678\xB0\xA1id=9",
    };
    const std::string patterns[] = {"id=(\\d+)", utf8_to_gbk("(商)|(id)=(\\d)"), "[\\s\\S]", "\\S+$"};
    RegexObject reused;
    for (const bool backwards : {false, true}) {
        for (size_t t = 0; t < std::size(texts); ++t) {
            const std::string& text = texts[backwards ? std::size(texts) - 1 - t : t];
            for (const std::string& pattern : patterns) {
                RegexObject fresh;
                fresh.set_pattern(pattern);
                reused.set_pattern(pattern);
                const int n = fresh.execute(text);
                ASSERT_EQ(reused.execute(text), n) << pattern << " text " << t;
                ASSERT_EQ(reused.submatch_count(), fresh.submatch_count());
                for (int i = 1; i <= n; ++i)
                    for (int k = 0; k <= fresh.submatch_count() + 1; ++k)
                        ASSERT_EQ(reused.match_text(i, k), fresh.match_text(i, k)) << pattern << " text " << t;
            }
        }
    }
}

// ASCII is handed to the engine as it stands, and the first character above
// it may come at any place of an eight-byte word.
TEST(RegexObject, ACharacterAfterAnyLengthOfAsciiIsFound) {
    RegexObject re;
    re.set_pattern(utf8_to_gbk("啊(.)"));
    for (size_t k = 0; k <= 17; ++k) {
        const std::string text = std::string(k, 'a') + "啊b啊"_gbk;
        ASSERT_EQ(re.execute(text), 1) << k;
        EXPECT_EQ(re.match_text(1), "啊b"_gbk) << k;
        EXPECT_EQ(re.match_text(1, 1), "b") << k;
    }
}

size_t code_points(std::string_view utf8) {
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Each match of "[\s\S]" over `text` is exactly one character, and together
// they are the text; replace cuts the same pieces.
void expect_cut_into_characters(RegexObject& re, const std::string& text) {
    re.set_pattern("[\\s\\S]");
    const int n = re.execute(text);
    std::string joined;
    std::string marked;
    for (int i = 1; i <= n; ++i) {
        const std::string piece = re.match_text(i);
        ASSERT_EQ(code_points(gbk_to_utf8(piece)), 1u) << testing::PrintToString(text) << " match " << i;
        joined += piece;
        marked += "[" + piece + "]";
    }
    ASSERT_EQ(joined, text);
    ASSERT_EQ(re.replace(text, "[$&]"), marked);
}

TEST(RegexObject, EveryCharacterComesBackAsItsOwnBytes) {
    // Whatever the bytes (pairs that are no character, lone lead bytes, 0x80
    // which is a character on its own), every character the engine sees maps
    // back to exactly the bytes it came from.
    RegexObject re;
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0; trail <= 0xFF; ++trail)
            expect_cut_into_characters(re, std::string{static_cast<char>(lead), static_cast<char>(trail)} + "\xB0\xA1z");
    // Long texts, where the way back starts from a point kept every few dozen bytes.
    const std::string pieces[] = {"a", "bc ", "\r\n", "好"_gbk, "评论"_gbk, "\x80", "\xFF", "\xCD/", "\x81"};
    std::mt19937 random(5);
    for (int n = 0; n < 200; ++n) {
        std::string text;
        for (int i = static_cast<int>(random() % 400); i > 0; --i) text += pieces[random() % std::size(pieces)];
        expect_cut_into_characters(re, text);
    }
}

TEST(RegexObject, TheTextSeenByTheEngineCostsLittleMoreThanItsConversion) {
    // A huge line must not cost many bytes of memory per byte.
    std::string chinese;
    while (chinese.size() < (1u << 20)) chinese += "好评质量不错OK，"_gbk;
    const std::string ascii(1u << 20, 'a');
    RegexObject re;
    re.set_pattern("zzz");
    ASSERT_EQ(re.execute("zzz"), 1);  // compiled before counting
    for (const std::string* text : {static_cast<const std::string*>(&chinese), &ascii}) {
        const int64_t growth = peak_heap_growth([&] { EXPECT_EQ(re.execute(*text), 0); });
        // The UTF-8 copy itself is up to 1.5 times the text; the offset map adds little.
        EXPECT_LT(growth, static_cast<int64_t>(2 * text->size())) << text->size();
    }
}

TEST(RegexObject, OneCallHasAWorkBudgetOverTheWholeText) {
    RegexObject re;
    re.set_pattern("(?:a+)+x|.");
    // One run of a's costs a few thousand steps, far within the limits of one
    // match attempt: the rule applies.
    const std::string run = std::string(12, 'a') + " ";
    EXPECT_EQ(re.replace(run, "."), std::string(run.size(), '.'));
    // The same cost at every position of a long review adds up to seconds: the
    // budget stops it and the review stays as it was.
    std::string review;
    while (review.size() < 64 * 1024) review += run;
    EXPECT_EQ(re.replace(review, "."), review);
    EXPECT_EQ(re.execute(review), 0);

    // A replacement that would grow a review without bound leaves it too.
    const std::string text(16 * 1024, 'x');
    EXPECT_EQ(re.replace(text, "$`", "."), text);
    // An ordinary rule over a 1 MiB review is applied in full: the budget grows with the text.
    std::string big;
    while (big.size() < (1u << 20)) big += "a好b"_gbk;
    // (Compared as a flag: a failure should not print 2 MiB.)
    EXPECT_TRUE(re.replace(big, "[$&]", "a", false) == replace_text(big, "a", "[a]"));
    EXPECT_TRUE(re.replace(big, "[A]", "A") == replace_text(big, "a", "[A]"));
}

TEST(EscapeLiteral, Table) {
    EXPECT_EQ(escape_literal("a.b|c"), "a\\.b\\|c");
    EXPECT_EQ(escape_literal("\xA3\xAC"), "\xA3\xAC");  // full-width comma unchanged
    EXPECT_EQ(escape_literal("\\^$+.{}[]=()?*|\""),
              "\\\\\\^\\$\\+\\.\\{\\}\\[\\]\\=\\(\\)\\?\\*\\|\\\"");
    EXPECT_EQ(escape_literal("a-b/c"), "a-b/c");
    EXPECT_EQ(escape_literal_keep_bar("a|b.c"), "a|b\\.c");
    EXPECT_EQ(wildcard_to_pattern("*.txt"), ".*\\.txt");
    EXPECT_EQ(wildcard_to_pattern("a?b|c\\"), "a.?b|c\\\\");

    // An escaped text matches itself literally.
    RegexObject re;
    const std::string literal = "(1+1)*[2]=$4^.{x}|\"?\\";
    re.set_pattern(escape_literal(literal));
    EXPECT_EQ(re.execute("<" + literal + ">"), 1);
    EXPECT_EQ(re.match_text(1), literal);
}

}  // namespace
}  // namespace qm
