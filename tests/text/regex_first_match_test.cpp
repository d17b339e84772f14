#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "text/gbk.h"
#include "text/regex_object.h"

namespace qm {
namespace {

// The first match's group, as a view of the text itself, on every cut of a
// few texts: IDs before and after Chinese, upper case, digits after a lead
// byte, line ends at the ASCII head's end, groups that take no part, groups
// the pattern does not have.
TEST(RegexFirstMatch, IsExecutesFirstMatchOnEveryCut) {
    const std::string texts[] = {
        "\"><a href=\"i.htm?id=600\r\n12\">"_gbk + "女装 ID=7 T恤"_gbk + "</a>\x81" "5 id=\x81" "9 iD=3",
        "x\x81" "id=1 id=2"_gbk + "好"_gbk + "id=3\n",
        "a1\r\n"_gbk + "好"_gbk + "b2\n"_gbk + "评"_gbk + "c\r"_gbk + "价"_gbk + "d ",
        "a\n"_gbk + "好id=1"_gbk,
    };
    const struct {
        const char* pattern;
        bool multiline;
    } patterns[] = {{"id=(\\d+)", true}, {"(x)?id=(\\d+)", true}, {"\\d+$", true},  {"\\d+$", false},
                    {"(?m)^.", true},    {"\\w$|\\n^", true},      {"(\\w)\\B", true}, {"z*", true},
                    {"a\\n^|", true},   {"(", true}};
    for (const std::string& text : texts) {
        for (const auto& p : patterns) {
            // What first_match must give: execute and match_view without the
            // global flag, counted against the budget (the general path).
            RegexObject general;
            general.set_pattern(p.pattern, true, p.multiline, false);
            for (const auto budget : {RegexObject::Budget::counted, RegexObject::Budget::none}) {
                for (const bool global : {false, true}) {
                    RegexObject re(budget);
                    re.set_pattern(p.pattern, true, p.multiline, global);
                    for (size_t from = 0; from <= text.size(); ++from) {
                        for (size_t to = from; to <= text.size(); ++to) {
                            const std::string_view part = std::string_view(text).substr(from, to - from);
                            const bool found = general.execute(part) > 0;
                            for (const int k : {0, 1, 2, 3}) {
                                const std::optional<std::string_view> got = re.first_match(part, k);
                                ASSERT_EQ(got.has_value(), found)
                                    << p.pattern << " on " << testing::PrintToString(part) << " group " << k;
                                if (!got) continue;
                                ASSERT_EQ(*got, general.match_view(1, k))
                                    << p.pattern << " on " << testing::PrintToString(part) << " group " << k;
                                // A view of the text itself, never of a copy.
                                if (!got->empty()) {
                                    ASSERT_GE(got->data(), part.data());
                                    ASSERT_LE(got->data() + got->size(), part.data() + part.size());
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// A first match leaves the matches the last execute kept as they were.
TEST(RegexFirstMatch, KeepsTheLastExecutesMatches) {
    RegexObject re(RegexObject::Budget::none);
    re.set_pattern("id=(\\d+)", true, true, false);
    ASSERT_EQ(re.execute("?id=12"), 1);
    EXPECT_EQ(re.first_match("?ID=345" + "好"_gbk, 1), std::optional<std::string_view>("345"));
    EXPECT_EQ(re.first_match("none", 1), std::nullopt);
    EXPECT_EQ(re.match_count(), 1);
    EXPECT_EQ(re.match_view(1, 1), "12");
    EXPECT_EQ(re.match_text(1, 0), "id=12");
}

}  // namespace
}  // namespace qm
