/*
 * Checks the random helpers behind piece picking and shuffling. UniqueRandomPicker hands out each
 * number of a range once before any repeats. RandomSource gives a reproducible sequence for each
 * owner. pick_piece chooses one separator-delimited piece that meets a minimum length and contains
 * a required text, and shuffle_pieces reorders pieces and joins them with separators drawn without
 * repetition. Each test owns its RandomSource, so its results depend only on its seed.
 */
#include "text/piece_shuffle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "text/gbk.h"
#include "window/pending_events.h"
#include "text/text_primitives.h"
#include "text/unique_random_picker.h"

namespace qm {
namespace {

TEST(UniqueRandomPicker, DrawsEachNumberOncePerCycle) {
    RandomSource random(1);
    UniqueRandomPicker picker;
    for (int cycle = 0; cycle < 3; ++cycle) {
        std::set<int> seen;
        // Three draws from 1..3 must use up the pool, so the set holds all three; the outer loop
        // shows the pool refills for the next cycle.
        for (int i = 0; i < 3; ++i) seen.insert(picker.draw(1, 3, random));
        EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    }
}

TEST(UniqueRandomPicker, RangeIsReadOnlyWhenRefilled) {
    RandomSource random(2);
    UniqueRandomPicker picker;
    int first = picker.draw(1, 3, random);
    // The pool still holds the two unused numbers of 1..3, so the new range 5..9 is ignored until
    // the pool empties or reset is called.
    int second = picker.draw(5, 9, random);
    EXPECT_NE(first, second);
    EXPECT_TRUE(second >= 1 && second <= 3);
    // After reset, the next draw refills from the range it is given.
    picker.reset();
    int third = picker.draw(5, 9, random);
    EXPECT_TRUE(third >= 5 && third <= 9);
}

TEST(UniqueRandomPicker, EdgeRanges) {
    RandomSource random;
    UniqueRandomPicker picker;
    // With low above high the picker returns the low bound instead of failing.
    EXPECT_EQ(picker.draw(4, 2, random), 4);  // empty pool, no numbers to give
    EXPECT_EQ(picker.draw(7, 7, random), 7);
    EXPECT_EQ(picker.draw(-3, -3, random), -3);
    // The widest range costs nothing up front and stays inside it.
    std::set<int> seen;
    // A thousand draws from the full int range must all differ, because one cycle never repeats a
    // number.
    for (int i = 0; i < 1000; ++i) seen.insert(picker.draw(INT_MIN, INT_MAX, random));
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(UniqueRandomPicker, EveryOrderTurnsUp) {
    // Reseeding per draw from a coarse clock repeats numbers; one seeded generator does not.
    RandomSource random(3);
    std::set<std::vector<int>> orders;
    for (int i = 0; i < 200; ++i) {
        UniqueRandomPicker picker;
        std::vector<int> order;
        for (int j = 0; j < 3; ++j) order.push_back(picker.draw(1, 3, random));
        orders.insert(order);
    }
    // Three numbers have 3! = 6 orders; 200 fresh pickers sharing one generator must produce all
    // six.
    EXPECT_EQ(orders.size(), 6u);
}

TEST(RandomSource, StaysInRangeAndIsReproducible) {
    RandomSource random(9);
    std::vector<int> a;
    for (int i = 0; i < 50; ++i) a.push_back(random.between(1, 10));
    // Reseeding with the same value replays the same 50 draws.
    random.seed(9);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(random.between(1, 10), a[i]);
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](int v) { return v >= 1 && v <= 10; }));
    EXPECT_EQ(random.between(5, 5), 5);
    // A reversed range yields its first bound, as the picker does for an empty pool.
    EXPECT_EQ(random.between(5, 1), 5);
}

TEST(RandomSource, EachOwnerDrawsAlone) {
    // Two owners seeded alike draw alike, however much the other draws.
    RandomSource first(12), second(12), busy(12);
    std::vector<int> a, b;
    for (int i = 0; i < 20; ++i) {
        a.push_back(first.between(1, 1000));
        // busy shares the seed but draws seven extra values each round; first and second still
        // agree, so the generators share no state.
        for (int j = 0; j < 7; ++j) busy.between(1, 1000);
        b.push_back(second.between(1, 1000));
    }
    EXPECT_EQ(a, b);
}

TEST(PickPiece, ReturnsAQualifyingClause) {
    const std::string comma = "，"_gbk;
    const std::string text = "好，很好，非常好"_gbk;
    const std::set<std::string> clauses = {"好"_gbk, "很好"_gbk, "非常好"_gbk};
    std::set<std::string> seen;
    RandomSource random(4);
    // With no minimum length or required text, 60 draws reach every one of the three
    // comma-separated clauses.
    for (int i = 0; i < 60; ++i) seen.insert(pick_piece(random, text, comma));
    EXPECT_EQ(seen, clauses);

    // Length is counted in characters: 很好 has four bytes but only two characters, so a minimum of
    // 3 leaves 非常好 alone.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pick_piece(random, text, comma, 3), "非常好"_gbk);
    // The last argument is required text, and only 很好 contains 很.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pick_piece(random, text, comma, 0, "很"_gbk), "很好"_gbk);
    // Text without the separator is one piece; text of separators only, or empty text, yields an
    // empty string.
    EXPECT_EQ(pick_piece(random, "无分隔"_gbk, comma), "无分隔"_gbk);
    EXPECT_EQ(pick_piece(random, comma + comma, comma), "");
    EXPECT_EQ(pick_piece(random, "", comma), "");
    // None long enough: one of the pieces all the same.
    EXPECT_TRUE(clauses.count(pick_piece(random, text, comma, 10)));
}

TEST(PickPiece, RunsEventsOncePerStep) {
    RandomSource random;
    int runs = 0;
    // The hook counts its calls and returns false, so the test can expect one call per piece
    // examined.
    set_pending_events_hook([&] {
        ++runs;
        return false;
    });
    pick_piece(random, "a,b,c", ",", 5);  // nothing qualifies: all three steps run
    // The hook is global, so it is cleared before the assertion to keep the captured counter from
    // outliving this test.
    set_pending_events_hook({});
    EXPECT_EQ(runs, 3);
}

TEST(PickPiece, SeparatorsAreExactlyTheGivenCharacters) {
    RandomSource random(5);
    // A hyphen between two separators is one more separator, not a range.
    for (int i = 0; i < 20; ++i) {
        // With a minimum of two characters only xy and zw qualify; any other reading of "+-."
        // would merge or split them differently.
        std::string piece = pick_piece(random, "xy+zw", "+-.", 2);
        EXPECT_TRUE(piece == "xy" || piece == "zw") << piece;
    }
    // A ] separator is taken literally, giving pieces a and b, and the required text b picks b.
    EXPECT_EQ(pick_piece(random, "a]b", "]", 0, "b"), "b");
    // The piece mark already in the text cuts too.
    EXPECT_EQ(pick_piece(random, "ab\xA1\xCD" "cd", ",", 0, "c"), "cd");
}

std::vector<std::string> words_of(const std::string& s) { return split_text(s, " "); }

TEST(ShufflePieces, WordsComeBackInSomeOrder) {
    RandomSource random(6);
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string r = shuffle_pieces(random, "a b c", " ");
        auto w = words_of(r);
        std::sort(w.begin(), w.end());
        EXPECT_EQ(w, (std::vector<std::string>{"a", "b", "c"})) << r;
        // Five bytes means exactly two single spaces join the three words, with no separator added
        // or lost.
        EXPECT_EQ(r.size(), 5u) << r;
        seen.insert(r);
    }
    // All 3! = 6 orders appear over 100 shuffles.
    EXPECT_EQ(seen.size(), 6u);
    // A single word comes back unchanged, empty text stays empty, and an empty separator set
    // leaves the text as it is.
    EXPECT_EQ(shuffle_pieces(random, "abc", " "), "abc");
    EXPECT_EQ(shuffle_pieces(random, "", " "), "");
    EXPECT_EQ(shuffle_pieces(random, "a b", ""), "a b");
}

TEST(ShufflePieces, DoubleSpaceMayBecomeLineBreak) {
    RandomSource random(7);
    bool line_break = false, trailing_space = false;
    for (int i = 0; i < 300; ++i) {
        std::string r = shuffle_pieces(random, "a  b", " ");
        // The double space may come out as CR LF or leave a trailing space; once both are stripped
        // and ba is normalised to ab, ab must remain, so no letter is lost or doubled.
        std::string letters = replace_text(replace_text(replace_text(r, " ", ""), "\r\n", ""), "ba", "ab");
        EXPECT_EQ(letters, "ab") << r;
        line_break |= r.find("\r\n") != std::string::npos;
        trailing_space |= !r.empty() && r.back() == ' ';
    }
    // Over 300 seeded runs, both outcomes must appear at least once.
    EXPECT_TRUE(line_break);
    EXPECT_TRUE(trailing_space);
}

TEST(ShufflePieces, SeparatorsAreDrawnWithoutRepetition) {
    RandomSource random(8);
    for (int i = 0; i < 30; ++i) {
        // The first word draws a separator too (and drops it), so the two
        // joiners are the 2nd and 3rd draws of one cycle of three: different.
        std::string r = shuffle_pieces(random, "x,y;z", ",;:");
        ASSERT_EQ(r.size(), 5u);
        // With single-byte words x, y and z, indexes 1 and 3 hold the two joiners.
        EXPECT_NE(r[1], r[3]) << r;
        EXPECT_TRUE(std::string(",;:").find(r[1]) != std::string::npos) << r;
    }
    // Chinese separators come back whole.
    std::string r = shuffle_pieces(random, "甲，乙"_gbk, "，"_gbk);
    // The two-byte comma must come out whole, in one of the two orders.
    EXPECT_TRUE(r == "甲，乙"_gbk || r == "乙，甲"_gbk);
}

}  // namespace
}  // namespace qm
