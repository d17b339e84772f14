#include "harvest/page_capture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_pane.h"
#include "support/recording_message_boxes.h"

namespace qm {
namespace {

using test::element;
using test::FakeElement;
using test::FakePage;

constexpr const char* kAddress = "http://shop1.taobao.com/search.htm?pageNum=1";

class Capture : public ::testing::Test {
protected:
    test::VirtualClock clock;
    test::FakePane pane{clock};
    RecordingMessageBoxes messages;
    PageCapture capture{pane, messages, clock.timing()};
    std::function<void()> on_events;  // runs with the window events

    void SetUp() override {
        capture.current_address = kAddress;
        set_pending_events_hook([this] {
            pane.advance();
            if (on_events) on_events();
            return false;
        });
    }
    void TearDown() override { set_pending_events_hook({}); }

    FakePage& page() { return pane.pages[kAddress]; }
    std::vector<std::string> message_texts() const {
        std::vector<std::string> texts;
        for (const auto& m : messages.messages()) texts.push_back(gbk_to_utf8(m.text));
        return texts;
    }
    int sends() const { return static_cast<int>(pane.navigations.size()); }
};

TEST(WaitPumping, OnlyTheSleepsCountAndTheFlagEndsTheWait) {
    test::VirtualClock clock;
    const CaptureTiming timing = clock.timing();
    int events = 0;
    bool flag = false;
    set_pending_events_hook([&] {
        ++events;
        return false;
    });
    wait_pumping(timing, 500, flag);
    EXPECT_EQ(clock.slept_ms, 500);
    EXPECT_EQ(events, 50);  // one run of window events after every 10 ms step

    events = 0;
    set_pending_events_hook([&] {
        flag = ++events == 3;
        return false;
    });
    wait_pumping(timing, 500, flag);
    EXPECT_EQ(events, 3);
    EXPECT_EQ(clock.slept_ms, 530);
    wait_pumping(timing, 500, flag);  // already set: no sleep at all
    EXPECT_EQ(clock.slept_ms, 530);
    set_pending_events_hook({});
}

// The page is noticed at the first poll after it finished and its element
// taken once it has kept its size for the settle time: no fixed pauses.
TEST_F(Capture, FinishedPageGivesItsElementAsSoonAsItIsComplete) {
    page().finishes_after_ms = 300;
    page().elements = {element("div", {{"className", "header"}}),
                       element("div", {{"className", "search-result"}, {"innerText", "共搜索到 37 个符合条件的商品"}})};
    const PageElement found = capture.load_and_find("div", "search-result");
    EXPECT_EQ(found.index(), 1);
    EXPECT_EQ(gbk_to_utf8(found.property("innerText")), "共搜索到 37 个符合条件的商品");
    EXPECT_EQ(sends(), 1);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(clock.slept_ms, 300 + 40);
    EXPECT_TRUE(capture.page_loaded());
    EXPECT_FALSE(capture.waiting());
}

TEST_F(Capture, PageThatNeverFinishesIsSentAgainFromThe51stPollAndTimesOutAfterThe101st) {
    page().never_finishes = true;
    page().elements = {element("ul", {{"className", "shop-list"}})};
    const PageElement found = capture.load_and_find("ul", "shop-list");
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(message_texts(), std::vector<std::string>{"查询超时！"});
    EXPECT_EQ(sends(), 1 + 51);
    EXPECT_EQ(clock.slept_ms, 101 * 500);
    for (const std::string& sent : pane.navigations) EXPECT_EQ(sent, kAddress);
}

TEST_F(Capture, AResendThatFinishesEndsTheWait) {
    page().never_finishes = true;
    on_events = [&] {
        // The ninth send again (after the 59th poll) finally brings the page.
        if (sends() == 10) page().never_finishes = false;
    };
    page().elements = {element("ul", {{"className", "shop-list"}})};
    EXPECT_EQ(capture.load_and_find("ul", "shop-list").index(), 0);
    EXPECT_TRUE(messages.messages().empty());
    // The page finished right after the ninth send again; no further send.
    EXPECT_EQ(sends(), 10);
}

TEST_F(Capture, ElementAddedByScriptsIsFoundAtALaterAttempt) {
    page().elements = {element("ul", {{"className", "shop-list"}}, 3200)};
    const PageElement found = capture.load_and_find("ul", "shop-list");
    EXPECT_EQ(found.index(), 0);
    EXPECT_TRUE(messages.messages().empty());
    // Found at the first search after it appeared, then complete after the settle time.
    EXPECT_EQ(clock.slept_ms, 3200 + 40);
}

// A list a script is still filling grows: it is taken once it stopped
// growing, whole.
TEST_F(Capture, AListStillGrowingIsTakenOnceItStopped) {
    auto version = [](int items, int from, int until) {
        FakeElement e = element("ul", {{"className", "shop-list"}, {"childElementCount", std::to_string(items)}}, from);
        e.gone_after_ms = until;
        return e;
    };
    page().elements = {version(1, 0, 30), version(2, 30, 60), version(3, 60, 90), version(4, 90, -1)};
    const PageElement found = capture.load_and_find("ul", "shop-list");
    EXPECT_EQ(found.property("childElementCount"), "4");
    EXPECT_EQ(clock.slept_ms, 100 + 40);  // seen at 100 with four, unchanged until 140
}

TEST_F(Capture, ElementThatNeverAppearsTimesOutAfter101Attempts) {
    page().elements = {element("ul", {{"className", "other"}})};
    EXPECT_TRUE(capture.load_and_find("ul", "shop-list").empty());
    EXPECT_EQ(message_texts(), std::vector<std::string>{"查询超时！"});
    EXPECT_EQ(clock.slept_ms, 101 * 500);
    EXPECT_EQ(sends(), 1);
}

TEST_F(Capture, LoadThatFailsIsReportedAtOnceWithItsReason) {
    page().fails_with = "net::ERR_PROXY_CONNECTION_FAILED";
    EXPECT_TRUE(capture.load_and_find("ul", "shop-list").empty());
    ASSERT_EQ(messages.messages().size(), 1u);
    const std::string text = gbk_to_utf8(messages.messages()[0].text);
    EXPECT_EQ(text.rfind("查询超时！\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("net::ERR_PROXY_CONNECTION_FAILED"), std::string::npos);
    EXPECT_EQ(gbk_to_utf8(messages.messages()[0].title), "信息：");
    EXPECT_LE(clock.slept_ms, 500);
    EXPECT_EQ(sends(), 1);
}

TEST_F(Capture, CancelEndsTheWaitQuietly) {
    page().never_finishes = true;
    on_events = [&] {
        if (clock.now_ms >= 2000) capture.cancel();
    };
    EXPECT_TRUE(capture.load_and_find("ul", "shop-list").empty());
    EXPECT_TRUE(capture.cancelled());
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_LE(clock.slept_ms, 2010);

    // The next capture starts afresh; a cancel between captures changes nothing.
    on_events = {};
    capture.cancel();
    page().never_finishes = false;
    page().elements = {element("ul", {{"className", "shop-list"}})};
    EXPECT_EQ(capture.load_and_find("ul", "shop-list").index(), 0);
    EXPECT_FALSE(capture.cancelled());
}

TEST_F(Capture, FoundElementReadsItsPropertiesAndTheEmptyElementReadsEmpty) {
    page().elements = {element("ul", {{"className", "shop-list"}, {"outerHTML", "<ul class=\"shop-list\"></ul>"}})};
    const PageElement found = capture.load_and_find("ul", "shop-list");
    EXPECT_EQ(found.property("outerHTML"), "<ul class=\"shop-list\"></ul>");
    EXPECT_EQ(found.property("noSuchProperty"), "");
    EXPECT_EQ(PageElement().property("outerHTML"), "");
}

// A script that never ends holds the page's process: searches go unanswered.
// The capture gives the page up once they have gone unanswered for 5 s
// instead of 101 attempts, ends that process for the next page, and says why.
TEST_F(Capture, PageWhoseProcessStopsAnsweringIsGivenUpWithTheReason) {
    page().unresponsive = true;
    page().elements = {element("ul", {{"className", "shop-list"}})};
    EXPECT_TRUE(capture.load_and_find("ul", "shop-list").empty());
    EXPECT_EQ(capture.last_end(), CaptureEnd::unresponsive);
    EXPECT_EQ(pane.ended_processes, 1);
    EXPECT_EQ(gbk_to_utf8(capture.failure()), "网页没有响应（网页的脚本一直在运行）");
    EXPECT_EQ(message_texts(), std::vector<std::string>{"查询超时！\r\n网页没有响应（网页的脚本一直在运行）。"});
    EXPECT_EQ(clock.slept_ms, 5000);
}

// The check is told from the page's summary, the first time the element is
// missing; no message: the caller says what to do.
TEST_F(Capture, TheMarketplacesCheckEndsTheCaptureAtOnce) {
    capture.is_check = [](std::string_view summary) { return summary.find("sec.taobao.com") != std::string::npos; };
    page().summary = "http://sec.taobao.com/query.htm\n验证\n";
    page().elements = {element("ul", {{"className", "shop-list"}}, 5000)};
    EXPECT_TRUE(capture.load_and_find("ul", "shop-list").empty());
    EXPECT_EQ(capture.last_end(), CaptureEnd::check);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(clock.slept_ms, 0);  // at the first search after the page finished

    // A listing page is no check, whatever its summary holds until its list comes.
    page().summary = "http://shop1.taobao.com/search.htm?pageNum=1\n全部宝贝\n";
    EXPECT_EQ(capture.load_and_find("ul", "shop-list").index(), 0);
    EXPECT_EQ(capture.last_end(), CaptureEnd::found);
}

TEST_F(Capture, APageProcessEndedAfterTheDocumentFinishedEndsThePageWithItsReason) {
    page().process_ends_after_ms = 1200;
    page().process_end_reason = "网页进程崩溃了"_gbk;
    page().elements = {element("ul", {{"className", "shop-list"}}, 30000)};
    capture.report_failures = false;
    EXPECT_TRUE(capture.load_and_find("ul", "shop-list").empty());
    EXPECT_EQ(capture.last_end(), CaptureEnd::load_failed);
    EXPECT_EQ(gbk_to_utf8(capture.failure()), "网页无法打开（网页进程崩溃了）");
    EXPECT_TRUE(messages.messages().empty());  // quiet: the caller names the page
    EXPECT_LE(clock.slept_ms, 2000);
}

// A stop gives the page in hand half a second: one that comes within it is
// kept, one still awaited after it is given up.
TEST_F(Capture, AStopKeepsAPageThatComesWithinItsGraceAndGivesUpAStalledOne) {
    const struct {
        int finishes_after_ms;  // -1: never
        int stop_at_ms;
        bool kept;
        long long ends_by_ms;
    } cases[] = {
        {-1, 2000, false, 2510},  // stalled: given up half a second after the stop
        {2300, 2000, true, 3000},  // comes 300 ms after the stop: kept
        {-1, 0, false, 510},       // stopped at once
    };
    for (const auto& c : cases) {
        clock.now_ms = 0;
        clock.slept_ms = 0;
        page() = FakePage();
        page().never_finishes = c.finishes_after_ms < 0;
        page().finishes_after_ms = std::max(c.finishes_after_ms, 0);
        page().elements = {element("ul", {{"className", "shop-list"}})};
        bool stopped = false;
        on_events = [&] {
            if (!stopped && clock.now_ms >= c.stop_at_ms) {
                stopped = true;
                capture.cancel_within(500);
            }
        };
        const PageElement found = capture.load_and_find("ul", "shop-list");
        EXPECT_EQ(!found.empty(), c.kept) << c.finishes_after_ms;
        EXPECT_EQ(capture.cancelled(), !c.kept) << c.finishes_after_ms;
        EXPECT_LE(clock.now_ms, c.ends_by_ms) << c.finishes_after_ms;
        EXPECT_TRUE(messages.messages().empty());
    }
}

TEST_F(Capture, NoticesOfThePaneReachTheCaptureOwner) {
    std::vector<std::string> notices;
    capture.on_notice = [&](std::string_view notice) { notices.push_back(gbk_to_utf8(notice)); };
    page().notices = {"网页弹出的提示框已自动关闭：欢迎"_gbk};
    page().elements = {element("ul", {{"className", "shop-list"}})};
    EXPECT_EQ(capture.load_and_find("ul", "shop-list").index(), 0);
    EXPECT_EQ(notices, std::vector<std::string>{"网页弹出的提示框已自动关闭：欢迎"});
}

TEST_F(Capture, TheCaptureStopsListeningWhenItGoes) {
    EXPECT_TRUE(pane.has_listener());
    {
        PageCapture other(pane, messages, clock.timing());
    }
    EXPECT_FALSE(pane.has_listener());
}

TEST(StartPage, IsSentTwiceAPauseApart) {
    test::VirtualClock clock;
    test::FakePane pane(clock);
    set_pending_events_hook([&] { return false; });
    show_start_page(pane, clock.timing());
    set_pending_events_hook({});
    EXPECT_EQ(pane.navigations, (std::vector<std::string>{"http://www.taobao.com/", "http://www.taobao.com/"}));
    EXPECT_EQ(clock.slept_ms, 500);
}

}  // namespace
}  // namespace qm
