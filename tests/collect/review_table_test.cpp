/*
 * Tests how a review table is built from a GBK template and filled review by review.
 * make_review_table finds the placeholder columns and splits the template into pieces,
 * accept_review filters and cleans each raw review and appends one value per column, and
 * render_item_text turns the filled columns back into text. The fixture gives all three a shared
 * RegexInstances pair and a seeded RandomSource, so shuffled results are checked only as
 * permutations or sets. Settings are changed between accept calls, because accept_review reads
 * them on each call.
 */
#include "collect/review_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "collect/collect_settings.h"
#include "files/file_system.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "text/gbk.h"
#include "text/regex_object.h"
#include "text/text_primitives.h"
#include "text/unique_random_picker.h"
#include "support/test_temp_path.h"

namespace qm {
namespace {

using Strings = std::vector<std::string>;

// Turns GBK bytes back into UTF-8 so failure messages are readable and results can be compared
// with UTF-8 literals.
std::string u(std::string_view gbk) { return gbk_to_utf8(gbk); }

class ReviewTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Instance B is given its pattern before any review is accepted, since accept_review
        // receives the whole RegexInstances pair.
        regex_.b.set_pattern("[\\s\\r\\n]");
        // A folder that does not exist, so the Tmall existing-file check finds nothing unless a
        // test points this at a real folder.
        settings_.output_directory = "/nonexistent-qm-dir";
        settings_.output_pattern = "*.txt";
    }

    // The template is given in UTF-8 like the other test texts written here.
    std::unique_ptr<ReviewTable> table(std::string_view utf8_template, Marketplace market = Marketplace::Taobao,
                                       std::string title = "标题"_gbk) {
        ItemInfo item;
        item.item_id = "12345";
        item.seller_id = "99";
        item.marketplace = market;
        item.title = title;
        item.page_title = title;
        // Template analysis works in instance A and can leave its own pattern there, which the
        // empty-rule case in RegexReplacementAndEntities depends on.
        auto t = make_review_table(utf8_to_gbk(utf8_template), std::move(item), regex_.a, random_);
        // As the per-item routine does after the template analysis.
        if (settings_.replace_enabled) regex_.a.set_pattern(settings_.match_list);
        return t;
    }

    // Fills in buyer, date and attribute values so each test sets only the fields it checks.
    // Returns whether the review was kept.
    bool accept(ReviewTable& t, std::string content, std::string buyer = "b", std::string date = "d",
                std::string attributes = "\"") {
        return accept_review(t, RawReview{std::move(content), std::move(buyer), std::move(date),
                                          std::move(attributes), {}},
                             settings_, regex_);
    }

    // Matches the GBK name exactly. A missing column records a non-fatal failure and returns an
    // empty list, so the caller's EXPECT still runs.
    Strings column(const ReviewTable& t, std::string_view name) {
        for (const auto& c : t.columns)
            if (c->name == name) return c->values;
        ADD_FAILURE() << "no column " << u(name);
        return {};
    }

    RegexInstances regex_;
    // A fixed seed keeps runs repeatable, but the tests still accept any order a shuffle can
    // produce.
    RandomSource random_{7};
    CollectSettings settings_;
};

TEST_F(ReviewTableTest, ColumnsInLastOccurrenceOrderAndPieces) {
    const std::string default_template =
        "【#买家#】在#日期#买的#颜色##尺码#，：Ta说 >> #评论#\r\n"
        "#分隔##买家#Ta说：#评论#\r\n"
        "#分隔##买家#买的颜色是#颜色#，尺码是#尺码#，Ta的意见是：#评论#\r\n";
    auto t = table(default_template);
    Strings names;
    for (const auto& c : t->columns) names.push_back(u(c->name));
    // Columns follow each placeholder's last occurrence in the whole template. 日期 appears only in
    // the first line, so it comes first; 买家, 颜色, 尺码 and 评论 last appear in the third line, in that
    // order. The two #分隔# markers split the template into three pieces.
    EXPECT_EQ(names, (Strings{"日期", "买家", "颜色", "尺码", "评论"}));
    EXPECT_EQ(t->pieces.size(), 3u);

    // An empty template falls back to a single review-text column and one piece that ends in CRLF.
    auto empty = table("");
    ASSERT_EQ(empty->columns.size(), 1u);
    EXPECT_EQ(empty->columns[0]->name, "评论"_gbk);
    EXPECT_EQ(empty->pieces, (Strings{"#评论#\r\n"_gbk}));
}

TEST_F(ReviewTableTest, MinimumLengthCountsCharactersAfterReplacement) {
    settings_.min_chars = 5;
    auto t = table("#评论#");
    // Characters are counted, not bytes: this review is four GBK bytes but two characters, so it
    // is below five.
    EXPECT_FALSE(accept(*t, "很好"_gbk));
    EXPECT_TRUE(accept(*t, "非常好用的"_gbk));
    EXPECT_FALSE(accept(*t, "很\r\n好\r\n的"_gbk));  // line breaks do not count
    settings_.replace_enabled = true;
    settings_.match_list = "1|2|3";
    // There are three patterns and two replacements, so a match of the third pattern is deleted.
    settings_.replacement_list = "一|二"_gbk;
    EXPECT_TRUE(accept(*t, "1 2 3 x"));  // "一 二  x": five characters without the deleted 3
    // Every character is deleted, which leaves zero characters to count, so the review is
    // rejected.
    EXPECT_FALSE(accept(*t, "3333"));
    // Only the accepted reviews are stored, and they are stored after replacement.
    EXPECT_EQ(column(*t, "评论"_gbk), (Strings{"非常好用的"_gbk, "一 二  x"_gbk}));

    // A minimum of zero or below accepts even an empty review.
    for (int min : {0, -3}) {
        settings_.min_chars = min;
        settings_.replace_enabled = false;
        auto any = table("#评论#");
        EXPECT_TRUE(accept(*any, ""));
    }
}

TEST_F(ReviewTableTest, RegexReplacementAndEntities) {
    settings_.replace_enabled = true;
    settings_.regex_mode = true;
    settings_.match_list = "(\\d+)元"_gbk;
    settings_.replacement_list = "[$1]";
    auto t = table("#评论#");
    EXPECT_TRUE(accept(*t, "花了100元，值&quot;得&quot;&bogus;"_gbk));
    // In regex mode $1 brings back the captured digits. Known entities such as &quot; are decoded,
    // and an unknown one stays as written.
    EXPECT_EQ(u(column(*t, "评论"_gbk).at(0)), "花了[100]，值\"得\"&bogus;");

    // An empty rule must not fall back on the placeholder pattern left in instance A.
    settings_.match_list = "";
    auto untouched = table("#评论#");
    // Text shaped like a placeholder would be changed if a pattern left over from the template
    // were still active, so it must come through untouched.
    EXPECT_TRUE(accept(*untouched, "#a# text"));
    EXPECT_EQ(column(*untouched, "评论"_gbk).at(0), "#a# text");
}

TEST_F(ReviewTableTest, ValuesOfFixedAndAttributePlaceholders) {
    auto t = table("#评论##买家##日期##标题##原标题##颜色##评论 #");
    // The 颜色 column takes 红色 from the 颜色分类 pair, so an attribute name need not equal the
    // placeholder name. 标题 and 原标题 both give the item's title because title and page_title were
    // set the same.
    EXPECT_TRUE(accept(*t, "好", "buyer1", "2024-01-02", "颜色分类:红色;尺码:XL\""_gbk));
    EXPECT_EQ(column(*t, "买家"_gbk), Strings{"buyer1"});
    EXPECT_EQ(column(*t, "日期"_gbk), Strings{"2024-01-02"});
    EXPECT_EQ(column(*t, "标题"_gbk), Strings{"标题"_gbk});
    EXPECT_EQ(column(*t, "原标题"_gbk), Strings{"标题"_gbk});
    EXPECT_EQ(column(*t, "颜色"_gbk), Strings{"红色"_gbk});
    EXPECT_EQ(column(*t, "评论 "_gbk), Strings{""});  // an attribute, not the review text
}

TEST_F(ReviewTableTest, TitleShuffleRebuildsOnceFromTheFirstAcceptedReview) {
    settings_.title_shuffle = true;
    settings_.min_chars = 2;
    auto t = table("#标题#|#原标题#\n", Marketplace::Taobao, "夏季 新款 连衣裙"_gbk);
    EXPECT_FALSE(accept(*t, "差"_gbk));  // rejected reviews do not rebuild
    // Split at the full-width comma, with spaces and line breaks dropped from each part, this
    // review gives 质量很好 or 颜色正. One of them is picked as the snippet.
    EXPECT_TRUE(accept(*t, "质量 很好，颜色\r\n正"_gbk));
    // A second accepted review must not rebuild the title again.
    EXPECT_TRUE(accept(*t, "第二条，评论"_gbk));
    const std::string snippet = t->title_snippet;
    EXPECT_TRUE(snippet == "质量很好"_gbk || snippet == "颜色正"_gbk) << u(snippet);
    ASSERT_TRUE(t->item.title.ends_with(" " + snippet));
    // Removing the space and snippet leaves the original words, which must be a reordering of the
    // three original words.
    Strings words = split_text(t->item.title.substr(0, t->item.title.size() - snippet.size() - 1), " ");
    std::sort(words.begin(), words.end());
    Strings expected = split_text("夏季 新款 连衣裙"_gbk, " ");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(words, expected);
    // Both rows hold the rebuilt title while 原标题 keeps the original, so the rebuild happens before
    // the first value is stored.
    EXPECT_EQ(column(*t, "标题"_gbk), (Strings{t->item.title, t->item.title}));
    EXPECT_EQ(column(*t, "原标题"_gbk), (Strings{"夏季 新款 连衣裙"_gbk, "夏季 新款 连衣裙"_gbk}));
}

TEST_F(ReviewTableTest, TmallTitleIsRebuiltWhenItsFileExists) {
    const auto dir = test::test_temp_path("qm_review_table_exists");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    settings_.output_directory = dir;
    // The output file is stored under the name the item's title maps to, with the slash turned
    // into a full-width slash. Because that file exists, the Tmall item rebuilds its title.
    ASSERT_TRUE(replace_file(dir / std::filesystem::path(u8"a／b.txt"), "old").ok);

    auto tmall = table("#标题#", Marketplace::Tmall, "a/b"_gbk);
    EXPECT_TRUE(accept(*tmall, "很好，不错"_gbk));
    EXPECT_FALSE(tmall->title_snippet.empty());
    EXPECT_NE(tmall->item.title, "a／b"_gbk);

    // The same title on Taobao is neither rebuilt nor cleaned, and its plain slash stays.
    auto taobao = table("#标题#", Marketplace::Taobao, "a/b"_gbk);
    EXPECT_TRUE(accept(*taobao, "很好，不错"_gbk));
    EXPECT_EQ(taobao->item.title, "a/b");

    // The colon is cleaned to a full-width one, but no file by that name exists, so no snippet is
    // added.
    auto fresh = table("#标题#", Marketplace::Tmall, "c:d"_gbk);
    EXPECT_TRUE(accept(*fresh, "很好"_gbk));
    EXPECT_EQ(fresh->item.title, "c：d"_gbk);  // cleaned, not rebuilt
    EXPECT_TRUE(fresh->title_snippet.empty());
    std::filesystem::remove_all(dir);
}

TEST_F(ReviewTableTest, RenderUsesEveryPieceOncePerCycle) {
    auto t = table("A#评论#|#分隔#B#评论#|#分隔#C#评论#|");
    for (int i = 1; i <= 7; ++i) ASSERT_TRUE(accept(*t, std::to_string(i)));
    const Strings outputs = split_text(render_item_text(*t, false, false), "|");
    ASSERT_EQ(outputs.size(), 7u);
    // Within each full cycle of three outputs the pieces A, B and C each appear once in some
    // order. The seventh output starts a third cycle and is not checked.
    for (int cycle = 0; cycle < 2; ++cycle) {
        std::string letters;
        for (int k = 0; k < 3; ++k) letters += outputs[cycle * 3 + k][0];
        std::sort(letters.begin(), letters.end());
        EXPECT_EQ(letters, "ABC");
    }
    for (int k = 0; k < 7; ++k) EXPECT_EQ(outputs[k].substr(1), std::to_string(k + 1));  // in order
}

TEST_F(ReviewTableTest, ContentShuffleIsAPermutationPerColumn) {
    auto t = table("#买家#=#评论#;");
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(accept(*t, "c" + std::to_string(i), "b" + std::to_string(i)));
    Strings buyers, contents;
    // With content shuffle on, each column is shuffled on its own, so buyers and contents may pair
    // up differently. Sorting shows each value still appears exactly once.
    for (const std::string& output : split_text(render_item_text(*t, true, false), ";")) {
        const auto parts = split_text(output, "=");
        ASSERT_EQ(parts.size(), 2u);
        buyers.push_back(parts[0]);
        contents.push_back(parts[1]);
    }
    std::sort(buyers.begin(), buyers.end());
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(buyers, (Strings{"b1", "b2", "b3"}));
    EXPECT_EQ(contents, (Strings{"c1", "c2", "c3"}));
}

TEST_F(ReviewTableTest, RenderEdgeTemplates) {
    auto empty = table("");
    accept(*empty, "x");
    accept(*empty, "y");
    // The default piece ends in CRLF, so two reviews give two lines.
    EXPECT_EQ(render_item_text(*empty, false, false), "x\r\ny\r\n");

    auto leading = table("#分隔#[#评论#]");  // an empty first piece adds nothing
    accept(*leading, "x");
    accept(*leading, "y");
    // The pieces are an empty one and "[#评论#]". One review lands on the empty piece and gives
    // nothing, which leaves a single three-character bracketed value.
    EXPECT_EQ(render_item_text(*leading, false, false).size(), 3u);

    // A value holding the list separator stays in its own column.
    auto separator = table("#评论#/#买家#");
    accept(*separator, "a|||b", "buyer");
    EXPECT_EQ(render_item_text(*separator, false, false), "a|||b/buyer");

    auto none = table("fixed\n");
    accept(*none, "x");
    accept(*none, "y");
    // A template without placeholders is still repeated once per review.
    EXPECT_EQ(render_item_text(*none, false, false), "fixed\nfixed\n");
    // A table with no accepted reviews renders as empty text, even with shuffle on.
    EXPECT_EQ(render_item_text(*table("#评论#"), true, false), "");
}

// Each placeholder is replaced in the text the earlier ones left, so a value
// can make or break a later placeholder's match; rendering must keep every
// such outcome.
TEST_F(ReviewTableTest, RenderKeepsOneAtATimeReplacement) {
    struct Case {
        const char* what;
        std::string template_text;  // GBK
        std::string content, buyer, attributes;
        std::string expected;
    };
    // Each expected text comes from replacing placeholders one after another in the text earlier
    // replacements left. For example, an empty buyer turns #评论#买家#日期# into #评论日期#, which the
    // attribute value V then fills.
    const Case cases[] = {
        {"plain values", "#评论#【#买家#】"_gbk, "很好"_gbk, "张三"_gbk, "\"", "很好【张三】"_gbk},
        {"a value holding a later placeholder", "#评论#|#买家#"_gbk, "说#买家#了"_gbk, "b", "\"",
         "说b了|b"_gbk},
        {"a value ending in half a character hides the next placeholder", "#评论##买家#"_gbk, "x\x81", "b", "\"",
         "x\x81" + "#买家#"_gbk},
        {"a character whose second byte is a letter ends before the next placeholder", "#评论##买家#"_gbk,
         "\x81@", "b", "\"", "\x81@b"},
        {"half a character in the template hides a placeholder", "x\x81" + "#评论#"_gbk, "c", "b", "\"",
         "x\x81" + "#评论#"_gbk},
        {"an empty value joins the text around it into a later placeholder",
         "#买家#|#评论日期#|#评论#买家#日期#"_gbk, "c", "", "\"评论日期:V\""_gbk, "|V|V"},
        {"a value completes a later placeholder, letters folded", "#买家#|#XbY#|#X#买家#Y#"_gbk, "c", "B",
         "\"XbY:v;X:x;Y:y\"", "B|v|v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemInfo item;
        item.item_id = "1";
        // Built directly instead of through table(), so the GBK template is used as it is and no
        // title is set.
        auto t = make_review_table(c.template_text, std::move(item), regex_.a, random_);
        ASSERT_TRUE(accept_review(*t, RawReview{c.content, c.buyer, "d", c.attributes, {}}, settings_, regex_));
        EXPECT_EQ(render_item_text(*t, false, false), c.expected);
        // The same review twice: whatever the first one did, the second gets it too.
        ASSERT_TRUE(accept_review(*t, RawReview{c.content, c.buyer, "d", c.attributes, {}}, settings_, regex_));
        // Two identical reviews with content shuffle on give the expected text twice, whichever
        // order the shuffle picks.
        EXPECT_EQ(render_item_text(*t, true, false), c.expected + c.expected);
    }
}

}  // namespace
}  // namespace qm
