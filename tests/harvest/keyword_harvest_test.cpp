#include "harvest/keyword_harvest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "keyword_harness.h"
#include "window/verification_prompt.h"

namespace qm {
namespace {

using test::id_lines;
using test::ids;
using test::KeywordHarness;
using test::search;
using Strings = std::vector<std::string>;
namespace kc = keyword_controls;

const std::string kClosing = "\r\n\r\n您可以在【主界面-第一步-商品ID文件】选择当前采集数据保存到的文件！";
std::string closing(int count) { return "OK！总采集了 " + std::to_string(count) + " 条宝贝！" + kClosing; }

// "女装" with 100 results, 40 to a page.
sim::Fixture hundred_results() {
    sim::Fixture f;
    f.searches.push_back(search("女装", ids(5000001, 100)));
    return f;
}

TEST(UrlEncode, KeepsAsciiLettersAndDigitsAndEscapesEveryOtherByte) {
    const struct {
        std::string utf8;
        std::string encoded;
    } cases[] = {
        {"女装", "%C5%AE%D7%B0"},
        {"a b", "a%20b"},
        {"T-恤", "T%2D%D0%F4"},
        {"\t", "%09"},
        {"azAZ09", "azAZ09"},
        {"._~+/?&=%", "%2E%5F%7E%2B%2F%3F%26%3D%25"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(url_encode(utf8_to_gbk(c.utf8)), c.encoded) << c.utf8;
}

TEST(KeywordSearchAddress, StepsByFortyFromZero) {
    EXPECT_EQ(keyword_search_address("女装"_gbk, "sale-desc", 1),
              "http://s.taobao.com/search?&style=grid&q=%C5%AE%D7%B0&sort=sale-desc&bcoffset=1&newpre=null&s=0");
    EXPECT_TRUE(keyword_search_address("x", "renqi-desc", 3).ends_with("&s=80"));
    EXPECT_TRUE(keyword_search_address("x", "renqi-desc", 99).ends_with("&s=3920"));
}

TEST(KeywordHarvest, WritesEveryResultOfThePagesAskedFor) {
    KeywordHarness h(hundred_results());
    h.set(kc::page_count(), "3");
    h.click();

    EXPECT_EQ(h.file().value_or("<none>"), id_lines(ids(5000001, 100)));
    const Strings searches = h.searches();
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_EQ(searches[0],
              "http://s.taobao.com/search?&style=grid&q=%C5%AE%D7%B0&sort=renqi-desc&bcoffset=1&newpre=null&s=0");
    EXPECT_TRUE(searches[1].ends_with("&s=40"));
    EXPECT_TRUE(searches[2].ends_with("&s=80"));
    EXPECT_EQ(h.window().titles, (Strings{"正在采第 1 页  已采总数 0", "正在采第 2 页  已采总数 40",
                                          "正在采第 3 页  已采总数 80", "采集完成！共 100 个宝贝"}));
    EXPECT_EQ(h.message_texts(), Strings{closing(100)});
    EXPECT_EQ(h.messages().messages().at(0).title, "信息："_gbk);
    EXPECT_EQ(h.messages().messages().at(0).buttons, MessageButtons::ok);
    EXPECT_EQ(h.text(kc::harvest_button()), "采集");
    EXPECT_EQ(h.harvest().last_summary().ids_written, 100);
}

TEST(KeywordHarvest, PageCountIsCutTo99AndNothingIsAskedForWithoutOne) {
    for (const std::string typed : {"0", "", "abc", "-3"}) {
        KeywordHarness h(hundred_results());
        h.set(kc::page_count(), typed);
        h.click();
        EXPECT_TRUE(h.searches().empty()) << typed;
        EXPECT_EQ(h.file(), std::string()) << typed;  // created, and empty
        EXPECT_EQ(h.window().titles, Strings{"采集完成！共 0 个宝贝"}) << typed;
        EXPECT_EQ(h.message_texts(), Strings{closing(0)}) << typed;
    }
    KeywordHarness h(hundred_results());
    h.set(kc::page_count(), "150");
    h.click();
    const Strings searches = h.searches();
    ASSERT_EQ(searches.size(), 99u);
    EXPECT_TRUE(searches.back().ends_with("&s=3920"));
    EXPECT_EQ(h.harvest().last_summary().ids_written, 100);
}

// Each sort order has results of its own; a position that is none of the
// three entries (a hand-edited file, nothing selected) searches by the first.
TEST(KeywordHarvest, TheSelectedEntryGivesTheSortKey) {
    const struct {
        int position;
        std::string key;
        std::string id;
    } cases[] = {{0, "renqi-desc", "7000001"}, {1, "sale-desc", "7000002"},  {2, "credit-desc", "7000003"},
                 {-1, "renqi-desc", "7000001"}, {3, "renqi-desc", "7000001"}};
    for (const auto& c : cases) {
        sim::Fixture f;
        f.searches.push_back(search("女装", {"7000001"}, "renqi-desc"));
        f.searches.push_back(search("女装", {"7000002"}, "sale-desc"));
        f.searches.push_back(search("女装", {"7000003"}, "credit-desc"));
        KeywordHarness h(std::move(f));
        h.set(kc::page_count(), "2");
        h.window().set_selected_index(kc::sort_order(), c.position);
        h.click();
        for (const std::string& target : h.searches())
            EXPECT_NE(target.find("&sort=" + c.key + "&"), std::string::npos) << c.position << " " << target;
        EXPECT_EQ(h.file().value_or(""), c.id + "\r\n") << c.position;
    }
}

// One page's entries in every form the harvest meets: ID in capitals, two
// numbers after "id=" (the first counts), an advertisement without any, in
// both layouts, with and without quotes around the class names.
TEST(KeywordHarvest, ReadsEntriesInEitherLayoutWithOrWithoutQuotes) {
    const Strings tokens = {"8000001", "8000002:caps", "8000003:9999999", "-", "8000004"};
    const std::string expected = "8000001\r\n8000002\r\n8000003\r\n8000004\r\n";
    for (const bool grid : {false, true}) {
        for (const bool unquoted : {false, true}) {
            sim::Fixture f;
            f.searches.push_back(search("女装", tokens));
            f.searches.back().grid = grid;
            f.searches.back().unquoted = unquoted;
            KeywordHarness h(std::move(f));
            h.set(kc::page_count(), "1");
            h.click();
            EXPECT_EQ(h.file().value_or(""), expected) << "grid " << grid << " unquoted " << unquoted;
            EXPECT_EQ(h.message_texts(), Strings{closing(4)});
        }
    }
}

// Entries are cut by the market's markers in any case, and the first empty
// entry, or one found again, ends a page. Markers that put the ID at an entry's very edges pin
// where each entry starts and ends.
TEST(KeywordHarvest, EntryMarkersCutEntriesExactly) {
    const Strings tokens = {"8000001", "8000002:caps", "8000003:9999999", "-", "8000004"};
    const std::string all = "8000001\r\n8000002\r\n8000003\r\n8000004\r\n";
    const struct {
        std::string left, right;  // as stored: '' for each double quote
        std::string expected;
    } cases[] = {
        {"item.htm?", "''", all},                      // the entry is exactly "id=..."
        {"<LI CLASS=''LIST-ITEM''", "</LI>", all},     // markers in capitals
        {"<li class=", "</li>", all},                  // no quotes: no second form
        {"<li class=''list-item''>", "<h3", ""},       // an empty first entry ends the page
        {"target=''_blank''>", "</a>", ""},            // entries that are titles only
        {"", "</li>", "8000001\r\n"},                 // no left marker: the first entry, once
    };
    for (const auto& c : cases) {
        sim::Fixture f;
        f.searches.push_back(search("女装", tokens));
        KeywordHarness h(std::move(f));
        MarketRules rules = built_in_market_rules();
        rules.search.list_entry_left = c.left;
        rules.search.list_entry_right = c.right;
        h.harvest().set_market_rules(&rules);
        h.set(kc::page_count(), "1");
        h.click();
        EXPECT_EQ(h.file().value_or("<none>"), c.expected) << c.left << " " << c.right;
    }
}

// An entry's first ID is found before its Chinese title as after it: entries
// cut so that the only ID follows the title (the same-style link's), and so
// that the title comes right after the item link, in either layout.
TEST(KeywordHarvest, AnEntrysFirstIdStandsBeforeOrAfterItsTitle) {
    const Strings tokens = {"8000001", "8000002:caps", "8000003:9999999", "-", "8000004"};
    const struct {
        bool grid;
        std::string left, right;  // as stored: '' for each double quote
        std::string expected;
    } cases[] = {
        {false, "target=''_blank''>", "</li>", "9999999\r\n"},
        {true, "target=''_blank''>", "</div>", "9999999\r\n"},
        {false, "<li class=''list-item''>", "</a>", "8000001\r\n8000002\r\n8000003\r\n8000004\r\n"},
        {false, "<h3", "</h3>", "8000001\r\n8000002\r\n8000003\r\n8000004\r\n"},
    };
    for (const auto& c : cases) {
        sim::Fixture f;
        f.searches.push_back(search("女装", tokens));
        f.searches.back().grid = c.grid;
        KeywordHarness h(std::move(f));
        MarketRules rules = built_in_market_rules();
        (c.grid ? rules.search.grid_entry_left : rules.search.list_entry_left) = c.left;
        (c.grid ? rules.search.grid_entry_right : rules.search.list_entry_right) = c.right;
        h.harvest().set_market_rules(&rules);
        h.set(kc::page_count(), "1");
        h.click();
        EXPECT_EQ(h.file().value_or("<none>"), c.expected) << c.grid << " " << c.left << " " << c.right;
    }
}

TEST(KeywordHarvest, TheListBlockWinsOverAGridBlockOnTheSamePage) {
    sim::Fixture f;
    f.searches.push_back(search("女装", ids(8100001, 3)));
    f.searches.back().both = true;
    f.searches.back().grid_ids = ids(8200001, 3);
    KeywordHarness h(std::move(f));
    h.set(kc::page_count(), "1");
    h.click();
    EXPECT_EQ(h.file().value_or(""), id_lines(ids(8100001, 3)));
}

// A page that cannot be read or holds no results yields nothing; the harvest
// goes on with the next one.
TEST(KeywordHarvest, AnUnreadablePageIsSkipped) {
    sim::Fixture f = hundred_results();
    sim::Fault broken;
    broken.kind = sim::FaultKind::ServerError;
    broken.match = "&s=40";
    f.path_faults.push_back(broken);
    KeywordHarness h(std::move(f));
    h.set(kc::page_count(), "4");
    h.click();
    Strings expected = ids(5000001, 40);
    for (const std::string& id : ids(5000081, 20)) expected.push_back(id);
    EXPECT_EQ(h.file().value_or(""), id_lines(expected));
    EXPECT_EQ(h.searches().size(), 4u);
    EXPECT_EQ(h.message_texts(), Strings{closing(60)});
}

TEST(KeywordHarvest, TheWordIsReadAgainForEveryPage) {
    sim::Fixture f = hundred_results();
    f.searches.push_back(search("T恤", ids(6000001, 80)));
    KeywordHarness h(std::move(f));
    h.set(kc::page_count(), "2");
    // Typed while the harvest waits before the second page.
    h.on_pause = [&] {
        if (h.pauses().size() == 2) h.set(kc::keyword(), "T恤");
    };
    h.click();
    Strings expected = ids(5000001, 40);
    for (const std::string& id : ids(6000041, 40)) expected.push_back(id);
    EXPECT_EQ(h.file().value_or(""), id_lines(expected));
}

// A word typed before any page's request is the one that request asks for,
// whether requests follow pages at once or after a pause, and whichever page
// the harvest had already made an address for.
TEST(KeywordHarvest, ANewWordIsAskedForFromTheNextRequestOn) {
    const struct {
        int interval_ms;
        size_t typed_in_pause;  // 1-based: the pause before that request
    } cases[] = {{0, 2}, {0, 3}, {10, 2}, {10, 3}};
    for (const auto& c : cases) {
        sim::Fixture f;
        f.searches.push_back(search("女装", ids(5000001, 120)));
        f.searches.push_back(search("T恤", ids(6000001, 120)));
        KeywordHarness h(std::move(f), c.interval_ms);
        h.set(kc::page_count(), "3");
        h.on_pause = [&] {
            if (h.pauses().size() == c.typed_in_pause) h.set(kc::keyword(), "T恤");
        };
        h.click();
        Strings expected;
        for (size_t page = 1; page <= 3; ++page) {
            const long long first = page < c.typed_in_pause ? 5000001 : 6000001;
            for (const std::string& id : ids(first + 40 * static_cast<long long>(page - 1), 40)) expected.push_back(id);
        }
        EXPECT_EQ(h.file().value_or(""), id_lines(expected)) << c.interval_ms << " " << c.typed_in_pause;
        const Strings searches = h.searches();
        ASSERT_EQ(searches.size(), 3u);
        for (size_t page = 1; page <= 3; ++page)
            EXPECT_NE(searches[page - 1].find(page < c.typed_in_pause ? "q=%C5%AE%D7%B0&" : "q=T%D0%F4&"),
                      std::string::npos)
                << c.interval_ms << " " << c.typed_in_pause << " page " << page;
    }
}

// A program without a window gives the harvest its settings: the path, the
// sort and the page count once at the start, the word afresh for every page.
// Its window only shows the progress and the state.
TEST(KeywordHarvest, ASettingsSourceServesTheHarvestAndItsWindowOnlyShowsProgress) {
    sim::Fixture f = hundred_results();
    f.searches.push_back(search("T恤", ids(6000001, 80)));
    KeywordHarness h(std::move(f));
    FormValues settings = initial_form_values(keyword_window_form());
    settings.set_text(kc::output_path(), h.path());
    settings.set_text(kc::page_count(), "2");
    settings.set_selected_index(kc::sort_order(), 1);
    test::TitleRecordingWindow window;
    int pauses = 0;
    KeywordHarvest harvest({.window = window,
                            .messages = h.messages(),
                            .web = h.web(),
                            .pause =
                                [&](int) {
                                    // Before the second page: a new word is taken, a new count is not.
                                    if (++pauses == 2) {
                                        settings.set_text(kc::keyword(), "T恤"_gbk);
                                        settings.set_text(kc::page_count(), "1");
                                        settings.set_selected_index(kc::sort_order(), 2);
                                    }
                                },
                            .settings = [&settings] { return settings; }});
    harvest.click_harvest();

    Strings expected = ids(5000001, 40);
    for (const std::string& id : ids(6000041, 40)) expected.push_back(id);
    EXPECT_EQ(h.file().value_or("<none>"), id_lines(expected));
    const Strings searches = h.searches();
    ASSERT_EQ(searches.size(), 2u);
    for (const std::string& address : searches) EXPECT_NE(address.find("&sort=sale-desc&"), std::string::npos);
    EXPECT_EQ(window.titles,
              (Strings{"正在采第 1 页  已采总数 0", "正在采第 2 页  已采总数 40", "采集完成！共 80 个宝贝"}));
    EXPECT_EQ(gbk_to_utf8(window.text(kc::harvest_button())), "采集");
    EXPECT_EQ(h.message_texts(), Strings{closing(80)});
    EXPECT_TRUE(h.window().titles.empty());
}

// The harvest keeps its own state; the caption only shows it. A caption
// written by something else neither ends the harvest nor lets a press start
// a second one inside it; a stop asked for while idle does nothing.
TEST(KeywordHarvest, TheStateIsTheHarvestsNotTheCaptions) {
    KeywordHarness h(hundred_results());
    h.set(kc::page_count(), "2");
    h.harvest().request_stop();
    EXPECT_EQ(h.harvest().state(), KeywordHarvestState::idle);
    EXPECT_EQ(h.text(kc::harvest_button()), "采集");

    bool pressed = false;
    std::vector<KeywordHarvestState> states;
    set_pending_events_hook([&] {
        if (h.window().titles.empty() || pressed) return false;
        states.push_back(h.harvest().state());
        h.set(kc::harvest_button(), "?");
        // After the first entry of the second page.
        if (h.window().titles.size() == 2) {
            pressed = true;
            h.set(kc::harvest_button(), "采集");
            h.click();
            states.push_back(h.harvest().state());
            EXPECT_EQ(h.text(kc::harvest_button()), "停止中");
        }
        return false;
    });
    h.click();
    set_pending_events_hook({});
    // Every entry of the first page, then the one in hand when the press came.
    EXPECT_EQ(h.harvest().last_summary().ids_written, 41);
    ASSERT_GE(states.size(), 42u);
    EXPECT_EQ(std::count(states.begin(), states.end(), KeywordHarvestState::running),
              static_cast<long>(states.size()) - 1);
    EXPECT_EQ(states.back(), KeywordHarvestState::stopping);
    EXPECT_EQ(h.harvest().state(), KeywordHarvestState::idle);
    EXPECT_EQ(h.text(kc::harvest_button()), "采集");
}

// A second click while the harvest runs only sets "停止中"; the entry in hand
// is finished, then the file is closed and the harvest ends as a whole one.
// The next page, already asked for, is dropped.
TEST(KeywordHarvest, ASecondClickStopsAfterTheEntryInHand) {
    KeywordHarness h(hundred_results());
    h.set(kc::page_count(), "3");
    int events = 0;
    std::string caption_after_click;
    set_pending_events_hook([&] {
        // Counted from the first page's title on: after its first two entries.
        if (!h.window().titles.empty() && ++events == 2) {
            h.click();
            caption_after_click = h.text(kc::harvest_button());
        }
        return false;
    });
    h.click();
    EXPECT_EQ(caption_after_click, "停止中");
    EXPECT_EQ(h.file().value_or(""), id_lines(ids(5000001, 2)));
    EXPECT_EQ(h.harvest().last_summary().pages_requested, 2);
    EXPECT_LE(h.searches().size(), 2u);
    EXPECT_EQ(h.window().titles.back(), "采集完成！共 2 个宝贝");
    EXPECT_EQ(h.text(kc::harvest_button()), "采集");
    EXPECT_EQ(h.message_texts(), Strings{closing(2)});
}

// A stop pressed while a page is on its way takes effect after that page's
// first entry, and no further page is asked for.
TEST(KeywordHarvest, AStopDuringARequestEndsAfterThatPagesFirstEntry) {
    sim::Fixture f = hundred_results();
    sim::Fault slow;
    slow.kind = sim::FaultKind::Delay;
    slow.match = "&s=40";
    slow.delay_ms = 300;
    f.path_faults.push_back(slow);
    KeywordHarness h(std::move(f));
    h.set(kc::page_count(), "3");
    // Events after the first page's title: one after each of its 40 entries,
    // then those of the wait for the slow second page.
    int events = 0;
    set_pending_events_hook([&] {
        if (!h.window().titles.empty() && ++events == 41) h.click();
        return false;
    });
    h.click();
    ASSERT_GE(events, 41);
    EXPECT_EQ(h.file().value_or(""), id_lines(ids(5000001, 41)));
    EXPECT_EQ(h.searches().size(), 2u);
    EXPECT_EQ(h.harvest().last_summary().pages_requested, 2);
    EXPECT_EQ(h.message_texts(), Strings{closing(41)});
}

TEST(KeywordHarvest, ASecondHarvestToTheSamePathEmptiesTheFileFirst) {
    KeywordHarness h(hundred_results());
    h.set(kc::page_count(), "3");
    h.click();
    ASSERT_EQ(h.harvest().last_summary().ids_written, 100);
    h.set(kc::page_count(), "1");
    h.click();
    EXPECT_EQ(h.file().value_or(""), id_lines(ids(5000001, 40)));
    EXPECT_EQ(h.message_texts(), (Strings{closing(100), closing(40)}));
}

// A file that cannot be created is said so, naming it, and nothing is asked
// of the marketplace.
TEST(KeywordHarvest, AnOutputFileThatCannotBeCreatedStopsBeforeAnyRequest) {
    KeywordHarness h(hundred_results());
    const std::string missing = KeywordHarness::gbk(h.dir() / "没有的文件夹" / "商品ID.txt");
    for (const std::string& path : {missing, KeywordHarness::gbk(h.dir()), std::string()}) {
        h.messages().clear();
        h.window().set_text(kc::output_path(), path);
        h.click();
        EXPECT_TRUE(h.searches().empty());
        ASSERT_EQ(h.messages().messages().size(), 1u);
        const RecordedMessage& shown = h.messages().messages()[0];
        EXPECT_TRUE(shown.text.starts_with("无法创建保存文件："_gbk + path + "\r\n")) << gbk_to_utf8(shown.text);
        EXPECT_EQ(shown.icon, MessageIcon::warning);
        EXPECT_EQ(h.text(kc::harvest_button()), "采集");
        EXPECT_FALSE(h.harvest().last_summary().file_created);
        EXPECT_TRUE(h.window().titles.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(h.dir() / "没有的文件夹"));
}

// The marketplace's check instead of results ends the harvest at once; the
// closing message says after which page. (Every result page of the simulator
// carries a login link in its header, as the marketplace's do: that alone is
// no check.)
// With a window to pass the check in, the harvest waits for the user and
// goes on from the refused page; the button says so while it waits.
TEST(KeywordHarvest, APassedCheckLetsTheHarvestGoOnFromTheRefusedPage) {
    sim::Fixture f;
    f.searches.push_back(search("女装", ids(5000001, 200)));
    sim::Fault check;
    check.kind = sim::FaultKind::Verify;
    check.match = "s.taobao.com/search";
    check.after = 2;
    f.path_faults.push_back(check);
    KeywordHarness h(std::move(f));

    struct PassingPrompt : VerificationPrompt {
        KeywordHarness& h;
        std::string caption;
        int dismissed = 0;
        int asks = 0;
        explicit PassingPrompt(KeywordHarness& harness) : h(harness) {}
        Choice ask(std::string_view, const std::function<bool()>&) override {
            caption = h.text(kc::harvest_button());
            WebAccess web;  // the pane's side of the shared store, here by hand
            web.set_default_proxy(h.sim().proxy());
            web.fetch_page({.address = "http://sec.taobao.com/query.htm", .method = "POST", .post_data = "pass=1"});
            h.web().add_cookies(web.cookies());
            return ++asks > 3 ? Choice::skip : Choice::retry;
        }
        void dismiss() override { ++dismissed; }
    } prompt(h);
    h.harvest().set_verification_prompt(&prompt);
    h.set(kc::page_count(), "5");
    h.click();

    EXPECT_EQ(prompt.caption, "等待验证..");
    EXPECT_EQ(prompt.dismissed, 1);
    EXPECT_EQ(h.searches().size(), 6u);  // page 3 twice
    EXPECT_EQ(h.searches()[2], h.searches()[3]);
    EXPECT_EQ(h.file().value_or(""), id_lines(ids(5000001, 200)));
    EXPECT_EQ(h.message_texts(), Strings{closing(200)});
    EXPECT_EQ(h.text(kc::harvest_button()), "采集");
}

TEST(KeywordHarvest, AVerificationAnswerEndsTheHarvestAndIsExplained) {
    const struct {
        int answered;  // searches answered before the check
        std::string line;
    } cases[] = {
        {2, "淘宝在第 2 页之后要求安全验证，采集已提前结束。请先在主界面点“登录淘宝”登录（并通过验证），或加大请求间隔、"
            "更换代理后再试。"},
        {0, "淘宝在第 1 页就要求安全验证，采集已提前结束。请先在主界面点“登录淘宝”登录（并通过验证），或加大请求间隔、"
            "更换代理后再试。"},
    };
    for (const auto& c : cases) {
        sim::Fixture f;
        f.searches.push_back(search("女装", ids(5000001, 200)));
        sim::Fault check;
        check.kind = sim::FaultKind::AntiRobot;
        check.match = "s.taobao.com/search";
        check.after = c.answered;
        f.path_faults.push_back(check);
        KeywordHarness h(std::move(f));
        h.set(kc::page_count(), "5");
        h.click();
        EXPECT_EQ(h.searches().size(), static_cast<size_t>(c.answered + 1));
        EXPECT_EQ(h.file().value_or(""), id_lines(ids(5000001, 40 * c.answered)));
        // What was read before the check is kept; nothing read leaves the file as it was.
        const std::string end = c.answered > 0 ? kClosing
                                               : "\r\n没有读到宝贝ID，原来的商品ID文件保持不变：" + gbk_to_utf8(h.path());
        EXPECT_EQ(h.message_texts(), Strings{"采集没有全部完成：总共读到 " + std::to_string(40 * c.answered) + " 条宝贝。\r\n" +
                                             c.line + end});
        EXPECT_EQ(h.harvest().last_summary().verification_page, c.answered + 1);
        EXPECT_FALSE(h.harvest().last_summary().complete());
        EXPECT_EQ(h.text(kc::harvest_button()), "采集");
    }
}

// Pages that cannot be read are counted and named with the reason; the file
// is written whole at the end with what was read, and a harvest that read
// nothing leaves the earlier file as it was.
TEST(KeywordHarvest, PagesThatCannotBeReadAreNamedAndNothingReadKeepsTheEarlierFile) {
    {
        // No proxy listens there: no page at all.
        KeywordHarness h(hundred_results());
        h.web().set_default_proxy("127.0.0.1:1");
        ASSERT_TRUE(replace_file(to_fs_path(h.path()), "4000001\r\n").ok);
        h.set(kc::page_count(), "2");
        h.click();
        EXPECT_EQ(h.file().value_or("<none>"), "4000001\r\n");
        EXPECT_EQ(h.message_texts(),
                  Strings{"采集没有全部完成：总共读到 0 条宝贝。\r\n有 2 页未能读取：第 1 页（无法连接代理服务器或网站）；第 2 "
                          "页（无法连接代理服务器或网站）。\r\n没有读到宝贝ID，原来的商品ID文件保持不变：" +
                          gbk_to_utf8(h.path())});
        EXPECT_EQ(h.messages().messages().at(0).icon, MessageIcon::warning);
        EXPECT_FALSE(h.harvest().last_summary().complete());
    }
    {
        // A page far larger than any result page.
        sim::Fixture f = hundred_results();
        sim::Fault huge;
        huge.kind = sim::FaultKind::Huge;
        huge.match = "&s=40";
        huge.size = size_t(70) << 20;
        f.path_faults.push_back(huge);
        KeywordHarness h(std::move(f));
        h.set(kc::page_count(), "3");
        h.click();
        std::vector<std::string> expected = ids(5000001, 40);
        for (const std::string& id : ids(5000081, 20)) expected.push_back(id);
        EXPECT_EQ(h.file().value_or(""), id_lines(expected));
        EXPECT_EQ(h.message_texts(), Strings{"采集没有全部完成：总共读到 60 条宝贝。\r\n有 1 页未能读取：第 2 页（网页超过 64 "
                                             "MB，没有读取）。" + kClosing});
    }
}

// A stop while a page stalls gives it up within half a second instead of
// the request's whole time limit, and it is no lost page.
TEST(KeywordHarvest, AStopWhileAPageStallsGivesItUpAtOnce) {
    sim::Fixture f = hundred_results();
    sim::Fault hang;
    hang.kind = sim::FaultKind::Hang;
    hang.match = "&s=40";
    f.path_faults.push_back(hang);
    // With a request interval no page is asked for ahead: the stop comes while page 2 is awaited.
    KeywordHarness h(std::move(f), 1);
    h.set(kc::page_count(), "3");
    std::optional<std::chrono::steady_clock::time_point> stopped_at;
    set_pending_events_hook([&] {
        if (!stopped_at && h.searches().size() == 2) {
            stopped_at = std::chrono::steady_clock::now();
            h.click();
        }
        return false;
    });
    h.click();
    ASSERT_TRUE(stopped_at);
    // Well under the request's 30 s; a stop that restarted the wait would take them all.
    EXPECT_LT(std::chrono::steady_clock::now() - *stopped_at, std::chrono::seconds(5));
    EXPECT_EQ(h.file().value_or(""), id_lines(ids(5000001, 40)));
    EXPECT_EQ(h.message_texts(), Strings{closing(40)});
    EXPECT_TRUE(h.harvest().last_summary().lost.empty());
}

// A full disk: the file is named with the system's reason, and the harvest
// does not say OK.
TEST(KeywordHarvest, AnIdFileThatCannotBeWrittenIsNamedWithTheReason) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    KeywordHarness h(hundred_results());
    h.window().set_text(kc::output_path(), "/dev/full");
    h.set(kc::page_count(), "1");
    h.click();
    const Strings texts = h.message_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("采集没有全部完成：总共读到 40 条宝贝。\r\n商品ID文件未能写入：/dev/full（")) << texts[0];
    EXPECT_FALSE(h.harvest().last_summary().file_error.empty());
    EXPECT_FALSE(h.harvest().last_summary().complete());
}

// The request interval is waited before every page; a stop pressed during
// the wait asks for no further page.
TEST(KeywordHarvest, TheRequestIntervalComesBeforeEveryPage) {
    KeywordHarness h(hundred_results(), 250);
    h.set(kc::page_count(), "3");
    h.click();
    ASSERT_EQ(h.pauses().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(h.pauses()[i].ms, 250);
        EXPECT_EQ(h.pauses()[i].requests_before, i);
    }

    h.sim().clear_log();
    h.on_pause = [&] {
        if (h.pauses().size() == 5) h.click();  // during the wait for the second page
    };
    h.click();
    EXPECT_EQ(h.searches().size(), 1u);
    EXPECT_EQ(h.file().value_or(""), id_lines(ids(5000001, 40)));
}

}  // namespace
}  // namespace qm
