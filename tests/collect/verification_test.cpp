// A run that meets the marketplace's check pauses, lets the user pass it and
// goes on from the refused page; skipping, stopping and a check that stands.
#include "collect/verification.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim_harness.h"
#include "window/verification_prompt.h"

namespace qm {
namespace {

using test::item;
using test::SimHarness;

// Stands for the user at the verification window. Passing submits the
// simulated check's form through the shared cookie store, as the pane does.
class ScriptedPrompt : public VerificationPrompt {
public:
    explicit ScriptedPrompt(WebAccess& web) : web_(web) {}

    // By default this posts the simulated check's pass form through the shared WebAccess and then
    // asks to retry. Tests replace it to skip, to retry without passing, or to press stop.
    std::function<Choice(int ask)> answer = [this](int) {
        web_.fetch_page({.address = "http://sec.taobao.com/query.htm", .method = "POST", .post_data = "pass=1"});
        return Choice::retry;
    };

    // Records each address, gives answer the one-based number of this ask, and reads stopped()
    // after answering so a stop pressed during the answer is seen.
    Choice ask(std::string_view address, const std::function<bool()>& stopped) override {
        addresses.emplace_back(address);
        const Choice choice = answer(static_cast<int>(addresses.size()));
        stopped_seen = stopped();
        return choice;
    }
    void dismiss() override { ++dismissed; }

    std::vector<std::string> addresses;
    bool stopped_seen = false;
    int dismissed = 0;

private:
    WebAccess& web_;
};

// One Taobao item with 23 reviews at five per page. Its review list is refused with a verification
// check once the given number of pages has been served.
sim::Fixture checked_after(int review_pages_served) {
    sim::Fixture f;
    f.page_size = 5;
    f.items.push_back(item("60000001", sim::Market::Taobao, "验证中", 23, "评论"));
    sim::Fault check;
    check.kind = sim::FaultKind::Verify;
    check.where = sim::FaultWhere::ReviewList;
    check.after = review_pages_served;
    f.items.back().faults.push_back(check);
    return f;
}

// Runs the same item with the fault removed, which gives the reference output of a run that meets
// no check.
std::string unrefused_output() {
    sim::Fixture f = checked_after(0);
    f.items.back().faults.clear();
    SimHarness h(std::move(f));
    h.write_items("60000001\r\n");
    h.run().click_start();
    return h.output("验证中").value_or("(none)");
}

TEST(VerificationPause, PassingTheCheckGoesOnFromTheRefusedPageWithNothingLost) {
    const std::string expected = unrefused_output();
    SimHarness h(checked_after(2));
    ScriptedPrompt prompt(h.web());
    h.run().set_verification_prompt(&prompt);
    h.write_items("60000001\r\n");
    h.run().click_start();

    EXPECT_EQ(h.output("验证中").value_or("(none)"), expected);
    ASSERT_EQ(prompt.addresses.size(), 1u);
    // The prompt receives the check page's address with an smReturn parameter attached.
    EXPECT_EQ(prompt.addresses[0].rfind("http://sec.taobao.com/query.htm?smReturn=", 0), 0u) << prompt.addresses[0];
    EXPECT_EQ(prompt.dismissed, 1);
    // Page 3 asked for twice (refused, then again), every page once otherwise
    // (page 6 is the list's end).
    std::vector<std::string> pages;
    for (const std::string& target : h.requests("feedRateList.htm")) {
        const size_t at = target.find("currentPageNum=");
        // 15 is the length of "currentPageNum=". The page number runs from there to the next
        // ampersand.
        pages.push_back(target.substr(at + 15, target.find('&', at) - at - 15));
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"1", "2", "3", "3", "4", "5", "6"}));
    EXPECT_EQ(h.message_texts().back(), "采集完成！");
}

TEST(VerificationPause, SkippingOrNoPromptEndsTheItemsPagingAndSaysSo) {
    for (const bool with_prompt : {true, false}) {
        SimHarness h(checked_after(1));
        ScriptedPrompt prompt(h.web());
        prompt.answer = [](int) { return VerificationPrompt::Choice::skip; };
        if (with_prompt) h.run().set_verification_prompt(&prompt);
        h.write_items("60000001\r\n");
        h.run().click_start();

        // Only the first page's five reviews are written, because the check on page two ends this
        // item's paging.
        EXPECT_EQ(h.output("验证中").value_or("(none)"), utf8_to_gbk("评论1\r\n评论2\r\n评论3\r\n评论4\r\n评论5\r\n"));
        EXPECT_EQ(h.requests("feedRateList.htm").size(), 2u);
        EXPECT_EQ(prompt.addresses.size(), with_prompt ? 1u : 0u);
        EXPECT_NE(h.message_texts().back().find("1 个商品被淘宝的安全验证中止采集"), std::string::npos);
    }
}

TEST(VerificationPause, ACheckThatStandsIsAskedAgainUntilSkipped) {
    SimHarness h(checked_after(1));
    ScriptedPrompt prompt(h.web());
    // "继续" without passing: the page comes back refused, the window stays.
    prompt.answer = [](int ask) {
        // The first and second asks retry without passing, so the page is refused again; the third
        // ask skips.
        return ask < 3 ? VerificationPrompt::Choice::retry : VerificationPrompt::Choice::skip;
    };
    h.run().set_verification_prompt(&prompt);
    h.write_items("60000001\r\n");
    h.run().click_start();
    EXPECT_EQ(prompt.addresses.size(), 3u);
    EXPECT_EQ(prompt.dismissed, 1);
    EXPECT_EQ(h.requests("feedRateList.htm").size(), 4u);  // page 2 refused three times
}

TEST(VerificationPause, AStopPressWhilePausedEndsThePauseAndTheRun) {
    SimHarness h(checked_after(1));
    ScriptedPrompt prompt(h.web());
    // The caption says the run waits; the user presses it.
    std::string caption_while_paused;
    // Pressing start while paused acts as stop. The answer still says retry, but the run must end
    // instead of fetching again.
    prompt.answer = [&](int) {
        caption_while_paused = gbk_to_utf8(h.text(controls::start_button()));
        h.run().click_start();
        return VerificationPrompt::Choice::retry;
    };
    h.run().set_verification_prompt(&prompt);
    h.write_items("60000001\r\n60000001\r\n");
    h.run().click_start();

    EXPECT_EQ(caption_while_paused, "等待验证..");
    EXPECT_TRUE(prompt.stopped_seen);
    EXPECT_EQ(h.requests("feedRateList.htm").size(), 2u);  // nothing asked again
    EXPECT_EQ(h.requests("item.htm").size(), 1u);          // the second line never started
    EXPECT_EQ(gbk_to_utf8(h.text(controls::start_button())), "开始采集");
}

TEST(VerificationAddress, TheAnswersUrlOrTheSignInPage) {
    // The check address comes from the url field of the JSON answer, with its escaped slashes
    // undone. A script answer or a non-web address gives the sign-in page instead.
    EXPECT_EQ(verification_address("{\"rgv587_flag\":\"sm\",\"url\":\"https:\\/\\/sec.taobao.com\\/query.htm?a=1\"}"),
              "https://sec.taobao.com/query.htm?a=1");
    EXPECT_EQ(verification_address("<script>location='https://login.taobao.com/x'</script>"),
              "https://login.taobao.com/member/login.jhtml");
    EXPECT_EQ(verification_address("{\"url\":\"javascript:alert(1)\"}"), "https://login.taobao.com/member/login.jhtml");
}

// The answer naming the check's address comes over plain HTTP: only the
// marketplace's sites are opened, however the address tries to look like one.
TEST(VerificationAddress, OnlyTheMarketplacesSitesAreOpened) {
    const struct {
        const char* address;
        const char* host;
        bool opened;
    } cases[] = {
        {"https://sec.taobao.com/query.htm?a=1", "sec.taobao.com", true},
        {"http://TAOBAO.com/x", "taobao.com", true},
        {"https://login.tmall.com:443/check", "login.tmall.com", true},
        {"https://item.taobao.com./x", "item.taobao.com", true},
        {"https://passport.alibaba.com/mini_login.htm", "passport.alibaba.com", true},
        {"https://evil.example/x?taobao.com", "evil.example", false},
        {"https://taobao.com.evil.example/", "taobao.com.evil.example", false},
        {"https://nottaobao.com/", "nottaobao.com", false},
        {"https://sec.taobao.com@evil.example/", "evil.example", false},
        {"https://evil.example\\@sec.taobao.com/", "evil.example", false},
        {"https://evil.example#@taobao.com", "evil.example", false},
        {"https://www.alibaba.com/", "www.alibaba.com", false},
        {"javascript:alert(1)//taobao.com", "", false},
        {"file:///etc/passwd", "", false},
        {"//sec.taobao.com/", "", false},
        {"https://sec.taobao.com%2eevil.example/", "", false},
        {"", "", false},
    };
    // browser_host reads each address as a browser would, so user info, backslashes, fragments and
    // encoded dots decide the host. Case, a trailing dot and a port do not stop a marketplace host
    // from passing. One alibaba host passes while another is refused, so the check is made per
    // host and not per domain suffix.
    for (const auto& c : cases) {
        EXPECT_EQ(browser_host(c.address), c.host) << c.address;
        EXPECT_EQ(is_marketplace_check_address(c.address), c.opened) << c.address;
    }
}

}  // namespace
}  // namespace qm
