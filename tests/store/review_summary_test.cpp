// The overview's numbers over a small store with known reviews: both date
// forms, attributes in the forms the collection reads, reviews without any.
#include "store/review_summary.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/review_store.h"
#include "text/gbk.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The key is built directly as "id:" plus n rather than through record_key, so every review here
// is distinct.
StoredRecord review(int n, const char* date, const char* content, const char* attributes) {
    StoredRecord r;
    r.key = "id:" + std::to_string(n);
    r.date = utf8_to_gbk(date);
    r.content = utf8_to_gbk(content);
    r.buyer = "b";
    r.attributes = utf8_to_gbk(attributes);
    return r;
}

// Two items: a Tmall one (SKU texts) and a Taobao one (whole records).
class ReviewSummaryTest : public ::testing::Test {
protected:
    // Item 1001 gets 13 reviews on list 0, marked complete: 8 in May 2024, 4 in June 2024 and one
    // on 2024-05-07. Colours 色0 to 色11 appear once each and 色0 appears again in review 12. Odd i
    // gives XL and even i gives M. Item 1002's list 1 stays incomplete and holds one review with a
    // 年月日 date and one with a bad date.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qm-summary-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        store_ = std::make_unique<ReviewStore>(dir_ / "reviews.db");
        ASSERT_TRUE(store_->open());
        std::vector<StoredRecord> tmall;
        for (int i = 0; i < 12; ++i)
            tmall.push_back(review(i, i < 8 ? "2024-05-06 12:00:00" : "2024-06-01 08:00:00", "一二三四五六七八九十好",
                                   ("颜色分类:色" + std::to_string(i % 12) + ";尺码:" + (i % 2 ? "XL" : "M") + "\"").c_str()));
        tmall.push_back(review(12, "2024-05-07", "色0又买&amp;了", "颜色分类:色0\""));
        store_->save_page({"1001", 1, "s", utf8_to_gbk("天猫 裙"), {}}, 0, 1, tmall, {true, true, 1, ""});
        store_->save_page({"1002", 0, "s", utf8_to_gbk("淘宝 T恤"), {}}, 1, 1,
                          {review(100, "2013年06月01日 10:21", "短", "{\"append\":null,\"auction\":{\"sku\":\"尺码:XL\"}"),
                           review(101, "坏日期", "没有属性的评论，一共有二十个字还差几个字就到", "{\"append\":null}")},
                          {true, false, 2, ""});
    }
    void TearDown() override {
        store_.reset();
        fs::remove_all(dir_);
    }

    fs::path dir_;
    std::unique_ptr<ReviewStore> store_;
};

TEST_F(ReviewSummaryTest, MonthsAttributesAndLengths) {
    // The duplicate "1001" is counted once and "9999" is ignored, so the total is 13 + 2 = 15
    // reviews.
    const ReviewSummary s = summarize_reviews(*store_, {"1001", "1002", "1001", "9999"});
    EXPECT_EQ(s.reviews, 15);
    ASSERT_EQ(s.months.size(), 3u);
    EXPECT_EQ(s.months[0].name, "2013-06");
    EXPECT_EQ(s.months[0].count, 1);
    EXPECT_EQ(s.months[1].name, "2024-05");
    // The 8 reviews of 2024-05-06 plus the one of 2024-05-07 give 9 for May. Months are sorted
    // ascending, and the bad date is counted as undated.
    EXPECT_EQ(s.months[1].count, 9);
    EXPECT_EQ(s.months[2].name, "2024-06");
    EXPECT_EQ(s.months[2].count, 4);
    EXPECT_EQ(s.undated, 1);

    ASSERT_EQ(s.attributes.size(), 2u);
    const AttributeCounts& colour = s.attributes[0];
    EXPECT_EQ(colour.name, utf8_to_gbk("颜色分类"));
    // Only the ten most frequent values are kept. Ties keep the order in which the values were
    // found, and the remaining values are summed into other.
    ASSERT_EQ(colour.top.size(), 10u);
    EXPECT_EQ(colour.top[0].name, utf8_to_gbk("色0"));  // twice; the others once, in the order found
    EXPECT_EQ(colour.top[0].count, 2);
    EXPECT_EQ(colour.top[1].name, utf8_to_gbk("色1"));
    EXPECT_EQ(colour.top[9].name, utf8_to_gbk("色9"));
    EXPECT_EQ(colour.other, 2);  // 色10 and 色11
    const AttributeCounts& size = s.attributes[1];
    ASSERT_EQ(size.top.size(), 2u);
    EXPECT_EQ(size.top[0].name, "XL");
    // Size XL counts 6 odd-numbered reviews plus item 1002's one, giving 7. M counts the 6
    // even-numbered reviews.
    EXPECT_EQ(size.top[0].count, 7);
    EXPECT_EQ(size.top[1].count, 6);

    // 11 characters twelve times, "色0又买&了" 6, "短" 1, the long one 22.
    EXPECT_EQ(s.at_least, (std::array<int, 4>{14, 13, 1, 0}));
}

TEST_F(ReviewSummaryTest, ItemsAndTheTextTables) {
    // Results follow the order of the given IDs and skip unknown ones. The bad date takes no part
    // in the first and last dates, and the 年月日 date is normalised to YYYY-MM-DD.
    const std::vector<ItemOverview> items = item_overview(*store_, {"1002", "9999", "1001"});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].item_id, "1002");
    EXPECT_EQ(items[0].reviews, 2);
    EXPECT_EQ(items[0].first_date, "2013-06-01");
    EXPECT_EQ(items[0].last_date, "2013-06-01");
    EXPECT_FALSE(items[0].complete);
    EXPECT_EQ(items[1].first_date, "2024-05-06");
    EXPECT_EQ(items[1].last_date, "2024-06-01");
    EXPECT_TRUE(items[1].complete);

    // Each item gets a block, followed by a totals block over all given items, so a single item
    // repeats its figures. No colour section appears because 1002's reviews carry only a size.
    const std::string text = summary_text(*store_, {"1002"});
    EXPECT_EQ(text,
              "商品 1002  淘宝 T恤\n"
              "  未采完  2013-06-01 至 2013-06-01\n"
              "  评论数：2\n"
              "  每月评论数：\n"
              "    2013-06  1\n"
              "    无日期   1\n"
              "  尺码：\n"
              "    XL                1\n"
              "  字数：≥5 字 1  ≥10 字 1  ≥20 字 1  ≥50 字 0\n"
              "\n"
              "合计 1 个商品\n"
              "  评论数：2\n"
              "  每月评论数：\n"
              "    2013-06  1\n"
              "    无日期   1\n"
              "  尺码：\n"
              "    XL                1\n"
              "  字数：≥5 字 1  ≥10 字 1  ≥20 字 1  ≥50 字 0\n");
}

TEST(ReviewMonth, BothMarketplacesDateForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"2013-06-10 14:22:31", "2013-06"}, {"2013年06月01日 10:21", "2013-06"}, {"2024年1月5日", "2024-01"},
        {" 2024-12-31", "2024-12"},         {"2024-13-01", ""},                 {"13-06-01", ""},
        {"", ""},                           {"昨天", ""},
    };
    // The accepted forms are a four-digit year in either dash or 年月日 form, a one-digit month
    // padded to two digits, and a leading space. Month 13, a two-digit year, empty text and plain
    // words all give an empty month.
    for (const auto& [date, month] : cases) EXPECT_EQ(review_month(utf8_to_gbk(date)), month) << date;
}

}  // namespace
}  // namespace qm
