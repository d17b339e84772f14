#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/gbk.h"
#include "text/regex_object.h"
#include "text/text_between.h"
#include "text/text_primitives.h"

namespace qm {
namespace {

// Texts made of pieces that trouble an entry's reading: the markers themselves
// in either case, with and without quotes, letters and '<' as GBK trail
// bytes, lone lead bytes, IDs in either case, digits after a lead byte, and
// runs long enough for every width of scan.
std::string random_text(std::mt19937& rng, size_t pieces) {
    static const std::vector<std::string> kinds = {
        "<li class=\"list-item", "<LI CLASS=list-item", "</li>", "</LI>", "</Li", "\"", ">", "<", "/",
        "<!-- end list view -->", "<!-- END", "id=", "ID=", "iD=6", "123", "\r\n", " ", "a", "l", "i",
        "\xB0l", "\xB0L", "\xB0i", "\xB0<", "\x81", "\x81" "9", "\xD3\xD0", "女装连衣裙"_gbk, "结果"_gbk,
        std::string(40, 'x'), std::string(33, '\xB0'), "<div class=\"col item", "</div>",
    };
    std::string text;
    std::uniform_int_distribution<size_t> pick(0, kinds.size() - 1);
    for (size_t i = 0; i < pieces; ++i) text += kinds[pick(rng)];
    return text;
}

// The first ID of each entry of a block, read as the harvest reads it
// (first_match without a budget) and through the general path (execute
// counted against the budget).
std::vector<std::string> ids_read(std::string_view block, std::string_view left, std::string_view right, bool quick) {
    const LenientMarkers general(left, right);
    RegexObject regex(quick ? RegexObject::Budget::none : RegexObject::Budget::counted);
    regex.set_pattern("id=(\\d+)", true, true, false);
    std::vector<std::string> ids;
    int position = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        const int from = position;
        const std::string_view entry = text_between_lenient_view(block, general, position);
        if (entry.empty() || position <= from) break;
        if (quick) {
            if (const auto id = regex.first_match(entry, 1)) ids.emplace_back(*id);
        } else if (regex.execute(entry) > 0) {
            ids.emplace_back(regex.match_view(1, 1));
        }
    }
    return ids;
}

TEST(EntryIds, EveryEntrysFirstIdIsTheGeneralPathsFirstId) {
    const std::string title = "女装连衣裙"_gbk;
    const std::string li = "<li class=\"list-item\">";
    const struct {
        std::string block;
        std::string left, right;
        std::vector<std::string> ids;
    } cases[] = {
        // before and after the title, two in one entry, none, upper case
        {li + "?id=11\">" + title + "</li>\n" + li + title + "&id=22</li>" + li + "id=33 id=34</li>" + li + title +
             "</li>" + li + "ID=55" + title + "</li>",
         "<li class=\"list-item", "</li>", {"11", "22", "33", "55"}},
        // digits after a lead byte, an ID cut by a lead byte, one only after it
        {li + "\x81" "id=1</li>" + li + "id=12\x81" "3</li>" + li + "\x81" "9id=7</li>", "<li class=\"list-item",
         "</li>", {"12", "7"}},
        // the last entry runs past the block's end: no right marker for it
        {li + "id=1</li>" + li + "id=2", "<li class=\"list-item", "</li>", {"1"}},
        // an ID's digits that run on past the entry's end are not its own
        {li + "id=13</li>" + li + "id=23</li>", "<li class=\"list-item", "3", {"1", "2"}},
        // an empty left marker reads the first entry once
        {"id=1</li>id=2</li>", "", "</li>", {"1"}},
        // markers without their quotes, as some pages write them
        {"<li class=list-item>id=4</li><li class=list-item>ID=5</li>", "<li class=\"list-item", "</li>", {"4", "5"}},
        // an entry found empty ends the page
        {li + "</li>" + li + "id=6</li>", "<li class=\"list-item\">", "</li>", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids_read(c.block, c.left, c.right, true), c.ids) << testing::PrintToString(c.block);
        EXPECT_EQ(ids_read(c.block, c.left, c.right, false), c.ids) << testing::PrintToString(c.block);
    }
    std::mt19937 rng(5);
    for (int round = 0; round < 400; ++round) {
        const std::string block = random_text(rng, 1 + round % 60);
        for (const auto& [left, right] : {std::pair<std::string, std::string>{"<li class=\"list-item", "</li>"},
                                          {"<LI", "</Li"},
                                          {"\"", "\""},
                                          {"id=", "\r\n"}}) {
            ASSERT_EQ(ids_read(block, left, right, true), ids_read(block, left, right, false))
                << testing::PrintToString(block) << " " << left << " " << right;
        }
    }
}

}  // namespace
}  // namespace qm
