#include <gtest/gtest.h>

#include <random>

#include "text/gbk.h"
#include "text/text_between.h"
#include "text/text_primitives.h"

namespace qm {
namespace {

TEST(FoldedMarker, FindsWhatACaseFoldedSearchFinds) {
    const struct {
        std::string text, marker;
        int start;
        int expected;
    } cases[] = {
        {"<LI Class=\"x\"><li class=\"x\">", "<li class=\"x\"", 1, 1},  // any case
        {"<LI Class=\"x\"><li class=\"x\">", "<li class=\"x\"", 2, 15},
        {"a</li>", "</li>", 7, -1},                                   // start past the end
        {"a</li>", "</li>", -5, 2},                                    // below 1 counts as 1
        {"abc", "", 2, 1},                                             // an empty marker: always 1
        {"abc", "", 4, -1},
        {"ab", "abc", 1, -1},                                          // longer than the text
        {"xItEm", "item", 1, 2},                                       // letters only
        // "\xB0" "<" is one character: its trail byte starts no match.
        {"\xB0<li>", "<li>", 1, -1},
        {"\xB0<li><li>", "<li>", 1, 6},
        // Boundaries count from the start: from there "<" is a character.
        {"\xB0<li>", "<li>", 2, 2},
        {"\xB0\xB0<li>", "<li>", 1, 3},                                // two high bytes: a whole character
        {"\xB0" "A<a", "a<", 1, -1},                                   // "\xB0" "A" is one character
        // A high byte is no letter, whatever its low bits.
        {"x\xC1" "a<li>......", "\xC1" "A<LI>", 1, 2},
        {"x\xC1" "a<li>......", "\xE1" "a<li>", 1, -1},
        {"x\xC1" "a<li>......\xC1" "a<li>", "\xC1" "A<LI>......\xC1", 1, 2},
        // Inside one run of characters every second byte is a boundary.
        {"\xB0\xA1\xB0\xA1\xB0\xA1", "\xA1\xB0", 1, -1},
        {"\xB0\xA1\xB0\xA1\xB0\xA1", "\xA1\xB0", 2, 2},
    };
    for (const auto& c : cases) {
        const FoldedMarker search(c.marker);
        EXPECT_EQ(search.find(c.text, c.start), c.expected)
            << testing::PrintToString(c.text) << " " << c.marker << " from " << c.start;
    }
}

// A long marker is compared a word at a time: a high byte whose low bits
// are a capital letter still folds to nothing, wherever it stands.
TEST(FoldedMarker, HighBytesDoNotFoldInALongMarker) {
    const std::string base = "\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1<li>";
    for (size_t at = 0; at < base.size(); ++at) {
        std::string marker = base, text = base;
        marker[at] = '\xE1';
        text[at] = '\xC1';  // 0xE1 with the case bit cleared
        EXPECT_EQ(FoldedMarker(marker).find(text), -1) << at;
        EXPECT_EQ(FoldedMarker(marker).find(marker), 1) << at;
    }
}

// Texts made of pieces that meet every rule at once (letters in both cases,
// markup bytes, Chinese characters whose trail bytes are letters or markup,
// bytes that are no GBK) against the general search, from every start.
TEST(FoldedMarker, AgreesWithFindTextOnMixedTexts) {
    // Bytes next to the letters ("@", "[", "`", "{") and high bytes whose low
    // bits are letters ("\xC1", "\xEC") must not fold.
    const std::string pieces[] = {"<", "li", "LI", "</", ">", "\"", " ", "=", "a", "\xB0\xA1", "\xB0<", "\xC4" "l",
                                  "\xD7" "I", "\x81", "\xFF", "-", "@[", "`{", "\xC1" "A", "\xEC" "l"};
    // Short markers, and ones of a word and more, compared a word at a time.
    const std::string markers[] = {"</li>", "<li", "\"li\"", "l<", "li", "i>", "\xB0<", "\xA1\xB0", "=-",
                                   "<li>li</LI>", "li\"li\"<li>LI\"li\"", "@[li`{", "\xC1" "a<li>", "\xEC" "l-li-li>"};
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int i = static_cast<int>(random() % 40); i > 0; --i) text += pieces[random() % std::size(pieces)];
        for (const std::string& marker : markers) {
            const FoldedMarker search(marker);
            for (int start = 0; start <= static_cast<int>(text.size()) + 1; ++start)
                ASSERT_EQ(search.find(text, start), find_text(text, marker, start, true))
                    << testing::PrintToString(text) << " " << testing::PrintToString(marker) << " from " << start;
        }
    }
}

// A walk over a page with markers planned once reads the same pieces, and
// ends at the same place, as the lenient search given the markers each time:
// quotes written or left out in the page, an empty pair, markers that are
// never closed.
TEST(FoldedMarker, ALenientWalkReadsWhatTheLenientSearchReads) {
    const struct {
        std::string text, left, right;
    } cases[] = {
        {"<a href=\"1\">x</a><A HREF=\"2\">y</a>", "<a href=\"", "\">"},
        {"<a href=1>x</a><a href=2>y</a>", "<a href=\"", "\">"},                 // the page leaves the quotes out
        {"<a href=\"1\"><a href=2>", "<a href=\"", "\">"},                      // one of each
        {"id=;id=7;id=8;", "id=", ";"},                                          // an empty pair first
        {"id=7", "id=", ";"},                                                    // never closed
        {"\xB0<i>1</i><i>2</i>", "<i>", "</i>"},                                // a trail byte is no "<"
        {"<i>\xD6\xD0</i><I>\xCE\xC4</I>", "<i>", "</i>"},
    };
    for (const auto& c : cases) {
        const LenientMarkers markers(c.left, c.right);
        int expected_at = 0, at = 0;
        for (int round = 0; round < 5; ++round) {
            const std::string expected = text_between_lenient(c.text, c.left, c.right, 0, 0, &expected_at);
            EXPECT_EQ(std::string(text_between_lenient_view(c.text, markers, at)), expected)
                << testing::PrintToString(c.text) << " round " << round;
            EXPECT_EQ(at, expected_at) << testing::PrintToString(c.text) << " round " << round;
        }
    }
}

// find_at counts boundaries from the sync point the caller gives, which may
// lie before where the walk starts.
TEST(FoldedMarker, FindAtCountsBoundariesFromTheSyncPoint) {
    const struct {
        std::string text, marker;
        size_t from, sync, expected;
    } cases[] = {
        {"\xB0<li><li>", "<LI>", 1, 0, 5},     // from 0 the "<" is a trail byte
        {"\xB0<li><li>", "<LI>", 1, 1, 1},     // from 1 it starts a character
        {"\xB0\xB0\xB0<a", "<A", 3, 0, std::string::npos},
        {"\xB0\xB0\xB0<a", "<A", 3, 1, 3},
        {"ab", "", 0, 0, std::string::npos},  // an empty marker is never found
        {"ab", "b", 2, 2, std::string::npos},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldedMarker(c.marker).find_at(c.text, c.from, c.sync), c.expected)
            << testing::PrintToString(c.text) << " from " << c.from << " sync " << c.sync;
}

// A marker longer than a word ends with its last word compared again over
// bytes already seen: a difference in any of its last bytes still tells.
TEST(FoldedMarker, MarkersBetweenOneAndTwoWordsCompareEveryByte) {
    const std::string marker = "\"validScore\":";  // 13 bytes
    const struct {
        std::string text;
        int expected;
    } cases[] = {
        {"x\"VALIDSCORE\":1", 2},
        {"x\"validscore\";1", -1},           // the last byte differs
        {"x\"validscorf\":1", -1},           // one inside the overlap differs
        {"x\"valid\xD3" "core\":1", -1},    // a high byte whose low bits fold to the letter
        {"x\"validscore\":\"validscore\":", 2},
    };
    const FoldedMarker search(marker);
    for (const auto& c : cases) EXPECT_EQ(search.find(c.text), c.expected) << testing::PrintToString(c.text);
    const FoldedMarker high("\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1" "a");  // nine bytes, high ones first
    EXPECT_EQ(high.find("\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1" "A"), 1);
    EXPECT_EQ(high.find("\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xE1" "a"), -1);
}

TEST(IsBoundary, CountsTheHighRunBefore) {
    const std::string text = "a\xB0\xB1\xB2\"b";
    const bool expected[] = {true, true, false, true, false, true, true};  // offsets 0..6
    for (size_t at = 0; at < std::size(expected); ++at) EXPECT_EQ(detail::is_boundary(text, at), expected[at]) << at;
    EXPECT_FALSE(detail::is_boundary(text, text.size() + 1));
    // Long runs are looked at eight bytes at a time.
    const std::string run = "x" + std::string(19, '\xB0');
    EXPECT_TRUE(detail::is_boundary(run, 19));
    EXPECT_FALSE(detail::is_boundary(run, 20));
}

}  // namespace
}  // namespace qm
