/*
 * Tests how the review lists of both marketplaces are paged through against the simulator. serve()
 * builds a fresh harness and a RunContext on that harness's web and regex objects, so it must come
 * before page(). page() fills an ItemInfo from the simulated item, picks collect_tmall_reviews or
 * collect_taobao_reviews, and records each review the collector hands over. list_requests() counts
 * the list requests, which shows when and why paging ended: on a repeated page, an end mark, a
 * page limit, preview, a stop, a verification page, empty pages or the 500-page cap.
 */
#include "collect/review_pages.h"

#include <gtest/gtest.h>

#include <chrono>

#include "collect/collect_item.h"
#include "collect/item_info.h"
#include "collect/run_context.h"
#include "window/pending_events.h"
#include "sim_harness.h"

namespace qm {
namespace {

using test::item;
using test::review;
using test::SimHarness;
using Strings = std::vector<std::string>;

// Pages through one item of the simulator, recording what reached accept_review.
class ReviewPagesTest : public ::testing::Test {
protected:
    // Both members are replaced, so each loop pass starts with an empty request log and zeroed run
    // counters; reviews_ is not reset here.
    void serve(sim::Fixture fixture) {
        harness_ = std::make_unique<SimHarness>(std::move(fixture));
        run_ = std::make_unique<RunContext>(harness_->web(), harness_->regex());
    }

    // With no accept function every review counts as accepted; seen holds the contents in the
    // order they were handed over, converted from GBK to UTF-8.
    Strings page(const sim::Item& it, std::function<bool(const RawReview&)> accept = {}) {
        ItemInfo info;
        info.item_id = it.id;
        info.seller_id = it.seller_id;
        info.marketplace = it.market == sim::Market::Tmall ? Marketplace::Tmall : Marketplace::Taobao;
        Strings seen;
        const AcceptReview record = [&](const RawReview& r) {
            seen.push_back(gbk_to_utf8(r.content));
            reviews_.push_back(r);
            return accept ? accept(r) : true;
        };
        if (info.marketplace == Marketplace::Tmall)
            collect_tmall_reviews(info, settings_, *run_, record);
        else
            collect_taobao_reviews(info, settings_, *run_, record);
        return seen;
    }

    // Only one of the two terms is nonzero for a given item, since each marketplace uses its own
    // list address.
    size_t list_requests() {
        return harness_->requests("list_detail_rate.htm").size() + harness_->requests("feedRateList.htm").size();
    }

    std::unique_ptr<SimHarness> harness_;
    std::unique_ptr<RunContext> run_;
    CollectSettings settings_;
    std::vector<RawReview> reviews_;
};

// Page size 5 by default, so 12 reviews come as pages of 5, 5 and 2.
sim::Fixture one(sim::Item it, int page_size = 5) {
    sim::Fixture f;
    f.page_size = page_size;
    f.items.push_back(std::move(it));
    return f;
}

TEST_F(ReviewPagesTest, TmallEndsWhenThePageRepeats) {
    const auto it = item("30000001", sim::Market::Tmall, "t", 12);
    serve(one(it));
    const Strings seen = page(it);
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen.front(), "review 1");
    EXPECT_EQ(seen.back(), "review 12");
    EXPECT_EQ(list_requests(), 4u);  // page 4 repeats page 3 and ends the paging
    const Strings addresses = harness_->requests("list_detail_rate.htm");
    // The second request carries currentPage=2, the item's seller ID as sellerId, and an empty
    // spuId.
    EXPECT_EQ(addresses[1], "http://rate.tmall.com/list_detail_rate.htm?itemId=30000001&spuId=&sellerId=2001"
                            "&order=0&forShop=1&append=0&currentPage=2&ismore=1&content=1");
}

TEST_F(ReviewPagesTest, TmallFieldsLineBreaksAndSku) {
    sim::Item it = item("30000002", sim::Market::Tmall, "t", 0);
    it.reviews.push_back(review("第一句\n第二句", "买家甲", "颜色分类:黑色;尺码:XL"));
    serve(one(it));
    page(it);
    ASSERT_EQ(reviews_.size(), 1u);
    // A line break inside a review reaches the caller as \r\n.
    EXPECT_EQ(gbk_to_utf8(reviews_[0].content), "第一句\r\n第二句");
    EXPECT_EQ(gbk_to_utf8(reviews_[0].buyer), "买家甲");
    EXPECT_EQ(reviews_[0].date, "2024-05-06");
    // The attribute source keeps the closing quote that follows the SKU text in the record.
    EXPECT_EQ(gbk_to_utf8(reviews_[0].attribute_source), "颜色分类:黑色;尺码:XL\"");
}

TEST_F(ReviewPagesTest, PageLimitsOnBothMarketplaces) {
    struct Case {
        sim::Market market;
        int limit;
        size_t requests;
    } cases[] = {{sim::Market::Tmall, 1, 1}, {sim::Market::Taobao, 2, 2}, {sim::Market::Taobao, 0, 6}};
    for (const auto& c : cases) {
        const auto it = item("30000003", c.market, "t", 25);  // five full pages
        serve(one(it));
        settings_.page_limit = c.limit;
        page(it);
        EXPECT_EQ(list_requests(), c.requests) << c.limit;
    }
}

TEST_F(ReviewPagesTest, PreviewStopsAtTenAcceptedReviews) {
    for (auto market : {sim::Market::Tmall, sim::Market::Taobao}) {
        const auto it = item("30000004", market, "t", 30);
        serve(one(it, 12));
        settings_.preview = true;
        // Every third review is rejected and does not count.
        int n = 0;
        // With a page size of 12, rejections fall on reviews 3, 6, 9 and 12, so the tenth
        // acceptance is review 14, still on page 1, yet a second request is already out.
        const Strings seen = page(it, [&](const RawReview&) { return ++n % 3 != 0; });
        EXPECT_EQ(seen.size(), 14u);  // 10 accepted, 4 rejected
        EXPECT_EQ(list_requests(), 2u);
    }
    const auto it = item("30000005", sim::Market::Taobao, "t", 30);
    serve(one(it, 20));
    settings_.preview = true;
    // With 20 reviews on one page and none rejected, collecting stops after exactly 10 and page 2
    // is never requested.
    EXPECT_EQ(page(it).size(), 10u);  // the eleventh record is not looked at
    EXPECT_EQ(list_requests(), 1u);
}

// A stop request comes with the window events of a click, which run while a
// page is on its way; the page that then arrives is read up to its first
// accepted review, or whole when it has none.
TEST_F(ReviewPagesTest, StopIsSeenAfterAnAcceptedReviewOrAfterThePage) {
    const auto it = item("30000006", sim::Market::Taobao, "t", 20);
    for (bool accepting : {true, false}) {
        serve(one(it));
        // The hook sets the stop flag on every pending-events call, so the stop is seen at the
        // first point the collector checks it.
        set_pending_events_hook([&] {
            run_->stop_requested = true;
            return true;
        });
        const Strings seen = page(it, [&](const RawReview&) { return accepting; });
        set_pending_events_hook({});
        EXPECT_EQ(seen.size(), accepting ? 1u : 5u);
        EXPECT_EQ(list_requests(), 1u);
    }
}

// The next page is requested while the current one is read; a click that
// comes meanwhile still leaves the page in hand whole, as if the request
// had followed the reading.
TEST_F(ReviewPagesTest, TheNextPageIsOnItsWayWhileAPageIsRead) {
    for (auto market : {sim::Market::Tmall, sim::Market::Taobao}) {
        const auto it = item("30000007", market, "t", 20);
        serve(one(it));
        bool second_page_seen = false;
        int n = 0;
        page(it, [&](const RawReview&) {
            // When the first review arrives, waiting for two requests proves page 2 was asked for
            // before page 1 had been read.
            if (++n == 1) second_page_seen = harness_->wait_for_requests(2);
            return true;
        });
        EXPECT_TRUE(second_page_seen);
        EXPECT_EQ(list_requests(), 5u);  // four pages and the end

        serve(one(it));
        std::string caption;
        run_->set_status = [&](std::string_view text) { caption = gbk_to_utf8(text); };
        set_pending_events_hook([&] {
            // The caption names page 2 once its request is out; stopping then still lets page 1
            // finish, and page 2 is read only to its first accepted review, so no third request
            // goes out.
            if (caption.find("正采集 2 页") != std::string::npos) run_->stop_requested = true;
            return false;
        });
        const Strings seen = page(it);
        set_pending_events_hook({});
        ASSERT_EQ(seen.size(), 6u);  // page 1 whole, then page 2 up to its first review
        EXPECT_EQ(seen.back(), "review 6");
        EXPECT_EQ(list_requests(), 2u);
    }
}

TEST_F(ReviewPagesTest, TaobaoReviewTypeCodes) {
    const char* codes[] = {"&rateType=&orderType=sort_weight", "&rateType=1&", "&rateType=0&",
                           "&rateType=-1&", "&rateType=2&", "&rateType=&orderType"};
    for (int type = 0; type <= 5; ++type) {
        const auto it = item("30000007", sim::Market::Taobao, "t", 3);
        serve(one(it));
        // Index 5 sets the type to -1 and expects the same address form as type 0.
        settings_.review_type = type == 5 ? -1 : type;
        page(it);
        const Strings addresses = harness_->requests("feedRateList.htm");
        ASSERT_FALSE(addresses.empty());
        // Each request of the run, not just the first, must carry the code.
        for (const auto& a : addresses) EXPECT_NE(a.find(codes[type]), std::string::npos) << a;
    }
    // The ItemInfo holds item ID "5" and seller ID "7", which become auctionNumId and userNumId
    // (siteID also takes "7"); both numeric arguments are 3, and the address carries
    // currentPageNum=3 and rateType=-1, the code listed for type 3 above.
    EXPECT_EQ(taobao_review_address(ItemInfo{"5", Marketplace::Taobao, "7", "", ""}, 3, 3),
              "http://rate.taobao.com/feedRateList.htm?userNumId=7&auctionNumId=5&siteID=7&currentPageNum=3"
              "&rateType=-1&orderType=sort_weight&showContent=1&attribute=&callback=jsonp_reviews_list");
}

TEST_F(ReviewPagesTest, TaobaoEndMarkOnTheFirstPage) {
    const auto it = item("30000008", sim::Market::Taobao, "t", 0);
    serve(one(it));
    // With no reviews the first page already has the end mark, so one request and nothing handed
    // over.
    EXPECT_TRUE(page(it).empty());
    EXPECT_EQ(list_requests(), 1u);
}

TEST_F(ReviewPagesTest, TaobaoFieldsAndWholeRecordAsAttributes) {
    sim::Item it = item("30000009", sim::Market::Taobao, "t", 0);
    it.reviews.push_back(review("前一句\n后一句", "nick1", "颜色分类:白色;尺码:M"));
    serve(one(it));
    page(it);
    ASSERT_EQ(reviews_.size(), 1u);
    EXPECT_EQ(gbk_to_utf8(reviews_[0].content), "前一句\r\n后一句");
    EXPECT_EQ(reviews_[0].buyer, "nick1");
    EXPECT_EQ(reviews_[0].date, "2024-05-06");
    // Only containment is checked: the whole record serves as the attribute source, so the SKU
    // value appears somewhere in it.
    EXPECT_NE(gbk_to_utf8(reviews_[0].attribute_source).find("白色"), std::string::npos);
}

TEST_F(ReviewPagesTest, VerificationPageEndsPagingAtOnce) {
    for (auto market : {sim::Market::Tmall, sim::Market::Taobao}) {
        sim::Item it = item("30000010", market, "t", 20);
        sim::Fault fault;
        fault.kind = sim::FaultKind::AntiRobot;
        fault.where = sim::FaultWhere::ReviewList;
        fault.after = 1;
        it.faults.push_back(fault);
        serve(one(it));
        // Page 1 delivers 5 reviews; the second request gets a verification page, paging ends
        // without retry, and the run counts the item as stopped by verification.
        EXPECT_EQ(page(it).size(), 5u);
        EXPECT_EQ(list_requests(), 2u);
        EXPECT_EQ(run_->items_stopped_by_verification, 1);
    }
}

TEST_F(ReviewPagesTest, ThreeRecordlessPagesInARowEndPaging) {
    for (auto market : {sim::Market::Tmall, sim::Market::Taobao}) {
        sim::Item it = item("30000011", market, "t", 20);
        sim::Fault fault;
        fault.kind = sim::FaultKind::Garbage;
        fault.where = sim::FaultWhere::ReviewList;
        fault.after = 1;
        fault.size = 200;
        it.faults.push_back(fault);
        serve(one(it));
        EXPECT_EQ(page(it).size(), 5u);
        // Garbage pages are not verification pages, so the counter stays 0.
        EXPECT_EQ(list_requests(), 4u);  // one good page, three without records
        EXPECT_EQ(run_->items_stopped_by_verification, 0);
    }
    // A single record-less page does not end the paging.
    sim::Item it = item("30000012", sim::Market::Tmall, "t", 0);
    serve(one(it));
    // This Tmall item has no reviews at all; with a limit of 2 both pages are still requested, so
    // one empty page alone does not end paging.
    settings_.page_limit = 2;
    page(it);
    EXPECT_EQ(list_requests(), 2u);
}

TEST_F(ReviewPagesTest, PauseBeforeEachRequestKeepsEventsRunning) {
    const auto it = item("30000013", sim::Market::Taobao, "t", 10);
    serve(one(it));
    run_->request_interval_ms = 40;
    int events = 0;
    set_pending_events_hook([&] {
        ++events;
        return false;
    });
    const auto start = std::chrono::steady_clock::now();
    page(it);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // 10 reviews at 5 per page: two full pages plus the request that finds the end.
    EXPECT_EQ(list_requests(), 3u);
    // Every one of the 3 requests waits 40 ms first, so at least 120 ms pass.
    EXPECT_GE(elapsed, std::chrono::milliseconds(3 * 40));
    EXPECT_GE(events, 3 * 3);  // several times within each pause
}

TEST(ReviewPages, ProgressTextAndVerificationMarks) {
    // 3 is the count of generated files and 2 the page being collected.
    EXPECT_EQ(gbk_to_utf8(progress_text(3, 2)), "停止..已生成 3 篇|正采集 2 页");
    // The check built from the built-in verification rules must agree with is_verification_page on
    // every case below.
    const VerificationCheck planned(built_in_market_rules().verification);
    const struct {
        std::string page;
        bool check;
    } cases[] = {
        {"{\"rgv587_flag\":\"sm\",\"url\":\"x\"}", true},
        {"location='http://SEC.taobao.com/query.htm'", true},
        {"https://login.taobao.com/member/login.jhtml", true},
        {"<p>亲，小二正忙，滑动一下马上回来</p>"_gbk, true},
        {"{\"comments\":[]}", false},
        // The flag as written only; a host in any letter case.
        {"{\"RGV587_FLAG\":\"sm\"}", false},
        {"LOGIN.TAOBAO.COM", true},
        // A marker whose first byte is the second of a character is not there.
        {"\x81rgv587_flag", false},
        {"\x81\x81rgv587_flag", true},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_verification_page(c.page), c.check) << c.page;
        EXPECT_EQ(planned.matches(c.page), c.check) << c.page;
    }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Without a page limit a list that neither repeats nor ends still ends:
// the marketplaces serve at most 100 pages, the paging stops at 500.
TEST(ReviewPagesEndless, PagingWithoutALimitEndsAfter500Pages) {
    for (auto market : {sim::Market::Tmall, sim::Market::Taobao}) {
        // An endless list neither repeats nor ends, so only the 500-page cap can stop it; with one
        // review per page, the last review coming from page 500 shows no page beyond it was read.
        sim::Item endless = test::item("30000009", market, "t", 0);
        endless.endless = true;
        sim::Fixture f;
        f.page_size = 1;
        f.items.push_back(endless);
        test::SimHarness h(std::move(f));
        RunContext run(h.web(), h.regex());
        ItemInfo info;
        info.item_id = endless.id;
        info.seller_id = endless.seller_id;
        info.marketplace = market == sim::Market::Tmall ? Marketplace::Tmall : Marketplace::Taobao;
        CollectSettings settings;
        settings.page_limit = 0;
        std::string last;
        const AcceptReview accept = [&](const RawReview& r) {
            last = r.content;
            return true;
        };
        if (market == sim::Market::Tmall) collect_tmall_reviews(info, settings, run, accept);
        else collect_taobao_reviews(info, settings, run, accept);
        EXPECT_EQ(h.requests("list_detail_rate.htm").size() + h.requests("feedRateList.htm").size(), 500u);
        EXPECT_EQ(last, "page 500 review 1");
    }
}

}  // namespace
}  // namespace qm
