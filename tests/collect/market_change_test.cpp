// A marketplace that renamed its markers: the run says which step failed,
// and a rules file with the new markers makes it whole again.
#include <gtest/gtest.h>

#include "market/rules_file.h"
#include "sim_harness.h"

namespace qm {
namespace {

using test::item;
using test::SimHarness;
using Strings = std::vector<std::string>;

sim::Fixture renamed_market() {
    sim::Fixture f;
    f.page_size = 2;
    f.items.push_back(item("23274328099", sim::Market::Taobao, "淘宝商品", 3, "淘宝评论 "));
    f.items.push_back(item("41000000001", sim::Market::Tmall, "天猫商品", 3, "天猫评论 "));
    f.items.push_back(item("41000000002", sim::Market::Tmall, "没有评论的天猫商品", 0));
    f.renamed_markers = true;
    return f;
}

// The rules a user writes after reading the diagnosis.
const std::string& new_markers() {
    static const std::string text = utf8_to_gbk(
        "[商品页]\r\n卖家ID备用左=sellerNumId=\r\n[天猫评论]\r\n评论左=\"\"reviewText\":\"\"\r\n");
    return text;
}

// Without new markers the two items fail, each naming its step; nothing is
// written for them. An item whose list says it has no reviews is no failure.
TEST(MarketChange, RenamedMarkersFailTheItemsAndNameTheStep) {
    SimHarness h(renamed_market());
    h.write_items("41000000001\n23274328099\n41000000002\n");
    h.run().click_start();
    EXPECT_EQ(h.output_count(), 0u);
    EXPECT_EQ(h.message_texts(),
              Strings{"采集完成！\r\n有 2 个商品未能采集：第 1、2 行。\r\n"
                      "第 1 行失败在：天猫评论页的记录中不再含有评论标记 \"rateContent\":\"。"});
    const RunSummary& summary = h.run().last_summary();
    EXPECT_EQ(summary.failed_items, 2);
    EXPECT_EQ(summary.failed_review_lists, 1);
    EXPECT_TRUE(summary.any_failure());

    h.messages().clear();
    h.write_items("23274328099\n");
    h.window().set_text(controls::start_index(), "1");
    h.run().click_start();
    EXPECT_EQ(h.message_texts(),
              Strings{"采集完成！\r\n有 1 个商品的商品页未能读取，没有采集：第 1 行。\r\n"
                      "第 1 行失败在：商品页中找不到卖家ID标记 userid: ' 或 userid=。"});

    h.messages().clear();
    h.write_items("41000000001\n");
    h.window().set_text(controls::start_index(), "1");
    h.run().click_start();
    EXPECT_EQ(h.message_texts(),
              Strings{"采集完成！\r\n有 1 个商品的评论未能读取，没有采集：第 1 行。\r\n"
                      "第 1 行失败在：天猫评论页的记录中不再含有评论标记 \"rateContent\":\"。"});
}

// With a rules file that gives the new markers, the run writes exactly the
// files of a run against the unchanged marketplace.
TEST(MarketChange, NewMarkersFromARulesFileGiveTheSameFiles) {
    sim::Fixture unchanged = renamed_market();
    unchanged.renamed_markers = false;
    SimHarness before(std::move(unchanged));
    before.write_items("23274328099\n41000000001\n41000000002\n");
    before.run().click_start();
    ASSERT_EQ(before.message_texts(), Strings{"采集完成！"});
    const auto taobao = before.output("淘宝商品");
    const auto tmall = before.output("天猫商品");
    ASSERT_TRUE(taobao && tmall);
    EXPECT_EQ(*tmall, utf8_to_gbk("天猫评论 1\r\n天猫评论 2\r\n天猫评论 3\r\n"));

    std::vector<RulesProblem> problems;
    const MarketRules rules = read_market_rules(new_markers(), problems);
    ASSERT_TRUE(problems.empty());
    SimHarness after(renamed_market());
    after.run().set_market_rules(&rules);
    after.write_items("23274328099\n41000000001\n41000000002\n");
    after.run().click_start();
    EXPECT_EQ(after.message_texts(), Strings{"采集完成！"});
    EXPECT_EQ(after.output("淘宝商品"), taobao);
    EXPECT_EQ(after.output("天猫商品"), tmall);
    EXPECT_EQ(after.output_count(), before.output_count());
}

// Every request of the run follows the description: changed addresses and
// review-type codes go out as written.
TEST(MarketChange, AddressesAndCodesComeFromTheDescription) {
    sim::Fixture f;
    f.items.push_back(item("23274328099", sim::Market::Taobao, "淘宝商品", 1));
    SimHarness h(std::move(f));
    std::vector<RulesProblem> problems;
    const MarketRules rules = read_market_rules(
        utf8_to_gbk("[淘宝评论]\r\n类型差评=bad\r\n地址=http://rate.taobao.com/"
                    "feedRateList.htm?userNumId={卖家ID}"
                    "&auctionNumId={商品ID}&currentPageNum={页码}&rateType={评论类型}&v=2\r\n"),
        problems);
    ASSERT_TRUE(problems.empty());
    h.run().set_market_rules(&rules);
    h.window().set_selected_index(controls::review_type(), 3);
    h.write_items("23274328099\n");
    h.run().click_start();
    ASSERT_FALSE(h.requests("feedRateList").empty());
    EXPECT_EQ(h.requests("feedRateList")[0],
              "http://rate.taobao.com/feedRateList.htm?userNumId=2001&auctionNumId=23274328099"
              "&currentPageNum=1&rateType=bad&v=2");
}

}  // namespace
}  // namespace qm
