// The simulated shops' listing pages, as plain HTTP sees them: the browser
// tests rely on what is in them and on how they arrive.
#include <httplib.h>

#include <gtest/gtest.h>

#include "market_sim.h"
#include "text/gbk.h"
#include "web/web_access.h"

namespace qm {
namespace {

class ShopPages : public ::testing::Test {
protected:
    void SetUp() override {
        auto fixture = sim::parse_fixture(
            "[shop]\nhost = shop1.taobao.com\nper_page = 2\nids = 11 12 13\n"
            "[shop]\nhost = late.tmall.com\nids = 21\nfill_delay_ms = 300\npopup = 1\n"
            "[shop]\nhost = slow.taobao.com\nids = 31\nnever_finishes = true\n");
        ASSERT_TRUE(fixture);
        EXPECT_EQ(fixture->shops.at(1).fill_delay_ms, 300);
        market = std::make_unique<sim::MarketSim>(std::move(*fixture));
        ASSERT_TRUE(market->start());
        web.set_default_proxy(market->proxy());
    }
    std::string get(const std::string& address) { return gbk_to_utf8(web.fetch_page(address)); }

    std::unique_ptr<sim::MarketSim> market;
    WebAccess web;
};

TEST_F(ShopPages, ListFilledLateAndPopUpsAreWrittenIntoThePage) {
    const std::string plain = get("http://shop1.taobao.com/search.htm?pageNum=2");
    EXPECT_NE(plain.find("<span class=\"page-info\">2/2</span>"), std::string::npos);
    EXPECT_NE(plain.find("fill();"), std::string::npos);
    EXPECT_EQ(plain.find("window.open"), std::string::npos);

    const std::string late = get("http://LATE.tmall.com/search.htm?pageNum=*");
    EXPECT_NE(late.find("共搜索到 1 个符合条件的商品"), std::string::npos);
    EXPECT_NE(late.find("setTimeout(fill,300)"), std::string::npos);
    EXPECT_EQ(late.find("<ul"), std::string::npos);  // the whole list comes late
    EXPECT_NE(late.find("window.open('http://late.tmall.com/popup.htm?by=script'"), std::string::npos);
    EXPECT_NE(late.find("target=\"_blank\""), std::string::npos);

    EXPECT_NE(get("http://shop1.taobao.com/other.htm").find("404 Not Found"), std::string::npos);
}

TEST_F(ShopPages, PageThatNeverFinishesSendsItsDocumentAndKeepsGoing) {
    httplib::Client client("127.0.0.1", market->port());
    std::string received;
    int chunks = 0;
    const auto result = client.Get("http://slow.taobao.com/search.htm?pageNum=1", [&](const char* data, size_t size) {
        received.append(data, size);
        return ++chunks < 4;  // the browser gives up here
    });
    EXPECT_EQ(result.error(), httplib::Error::Canceled);
    const std::string page = gbk_to_utf8(received);
    EXPECT_NE(page.find("<ul class=\"shop-list\"></ul>"), std::string::npos);
    EXPECT_EQ(page.find("</html>"), std::string::npos);
    // The simulator stops at once although the page is still being sent.
    market->stop();
}

}  // namespace
}  // namespace qm
