// The simulated marketplace's pages as the collection and harvesting code
// reads them, fetched over loopback through fetch_page.
#include "market_sim.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/gbk.h"
#include "text/text_between.h"
#include "web/web_access.h"

namespace qm {
namespace {

// The demo fixture is read from the simulator's tools folder, found relative to the test data
// directory; SetUp stops the test with the parser's error text if it cannot be loaded.
const std::string kDemoFixture = std::string(QM_TEST_DATA_DIR) + "/../../tools/market-sim/demo_fixture.txt";

// Each search restarts one byte past the last hit, so overlapping hits count: "aa" in "aaaa" gives
// 3.
int count_of(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Each test gets a fresh simulator built from the demo fixture, so a test that edits
// market->fixture() leaves no trace for the next.
class SimPages : public ::testing::Test {
protected:
    // The fixture must load before the simulator is built from it, and the simulator must be
    // running before its proxy address is handed to WebAccess; any failing ASSERT ends the test
    // here.
    void SetUp() override {
        std::string error;
        auto fixture = sim::load_fixture(kDemoFixture, &error);
        ASSERT_TRUE(fixture) << error;
        market = std::make_unique<sim::MarketSim>(std::move(*fixture));
        ASSERT_TRUE(market->start());
        web.set_default_proxy(market->proxy());
    }
    // get converts the GBK page to UTF-8 so expectations can be written as UTF-8 literals, while
    // get_gbk keeps the raw bytes for marker cuts.
    std::string get(const std::string& address) { return gbk_to_utf8(web.fetch_page(address)); }
    // Marker cuts work on the GBK page, as the collection code does.
    std::string get_gbk(const std::string& address) { return web.fetch_page(address); }

    std::unique_ptr<sim::MarketSim> market;
    WebAccess web;
};

// An escaped \n in the review text becomes a real newline, and the attribute field splits on ';'
// into name:value pairs. Both the item-level fault line and the [fault] section are read.
TEST(SimFixture, ParsesItemsReviewsFaultsAndReportsTheBadLine) {
    auto fx = sim::parse_fixture(
        "page_size = 4\n[item]\nid = 1\nmarket = tmall\n"
        "review = 甲 | 2013-01-01 | bad | 第一行\\n第二行 | 颜色分类:黑色;尺码:XL | 追评\n"
        "fault = antirobot where=rate after=2\n[fault]\nkind = hang\nmatch = /x\n");
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->page_size, 4);
    ASSERT_EQ(fx->items.size(), 1u);
    const sim::Review& r = fx->items[0].reviews.at(0);
    EXPECT_EQ(r.content, "第一行\n第二行");
    EXPECT_EQ(r.rate, sim::RateType::Bad);
    ASSERT_EQ(r.attributes.size(), 2u);
    EXPECT_EQ(r.attributes[1].name, "尺码");
    EXPECT_EQ(r.append, "追评");
    EXPECT_EQ(fx->items[0].faults.at(0).after, 2);
    EXPECT_EQ(fx->path_faults.at(0).kind, sim::FaultKind::Hang);

    std::string error;
    EXPECT_FALSE(sim::parse_fixture("[item]\nid = 1\nmarket = ebay\n", &error));
    EXPECT_EQ(error.substr(0, 7), "line 3:");
}

TEST_F(SimPages, ItemPagesCarryTitleSellerAndTheTmallForward) {
    // item pages are compared as GBK bytes, so every expected marker is converted with utf8_to_gbk
    // first.
    const std::string taobao = web.fetch_page("http://item.taobao.com/item.htm?id=36512345001");
    EXPECT_EQ(text_between(taobao, "<title>", utf8_to_gbk("-淘宝网</title>")),
              utf8_to_gbk("2013夏装新款韩版修身显瘦雪纺连衣裙"));
    EXPECT_EQ(text_between(taobao, "userid=", ";"), "710001234");

    // The Taobao address of a Tmall item answers with a script that sends the browser to
    // detail.tmall.com with the same query string.
    const std::string forward = "<script>(function(){if('http://detail.tmall.com/item.htm'){window.location.href="
                                "'http://detail.tmall.com/item.htm'+window.location.search;}})()</script>";
    EXPECT_NE(get("http://item.taobao.com/item.htm?id=18876540002").find(forward), std::string::npos);
    const std::string tmall = web.fetch_page("http://detail.tmall.com/item.htm?id=18876540002");
    EXPECT_EQ(text_between(tmall, "<title>", utf8_to_gbk("-tmall.com天猫</title>")),
              utf8_to_gbk("正品男士休闲纯棉短袖T恤"));
    EXPECT_EQ(text_between(tmall, "userid: '", "'"), "820005678");

    // The headers out-parameter receives the response header block. For an unknown id it starts
    // with a 404, and the page has no userid marker, so the cut returns empty.
    std::string headers;
    const std::string missing =
        web.fetch_page({.address = "http://item.taobao.com/item.htm?id=99999"}, &headers);
    EXPECT_EQ(headers.substr(0, 12), "HTTP/1.1 404");
    EXPECT_EQ(text_between(missing, "userid", ";"), "");
}

TEST_F(SimPages, TmallListCutsIntoRecordsAndRepeatsItsLastPage) {
    const std::string base = "http://rate.tmall.com/list_detail_rate.htm?itemId=18876540002&spuId=&sellerId="
                             "820005678&order=0&forShop=1&append=0&currentPage=";
    // Requests past the last page repeat the last page: page 3 equals page 2, which holds 1 record
    // after page 1's 3.
    const std::string page1 = get_gbk(base + "1"), page2 = get_gbk(base + "2"), page3 = get_gbk(base + "3");
    // The record's start and end markers must each appear once per record, so a cut between them
    // yields whole records.
    EXPECT_EQ(count_of(page1, "{\"aliMallSeller\""), 3);
    EXPECT_EQ(count_of(page1, "\"userVipPic\":\"\"}"), 3);
    EXPECT_EQ(count_of(page2, "{\"aliMallSeller\""), 1);
    EXPECT_EQ(page3, page2);

    const std::string record = text_between(page1, "{\"aliMallSeller\"", "\"userVipPic\":\"\"}");
    // In the source, "\\\\r" is the two characters \\r in the page, so the line break stays
    // escaped twice inside the JSON.
    EXPECT_EQ(text_between(record, "\"rateContent\":\"", "\",\"rateDate\""),
              "衣服质量很好，穿着很舒服。\\\\r\\\\n尺码标准。"_gbk);
    EXPECT_EQ(text_between(record, "\"displayUserNick\":\"", "\""), "风***子"_gbk);
    EXPECT_EQ(text_between(record, "\"rateDate\":\"", "\""), "2013-06-10 14:22:31");
    EXPECT_EQ(text_between(record, "\"auctionSku\":\"", "\""), "颜色分类:藏青色;尺码:XL"_gbk);
}

TEST_F(SimPages, TaobaoListHonoursTheRateTypeAndEndsWithItsMark) {
    const std::string base = "http://rate.taobao.com/feedRateList.htm?userNumId=710001234&auctionNumId=36512345001"
                             "&siteID=7&currentPageNum=";
    const std::string tail = "&orderType=sort_weight&showContent=1&attribute=&callback=jsonp_reviews_list";
    const std::string end_mark = ",\"comments\":null})";
    // records = -1 marks a page past the end, which carries end_mark instead of records. The
    // counts per rateType are the ones the demo fixture holds; "" takes all of them, 3 on page 1
    // and 2 on page 2.
    struct Case {
        const char* rate_type;
        int page;
        int records;
    } cases[] = {{"", 1, 3}, {"", 2, 2}, {"", 3, -1}, {"1", 1, 3}, {"0", 1, 1}, {"-1", 1, 1}, {"2", 1, 2}, {"-1", 2, -1}};
    for (const Case& c : cases) {
        const std::string page = get(base + std::to_string(c.page) + "&rateType=" + c.rate_type + tail);
        SCOPED_TRACE(std::string("rateType=") + c.rate_type + " page " + std::to_string(c.page));
        // rfind(prefix, 0) == 0 is a starts-with test: every answer is wrapped in the jsonp
        // callback.
        EXPECT_EQ(page.rfind("jsonp_reviews_list(", 0), 0u);
        if (c.records < 0) {
            EXPECT_NE(page.find(end_mark), std::string::npos);
        } else {
            EXPECT_EQ(page.find(end_mark), std::string::npos);
            EXPECT_EQ(count_of(page, "{\"append\":"), c.records);
            EXPECT_EQ(count_of(page, "\"validscore\":"), c.records);
        }
    }
    const std::string page = get_gbk(base + "1&rateType=" + tail);
    const std::string record = text_between(page, "{\"append\":", "\"validscore\":");
    EXPECT_EQ(text_between(record, "\"content\":\"", "\",\""), "裙子很漂亮，面料很舒服！<br/>\\n穿上显瘦，推荐购买。"_gbk);
    EXPECT_EQ(text_between(record, "\"nick\":\"", "\""), "小***猫"_gbk);
    EXPECT_EQ(text_between(record, "\"date\":\"", "\""), "2013年06月01日 10:21"_gbk);
    // Attributes in a Taobao record are joined by "&nbsp&nbsp" rather than by ';', unlike the
    // Tmall auctionSku.
    EXPECT_NE(record.find("颜色分类:粉红色&nbsp&nbsp尺码:M"_gbk), std::string::npos);
}

// The added search holds three ids, two per page. The s parameter steps by 40 per page, so s=0 is
// page 1 and s=40 is page 2, holding only 33333.
TEST_F(SimPages, SearchPagesInBothLayoutsStepByForty) {
    sim::Search grid;
    grid.keyword = "女装";
    grid.sort = "sale-desc";
    grid.grid = true;
    grid.per_page = 2;
    grid.item_ids = {"11111", "22222", "33333"};
    market->fixture().searches.push_back(grid);

    // This search from the demo fixture uses the list layout, with three entries.
    const std::string list = get("http://s.taobao.com/search?&style=grid&q=%C1%AC%D2%C2%C8%B9&sort=renqi-desc"
                                 "&bcoffset=1&newpre=null&s=0");
    const std::string block = text_between(list, "<ul class=\"list-view-enlarge-4pic", "<!-- end list view -->");
    EXPECT_EQ(count_of(block, "<li class=\"list-item"), 3);
    EXPECT_NE(block.find("id=18876540002"), std::string::npos);

    const std::string q = "http://s.taobao.com/search?&style=grid&q=%C5%AE%D7%B0&sort=sale-desc&bcoffset=1&newpre=null&s=";
    const std::string first = get(q + "0"), second = get(q + "40");
    // A grid search has no list-view block; its entries sit in the grid-view block instead.
    EXPECT_EQ(text_between(first, "<ul class=\"list-view", "<!-- end list view -->"), "");
    const std::string grid1 = text_between(first, "<div class=\"row grid-view\"", "<!--结果内容区-->");
    EXPECT_EQ(count_of(grid1, "<div class=\"col item icon-datalink\""), 2);
    EXPECT_NE(get(q + "40").find("id=33333"), std::string::npos);
    EXPECT_EQ(second.find("id=11111"), std::string::npos);
    // Another sort order has no results for this word.
    EXPECT_EQ(get("http://s.taobao.com/search?&style=grid&q=%C5%AE%D7%B0&sort=credit-desc&s=0").find("grid-view"),
              std::string::npos);
}

TEST_F(SimPages, ShopPagesShowCountAndPagesAndFillTheirListByScript) {
    // pageNum=* asks for the first page. The three items fill two pages, shown as "1/2". The
    // shop-list ul arrives empty and is filled by script, yet the item links still appear
    // elsewhere in the page.
    const std::string first = get("http://shop71000123.taobao.com/search.htm?pageNum=*");
    EXPECT_EQ(text_between(first, "共搜索到 ", " 个符合条件的商品"), "3");
    EXPECT_EQ(text_between(first, "<span class=\"page-info\">", "</span>"), "1/2");
    EXPECT_NE(first.find("<ul class=\"shop-list\"></ul>"), std::string::npos);
    EXPECT_NE(first.find("id=36512345001&ns=1"), std::string::npos);
    const std::string second = get("http://shop71000123.taobao.com/search.htm?pageNum=2");
    EXPECT_EQ(text_between(second, "<span class=\"page-info\">", "</span>"), "2/2");
    EXPECT_NE(second.find("id=27743210003"), std::string::npos);
    EXPECT_EQ(second.find("36512345001"), std::string::npos);
}

// The hostile items: a title of raw GBK bytes, a review list without end,
// one very large review.
TEST_F(SimPages, RawTitlesEndlessListsAndBigReviews) {
    // In raw_title, \xNN escapes become single bytes whatever the letter case of the hex. A
    // big_review with a count and no text repeats 'a', so 5 gives "aaaaa".
    auto fx = sim::parse_fixture(
        "page_size = 2\n[item]\nid = 700001\nmarket = tmall\nseller = 9\nraw_title = \\xcd/sub\\xCD/file\n"
        "[item]\nid = 700002\nseller = 9\nendless = 1\n"
        "[item]\nid = 700003\nseller = 9\nbig_review = 10 好\nbig_review = 5\n");
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->items[0].raw_title, "\xcd/sub\xcd/file");
    EXPECT_TRUE(fx->items[1].endless);
    ASSERT_EQ(fx->items[2].reviews.size(), 2u);
    EXPECT_EQ(fx->items[2].reviews[0].content, "好好好");
    EXPECT_EQ(fx->items[2].reviews[1].content, "aaaaa");
    // Replacing the fixture of the running simulator makes every later request see only these
    // three items.
    market->fixture() = std::move(*fx);

    const std::string tmall = web.fetch_page("http://detail.tmall.com/item.htm?id=700001");
    // The raw title bytes are sent unconverted, so the page is fetched without GBK conversion.
    EXPECT_EQ(text_between(tmall, "<title>", "-tmall.com天猫</title>"_gbk), "\xcd/sub\xcd/file");
    const std::string list = "http://rate.taobao.com/feedRateList.htm?userNumId=9&auctionNumId=700002&currentPageNum=";
    // An endless item answers any page number, even 9999, with page_size (2) reviews whose text
    // names the page.
    for (int page : {1, 250, 9999}) {
        const std::string text = get(list + std::to_string(page));
        EXPECT_EQ(count_of(text, "\"validscore\":"), 2) << page;
        EXPECT_NE(text.find("page " + std::to_string(page) + " review 2"), std::string::npos) << page;
    }
}

TEST_F(SimPages, TheAntiRobotAnswerComesAfterNRequests) {
    sim::Fault robot;
    robot.kind = sim::FaultKind::AntiRobot;
    robot.after = 2;
    // The fault goes on items[1], the item whose list is fetched below. after = 2 lets two
    // requests through before the check answer.
    market->fixture().items[1].faults.push_back(robot);
    const std::string list = "http://rate.tmall.com/list_detail_rate.htm?itemId=18876540002&currentPage=1";
    EXPECT_NE(get(list).find("aliMallSeller"), std::string::npos);
    EXPECT_NE(get(list).find("aliMallSeller"), std::string::npos);
    EXPECT_EQ(get(list).rfind("{\"rgv587_flag\":\"sm\",\"url\":\"https://sec.taobao.com/query.htm?", 0), 0u);
    // Once triggered, the check also replaces the item page, not only the review list.
    EXPECT_NE(get("http://detail.tmall.com/item.htm?id=18876540002").find("亲，小二正忙，滑动一下马上回来"),
              std::string::npos);
}

// The search entries in every form the harvest meets, both blocks on one
// page, and the check instead of results after N searches, all from the
// fixture text.
TEST(SimSearch, EntryFormsBothBlocksAndTheCheckAfterNSearches) {
    // The ids entries give four forms: a plain id (101), ":caps" for an upper-case "ID=" (102), a
    // second id after the colon (103 then 999), and "-" for no id. grid_ids fill a separate grid
    // block. The path fault lets one search through.
    auto fx = sim::parse_fixture(
        "[search]\nkeyword = 女装\nlayout = both\nids = 101 102:caps 103:999 -\ngrid_ids = 201\n"
        "[fault]\nkind = antirobot\nmatch = s.taobao.com/search\nafter = 1\n");
    ASSERT_TRUE(fx);
    sim::MarketSim market(std::move(*fx));
    ASSERT_TRUE(market.start());
    WebAccess web;
    web.set_default_proxy(market.proxy());
    const std::string address = "http://s.taobao.com/search?&style=grid&q=%C5%AE%D7%B0&sort=renqi-desc&s=0";
    const std::string page = gbk_to_utf8(web.fetch_page(address));

    const std::string grid = text_between(page, "<div class=\"row grid-view\"", "<!--结果内容区-->");
    EXPECT_EQ(count_of(grid, "<div class=\"col item icon-datalink\""), 1);
    EXPECT_NE(grid.find("item.htm?id=201\""), std::string::npos);
    const std::string list = text_between(page, "<ul class=\"list-view-enlarge-4pic", "<!-- end list view -->");
    // On a page with both layouts, the grid block comes before the list block.
    EXPECT_LT(page.find("grid-view"), page.find("list-view"));
    std::vector<std::string> entries;
    int position = 0;
    // Passing &position makes each cut resume after the last one, and the loop stops at the first
    // empty cut.
    for (std::string e; !(e = text_between(list, "<li class=\"list-item", "</li>", 0, 0, &position)).empty();)
        entries.push_back(e);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_NE(entries[0].find("item.htm?id=101\""), std::string::npos);
    EXPECT_NE(entries[1].find("item.htm?ID=102\""), std::string::npos);
    EXPECT_EQ(entries[1].find("id="), std::string::npos);
    EXPECT_LT(entries[2].find("id=103"), entries[2].find("id=999"));
    EXPECT_EQ(entries[3].find("id="), std::string::npos);
    EXPECT_EQ(entries[3].find("ID="), std::string::npos);

    // The second search on the same address passes after = 1, so the check page answers instead of
    // results.
    EXPECT_NE(gbk_to_utf8(web.fetch_page(address)).find("亲，小二正忙"), std::string::npos);
}

}  // namespace
}  // namespace qm
