#include "harvest/shop_harvest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "files/file_system.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "fake_pane.h"
#include "harvest/page_capture.h"
#include "settings/shop_window_settings.h"
#include "support/recording_message_boxes.h"
#include "window/control_store.h"
#include "support/test_temp_path.h"

namespace qm {
namespace {

using test::element;
using test::FakePage;
using Strings = std::vector<std::string>;

constexpr const char* kTemplate = "http://shop1.taobao.com/search.htm?pageNum=*";

std::string list_markup(const Strings& ids) {
    std::string markup = "<ul class=\"shop-list\">";
    for (const std::string& id : ids)
        markup += "<li><a href=\"http://item.taobao.com/item.htm?id=" + id + "&amp;ns=1\">x</a></li>";
    return markup + "</ul>";
}

std::string page_address(int page) {
    return "http://shop1.taobao.com/search.htm?pageNum=" + (page == 0 ? std::string("*") : std::to_string(page));
}

// The IDs of one listing page: "1<page>01", "1<page>02", ... (item IDs have five digits or more)
Strings page_ids(int page, int per_page) {
    Strings ids;
    for (int i = 1; i <= per_page; ++i) ids.push_back(std::to_string(100000 + page * 100 + i));
    return ids;
}

// The shop window's controls, with every title it was given.
class ShopWindowStore : public ControlStore {
public:
    Strings titles;  // UTF-8
    void set_text(std::string_view control, std::string_view value) override {
        if (control == shop_controls::window()) titles.push_back(gbk_to_utf8(value));
        ControlStore::set_text(control, value);
    }
};

class ShopHarvestTest : public ::testing::Test {
protected:
    test::VirtualClock clock;
    test::FakePane pane{clock};
    RecordingMessageBoxes messages;
    ShopWindowStore window;
    PageCapture capture{pane, messages, clock.timing()};
    ShopHarvest harvest{{window, messages, capture}};
    std::function<void()> on_events;
    std::filesystem::path dir;

    void SetUp() override {
        apply_initial_values(shop_window_form(), window);
        window.titles.clear();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = test::test_temp_path(std::string("qm_shop_") + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        window.set_text(shop_controls::output_path(), output_path());
        window.set_text(shop_controls::shop_address(), "http://SHOP1.taobao.com:8080/index.htm");
        set_pending_events_hook([this] {
            pane.advance();
            if (on_events) on_events();
            return false;
        });
    }
    void TearDown() override {
        set_pending_events_hook({});
        std::filesystem::remove_all(dir);
    }

    std::string output_path() const { return utf8_to_gbk((dir / "店铺商品ID.txt").string()); }
    std::optional<std::string> output() const { return read_bytes(to_fs_path(output_path())); }
    std::string caption() { return gbk_to_utf8(window.text(shop_controls::start_button())); }
    Strings message_texts() const {
        Strings texts;
        for (const auto& m : messages.messages()) texts.push_back(gbk_to_utf8(m.text));
        return texts;
    }

    // A shop of `pages` listing pages of `per_page` items; the page-count
    // request ("*") shows the first page.
    void add_shop(int pages, int per_page) {
        for (int page = 0; page <= pages; ++page) {
            FakePage& p = pane.pages[page_address(page)];
            p.finishes_after_ms = 200;
            p.elements = {
                element("div", {{"className", "search-result"}, {"innerText", "共搜索到 37 个符合条件的商品"}}),
                element("span", {{"className", "page-info"},
                                 {"innerText", std::to_string(std::max(page, 1)) + "/" + std::to_string(pages)}}),
                element("ul", {{"className", "shop-list"},
                               {"outerHTML", list_markup(page_ids(std::max(page, 1), per_page))}}),
            };
        }
    }
    static std::string ids_text(std::initializer_list<int> pages, int per_page) {
        std::string text;
        for (int page : pages)
            for (const std::string& id : page_ids(page, per_page)) text += id + "\r\n";
        return text;
    }
    static std::string closing_message(int count) {
        return "OK！总采集了 " + std::to_string(count) +
               " 条宝贝！\r\n\r\n您可以在【主界面-第一步-商品ID文件】选择当前采集数据保存到的文件！";
    }
};

TEST_F(ShopHarvestTest, ShopAddressBecomesTheListTemplateOfItsHost) {
    const struct {
        const char* typed;
        const char* address;  // empty: refused
    } cases[] = {
        {"http://SHOP1.Taobao.com:8080/path/index.htm", kTemplate},
        {"https://huayang.tmall.com/", "http://huayang.tmall.com/search.htm?pageNum=*"},
        {"HTTP://huayang.TMALL.com", "http://huayang.tmall.com/search.htm?pageNum=*"},
        {"shop1.taobao.com/", kTemplate},
        {"http://www.example.com/", ""},
        {"http://taobao.com/", ""},
        {"http://shop1.taobao.com.example.cn/", ""},
        {"http://example.com/?from=.taobao.com", ""},
    };
    for (const auto& c : cases) {
        messages.clear();
        window.set_text(shop_controls::shop_address(), c.typed);
        const bool accepted = harvest.prepare_shop_address();
        EXPECT_EQ(accepted, *c.address != '\0') << c.typed;
        if (accepted) {
            EXPECT_EQ(harvest.list_template(), c.address);
            EXPECT_TRUE(messages.messages().empty());
        } else {
            EXPECT_EQ(message_texts(), Strings{"输入店铺地址错误！您的店铺地址要么挂名在tmall.com下要么就是taobao.com"});
        }
    }
    EXPECT_TRUE(pane.navigations.empty());
}

TEST_F(ShopHarvestTest, CountQueryLoadsTheFirstPageAndShowsTheCount) {
    add_shop(2, 3);
    harvest.click_count();
    EXPECT_EQ(pane.navigations, Strings{page_address(1)});
    EXPECT_EQ(message_texts(), Strings{"该店有 37 个宝贝！"});
    EXPECT_EQ(window.titles, (Strings{"正在查询..", "查询完成！"}));
    EXPECT_FALSE(harvest.busy());

    // Under neither domain: the address message, and the query still ends.
    messages.clear();
    window.titles.clear();
    window.set_text(shop_controls::shop_address(), "http://www.example.com/");
    harvest.click_count();
    EXPECT_EQ(message_texts().size(), 1u);
    EXPECT_EQ(window.titles, (Strings{"正在查询..", "查询完成！"}));
    EXPECT_EQ(pane.navigations.size(), 1u);

    // No result element: the time-out, then the count message without a number.
    messages.clear();
    window.set_text(shop_controls::shop_address(), "http://shop2.taobao.com/");
    harvest.click_count();
    EXPECT_EQ(message_texts(), (Strings{"查询超时！", "该店有  个宝贝！"}));
}

TEST_F(ShopHarvestTest, HarvestReadsEveryListingPageTheIndicatorCounts) {
    add_shop(12, 3);
    window.set_text(shop_controls::start_button(), "开始采集"_gbk);
    Strings captions;
    on_events = [&] {
        if (captions.empty() || captions.back() != caption()) captions.push_back(caption());
    };
    harvest.click_start();

    Strings expected_sends{page_address(0)};
    for (int page = 1; page <= 12; ++page) expected_sends.push_back(page_address(page));
    EXPECT_EQ(pane.navigations, expected_sends);
    EXPECT_EQ(captions, (Strings{"开始采集", "停止"}));
    EXPECT_EQ(output(), ids_text({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3));
    Strings titles;
    for (int page = 1; page <= 12; ++page) titles.push_back("已采集 " + std::to_string(page * 3));
    titles.push_back("按店铺采集宝贝");
    EXPECT_EQ(window.titles, titles);
    EXPECT_EQ(message_texts(), Strings{closing_message(36)});
    EXPECT_EQ(caption(), "开始采集");
    EXPECT_EQ(harvest.list_template(), kTemplate);
    EXPECT_EQ(harvest.last_end(), HarvestEnd::harvested);
    EXPECT_EQ(harvest.last_count(), 36);
}

// A program without a window gives the harvest its settings, taken when a
// button is pressed: a change during the harvest does not reach it. Its
// window only shows the progress and the state.
TEST_F(ShopHarvestTest, ASettingsSourceServesTheButtonsAndTheWindowOnlyShowsProgress) {
    add_shop(2, 3);
    FormValues settings = initial_form_values(shop_window_form());
    settings.set_text(shop_controls::shop_address(), "http://SHOP1.taobao.com:8080/index.htm");
    settings.set_text(shop_controls::output_path(), output_path());
    ShopWindowStore own_window;
    ShopHarvest own({.window = own_window,
                     .messages = messages,
                     .capture = capture,
                     .settings = [&settings] { return settings; }});
    on_events = [&] {
        settings.set_text(shop_controls::shop_address(), "http://www.example.com/");
        settings.set_text(shop_controls::output_path(), utf8_to_gbk((dir / "other.txt").string()));
    };
    own.click_start();
    EXPECT_EQ(pane.navigations, (Strings{page_address(0), page_address(1), page_address(2)}));
    EXPECT_EQ(output(), ids_text({1, 2}, 3));
    EXPECT_FALSE(std::filesystem::exists(dir / "other.txt"));
    EXPECT_EQ(own_window.titles, (Strings{"已采集 3", "已采集 6", "按店铺采集宝贝"}));
    EXPECT_EQ(gbk_to_utf8(own_window.text(shop_controls::start_button())), "开始采集");
    EXPECT_EQ(message_texts(), Strings{closing_message(6)});
    EXPECT_TRUE(window.titles.empty());

    // The count query takes the address as it is at its press.
    on_events = nullptr;
    messages.clear();
    own.click_count();
    EXPECT_EQ(message_texts(), Strings{"输入店铺地址错误！您的店铺地址要么挂名在tmall.com下要么就是taobao.com"});
    settings.set_text(shop_controls::shop_address(), "http://shop1.taobao.com/");
    messages.clear();
    own.click_count();
    EXPECT_EQ(message_texts(), Strings{"该店有 37 个宝贝！"});
    EXPECT_EQ(pane.navigations.back(), page_address(1));
}

TEST_F(ShopHarvestTest, NoPageIndicatorLeavesTheFileAlone) {
    add_shop(3, 2);
    pane.pages[page_address(0)].elements.erase(pane.pages[page_address(0)].elements.begin() + 1);
    ASSERT_TRUE(replace_file(to_fs_path(output_path()), "kept\r\n").ok);
    harvest.click_start();
    EXPECT_EQ(message_texts(), (Strings{"查询超时！", "查询超时：页数为 0 ！"}));
    EXPECT_EQ(output(), "kept\r\n");
    EXPECT_EQ(caption(), "开始采集");
    EXPECT_EQ(pane.navigations.size(), 1u);
    EXPECT_EQ(harvest.last_end(), HarvestEnd::no_pages);
}

// Pages that cannot be read give no IDs and no box on the way; the closing
// message names each with its reason, and the file holds the rest.
TEST_F(ShopHarvestTest, LostPagesAreNamedWithTheirReasonsAtTheEnd) {
    add_shop(4, 2);
    ASSERT_TRUE(replace_file(to_fs_path(output_path()), "kept\r\n").ok);
    pane.pages[page_address(2)].fails_with = "net::ERR_PROXY_CONNECTION_FAILED";
    pane.pages[page_address(3)].elements.pop_back();
    harvest.click_start();
    EXPECT_EQ(output(), ids_text({1, 4}, 2));
    EXPECT_EQ(message_texts(),
              Strings{"采集没有全部完成：总共读到 4 条宝贝。\r\n有 2 页未能读取：第 2 页（网页无法打开（net::ERR_PROXY_"
                      "CONNECTION_FAILED））；第 3 页（网页中没有找到要读取的内容）。\r\n\r\n您可以在【主界面-第一步-商品ID文件】"
                      "选择当前采集数据保存到的文件！"});
    EXPECT_EQ(messages.messages()[0].icon, MessageIcon::warning);
    EXPECT_EQ(harvest.last_report().lost.size(), 2u);
    EXPECT_FALSE(harvest.last_report().complete());
    // Each lost page shows in the progress as it happens.
    EXPECT_NE(std::find(window.titles.begin(), window.titles.end(),
                        "第 2 页未能读取：网页无法打开（net::ERR_PROXY_CONNECTION_FAILED）"),
              window.titles.end());
    // A page that fails to load costs one poll, not the whole wait.
    EXPECT_LE(clock.slept_ms, 1000 + 2 * 1000 + 500 + 500 + 101 * 500);
}

TEST_F(ShopHarvestTest, AHarvestThatReadNothingLeavesTheEarlierFileAsItWas) {
    add_shop(2, 2);
    ASSERT_TRUE(replace_file(to_fs_path(output_path()), "kept\r\n").ok);
    for (int page = 1; page <= 2; ++page) pane.pages[page_address(page)].fails_with = "net::ERR_CONNECTION_RESET";
    harvest.click_start();
    EXPECT_EQ(output(), "kept\r\n");
    const Strings texts = message_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("采集没有全部完成：总共读到 0 条宝贝。\r\n有 2 页未能读取：")) << texts[0];
    EXPECT_NE(texts[0].find("没有读到宝贝ID，原来的商品ID文件保持不变：" + gbk_to_utf8(output_path())), std::string::npos);
    EXPECT_FALSE(harvest.last_report().file_written);
}

// The marketplace's shop listings end at page 100: a page indicator that
// claims more is not followed into an endless harvest.
TEST_F(ShopHarvestTest, APageCountBeyondWhatTheMarketplaceServesIsCut) {
    add_shop(101, 1);
    for (int page = 0; page <= 101; ++page)
        pane.pages[page_address(page)].elements[1].properties["innerText"] = "1/999999";
    harvest.click_start();
    EXPECT_EQ(pane.navigations.size(), 1u + 100u);
    EXPECT_EQ(pane.navigations.back(), page_address(100));
    const Strings texts = message_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("OK！总采集了 100 条宝贝！\r\n店铺的页码显示有 999999 页，但淘宝的店铺列表最多只有 100 "
                                     "页，只采集了前 100 页。\r\n\r\n"))
        << texts[0];
    EXPECT_TRUE(harvest.last_report().complete());
}

// The check ends the harvest at that page; the message points to signing in.
TEST_F(ShopHarvestTest, TheMarketplacesCheckEndsTheHarvestAtThatPage) {
    add_shop(3, 2);
    FakePage& check = pane.pages[page_address(2)];
    check.elements.pop_back();
    check.summary = "http://shop1.taobao.com/search.htm?pageNum=2\n淘宝网\n"_gbk + "亲，小二正忙，滑动一下马上回来"_gbk;
    harvest.click_start();
    EXPECT_EQ(output(), ids_text({1}, 2));
    EXPECT_EQ(pane.navigations.back(), page_address(2));
    EXPECT_EQ(message_texts(),
              Strings{"采集没有全部完成：总共读到 2 条宝贝。\r\n淘宝在第 2 页要求安全验证，采集在这一页结束。请先在主界面点"
                      "“登录淘宝”登录（并通过验证），再重新采集。\r\n\r\n您可以在【主界面-第一步-商品ID文件】选择当前采集数据"
                      "保存到的文件！"});
    EXPECT_EQ(harvest.last_report().check_page, 2);

    // Met while the page count is read: nothing is harvested, the file stays.
    messages.clear();
    ASSERT_TRUE(replace_file(to_fs_path(output_path()), "kept\r\n").ok);
    FakePage& first = pane.pages[page_address(0)];
    first.elements.erase(first.elements.begin() + 1);
    first.summary = check.summary;
    harvest.click_start();
    EXPECT_EQ(harvest.last_end(), HarvestEnd::check);
    EXPECT_EQ(output(), "kept\r\n");
    EXPECT_EQ(message_texts(), Strings{"淘宝在读取页数时要求安全验证，采集没有开始。请先在主界面点“登录淘宝”登录（并通过验证），再重新采集。"});
}

// No listing page holds more than 10,000 items: a longer list is read up to
// that bound and the message says so.
TEST_F(ShopHarvestTest, AListLongerThanAListingPageCanBeIsReadUpToTheBound) {
    add_shop(1, 1);
    Strings many;
    for (int i = 0; i < kMaxListEntries + 5; ++i) many.push_back(std::to_string(1000000 + i));
    for (int page : {0, 1}) pane.pages[page_address(page)].elements[2].properties["outerHTML"] = list_markup(many);
    harvest.click_start();
    EXPECT_EQ(harvest.last_count(), kMaxListEntries);
    EXPECT_EQ(output()->size(), static_cast<size_t>(kMaxListEntries) * 9);
    EXPECT_EQ(harvest.last_report().cut_pages, std::vector<int>{1});
    const Strings texts = message_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("第 1 页的宝贝列表超过 10000 个，只读取了前 10000 个。"), std::string::npos) << texts[0];
}

// A file that cannot be written at the end (a full disk) is named with the
// system's reason; the harvest does not say OK.
TEST_F(ShopHarvestTest, AnIdFileThatCannotBeWrittenIsNamedWithTheReason) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    add_shop(2, 2);
    window.set_text(shop_controls::output_path(), "/dev/full");
    harvest.click_start();
    const Strings texts = message_texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("采集没有全部完成：总共读到 4 条宝贝。\r\n商品ID文件未能写入：/dev/full（")) << texts[0];
    EXPECT_NE(texts[0].find("），原来的文件保持不变。"), std::string::npos) << texts[0];
    EXPECT_FALSE(harvest.last_report().file_error.empty());
    EXPECT_FALSE(harvest.last_report().complete());
}

// What the pane answered on its own (a page's dialogs) shows where the progress does.
TEST_F(ShopHarvestTest, ThePanesNoticesShowAsProgress) {
    add_shop(1, 2);
    pane.pages[page_address(1)].notices = {"网页弹出的提示框已自动关闭：欢迎光临"_gbk};
    harvest.click_start();
    EXPECT_EQ(window.titles, (Strings{"网页弹出的提示框已自动关闭：欢迎光临", "已采集 2", "按店铺采集宝贝"}));
    EXPECT_EQ(message_texts(), Strings{closing_message(2)});
}

TEST_F(ShopHarvestTest, StopWhileAPageLoadsTakesEffectOnceThatPageIsWritten) {
    add_shop(5, 2);
    Strings captions_while_page_2_loads;
    on_events = [&] {
        if (pane.navigations.back() != page_address(2)) return;
        if (captions_while_page_2_loads.empty()) harvest.click_start();
        captions_while_page_2_loads.push_back(caption());
    };
    harvest.click_start();
    EXPECT_EQ(pane.navigations.size(), 3u);
    EXPECT_EQ(output(), ids_text({1, 2}, 2));
    for (const std::string& c : captions_while_page_2_loads) EXPECT_EQ(c, "正在停止..");
    EXPECT_EQ(message_texts(), Strings{closing_message(4)});
    EXPECT_EQ(caption(), "开始采集");
    EXPECT_EQ(window.titles.back(), "按店铺采集宝贝");
    EXPECT_EQ(harvest.last_end(), HarvestEnd::harvested);
}

// A stop gives a stalled page half a second, not the whole wait.
TEST_F(ShopHarvestTest, StopWhileAPageStallsGivesItUpWithinHalfASecond) {
    add_shop(3, 2);
    pane.pages[page_address(2)].never_finishes = true;
    long long stopped_at = -1;
    on_events = [&] {
        if (stopped_at < 0 && pane.navigations.back() == page_address(2)) {
            stopped_at = clock.now_ms;
            harvest.click_start();
        }
    };
    harvest.click_start();
    EXPECT_LE(clock.now_ms - stopped_at, 510);
    EXPECT_EQ(output(), ids_text({1}, 2));
    EXPECT_EQ(message_texts(), Strings{closing_message(2)});
    EXPECT_TRUE(harvest.last_report().lost.empty());
    EXPECT_EQ(pane.navigations.size(), 3u);
}

TEST_F(ShopHarvestTest, OutputFileThatCannotBeCreatedIsNamedAndNoPageIsLoaded) {
    add_shop(2, 2);
    for (const std::string& path : {utf8_to_gbk((dir / "没有的文件夹" / "ids.txt").string()),
                                    utf8_to_gbk(dir.string())}) {
        messages.clear();
        window.set_text(shop_controls::output_path(), path);
        harvest.click_start();
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_NE(messages.messages()[0].text.find(path), std::string::npos);
        EXPECT_TRUE(pane.navigations.empty());
        EXPECT_EQ(harvest.last_end(), HarvestEnd::file_unusable);
        EXPECT_EQ(caption(), "开始采集");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "没有的文件夹"));
}

TEST_F(ShopHarvestTest, CountQueryWhileOneIsUnderWayDoesNothing) {
    add_shop(3, 2);
    int presses = 0;
    on_events = [&] {
        if (presses++ == 0) {
            harvest.click_count();
            harvest.click_start();
        }
    };
    harvest.click_count();
    EXPECT_EQ(pane.navigations, Strings{page_address(1)});
    EXPECT_EQ(message_texts(), Strings{"该店有 37 个宝贝！"});
    EXPECT_EQ(window.titles, (Strings{"正在查询..", "查询完成！"}));
    EXPECT_FALSE(output());

    // Nor during a harvest's listing pages.
    messages.clear();
    presses = 0;
    on_events = [&] {
        if (pane.navigations.back() == page_address(2) && presses++ == 0) harvest.click_count();
    };
    harvest.click_start();
    EXPECT_EQ(message_texts(), Strings{closing_message(6)});
    EXPECT_EQ(pane.navigations.size(), 1u + 4u);
}

TEST_F(ShopHarvestTest, StartPressedWhileThePageCountIsReadEndsThatHarvestBeforeItsFile) {
    add_shop(3, 2);
    pane.pages[page_address(0)].never_finishes = true;
    ASSERT_TRUE(replace_file(to_fs_path(output_path()), "kept\r\n").ok);
    std::string caption_after_press;
    on_events = [&] {
        if (clock.now_ms == 1000) {
            EXPECT_EQ(caption(), "开始采集");  // the page-count step looks idle
            harvest.click_start();
            caption_after_press = caption();
        }
    };
    harvest.click_start();
    EXPECT_EQ(caption_after_press, "正在停止..");
    EXPECT_EQ(caption(), "开始采集");
    EXPECT_EQ(output(), "kept\r\n");
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(pane.navigations.size(), 1u);
    EXPECT_LE(clock.slept_ms, 1010);
    EXPECT_EQ(harvest.last_end(), HarvestEnd::cancelled);

    // The next press harvests as usual.
    on_events = {};
    pane.pages[page_address(0)].never_finishes = false;
    harvest.click_start();
    EXPECT_EQ(output(), ids_text({1, 2, 3}, 2));
}

// The harvest keeps its own state; the caption only shows it. A caption
// written by something else neither ends the harvest nor turns a press into
// a second harvest inside it; a stop asked for while idle, or during a count
// query, does nothing.
TEST_F(ShopHarvestTest, TheStateIsTheHarvestsNotTheCaptions) {
    add_shop(3, 2);
    harvest.request_stop();
    EXPECT_EQ(harvest.state(), ShopHarvestState::idle);
    EXPECT_EQ(caption(), "开始采集");

    std::vector<ShopHarvestState> states;
    on_events = [&] {
        if (states.empty() || states.back() != harvest.state()) states.push_back(harvest.state());
        if (harvest.state() != ShopHarvestState::harvesting) return;
        if (pane.navigations.back() == page_address(1)) window.set_text(shop_controls::start_button(), "?");
        if (pane.navigations.back() == page_address(2)) {
            window.set_text(shop_controls::start_button(), "开始采集"_gbk);
            harvest.click_start();
            EXPECT_EQ(caption(), "正在停止..");
        }
    };
    harvest.click_start();
    EXPECT_EQ(states, (std::vector<ShopHarvestState>{ShopHarvestState::reading_page_count,
                                                     ShopHarvestState::harvesting, ShopHarvestState::stopping}));
    EXPECT_EQ(output(), ids_text({1, 2}, 2));
    EXPECT_EQ(pane.navigations.size(), 3u);
    EXPECT_EQ(harvest.state(), ShopHarvestState::idle);
    EXPECT_EQ(caption(), "开始采集");

    // During a count query neither the start button nor a stop request does anything.
    states.clear();
    on_events = [&] {
        if (harvest.state() != ShopHarvestState::counting || !states.empty()) return;
        states.push_back(harvest.state());
        harvest.request_stop();
        harvest.click_start();
        states.push_back(harvest.state());
    };
    messages.clear();
    harvest.click_count();
    EXPECT_EQ(states, (std::vector<ShopHarvestState>{ShopHarvestState::counting, ShopHarvestState::counting}));
    EXPECT_EQ(message_texts(), Strings{"该店有 37 个宝贝！"});
    EXPECT_EQ(caption(), "开始采集");
}

TEST_F(ShopHarvestTest, StopForAClosingWindowEndsEachKindOfWork) {
    add_shop(4, 2);
    // A harvest ends after the page in hand.
    on_events = [&] {
        if (pane.navigations.back() == page_address(2)) harvest.stop();
    };
    harvest.click_start();
    EXPECT_EQ(output(), ids_text({1, 2}, 2));
    // A count query ends quietly.
    messages.clear();
    pane.pages[page_address(1)].never_finishes = true;
    const long long before = clock.now_ms;
    on_events = [&] {
        if (clock.now_ms - before == 2000) harvest.stop();  // well before its time-out
    };
    harvest.click_count();
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(clock.now_ms - before, 2000);
    EXPECT_FALSE(harvest.busy());
}

// The pace is the user's: "请求间隔" comes before every listing page (not
// before the page-count step), and a stop during it loads no further page.
TEST_F(ShopHarvestTest, TheRequestIntervalComesBeforeEveryListingPage) {
    add_shop(3, 2);
    std::vector<std::pair<int, size_t>> pauses;  // length, pages sent before it
    ShopHarvest paced({window, messages, capture, 250, [&](int ms) { pauses.push_back({ms, pane.navigations.size()}); }});
    paced.click_start();
    EXPECT_EQ(pauses, (std::vector<std::pair<int, size_t>>{{250, 1}, {250, 2}, {250, 3}}));
    EXPECT_EQ(output(), ids_text({1, 2, 3}, 2));

    pauses.clear();
    pane.navigations.clear();
    ShopHarvest stopped({window, messages, capture, 250, [&](int ms) {
                             pauses.push_back({ms, pane.navigations.size()});
                             if (pauses.size() == 2) stopped.click_start();  // the stop press
                         }});
    stopped.click_start();
    EXPECT_EQ(pane.navigations.size(), 2u);  // the page count and page 1
    EXPECT_EQ(output(), ids_text({1}, 2));
}

TEST_F(ShopHarvestTest, AddressHelpShowsTwoExampleShops) {
    harvest.click_address_help();
    EXPECT_EQ(message_texts(),
              Strings{"店铺首页地址，类似 http://huayang.tmall.com/  或  http://shop71000123.taobao.com/"});
    EXPECT_EQ(messages.messages()[0].buttons, MessageButtons::ok);
}

TEST(ExtractShopItemIds, TakesTheIdOfEachEntryUpToTheFirstWithout) {
    const struct {
        const char* markup;
        const char* ids;
        int count;
        int skipped;
    } cases[] = {
        {"<ul><li><a href=\"http://item.taobao.com/item.htm?id=10101&ns=1\">a</a></li>"
         "<li><a href=\"http://item.taobao.com/item.htm?spm=a1z10&id=10102\">b</a></li></ul>",
         "10101\r\n10102\r\n", 2, 0},
        // Markup as a browser writes it back.
        {"<ul><li><a href=\"http://item.taobao.com/item.htm?id=20001&amp;ns=1\">a</a></li></ul>", "20001\r\n", 1, 0},
        // The third entry has no link: the rest of the page is not read.
        {"<li><a href=\"?id=11111&x\">a</a></li><li><a href=\"?id=22222\">b</a></li><li>none</li>"
         "<li><a href=\"?id=44444\">d</a></li>",
         "11111\r\n22222\r\n", 2, 0},
        // Tags in capitals count; a tag with attributes does not.
        {"<LI><A HREF=\"?id=77777\">a</A></LI><li class=\"x\"><a href=\"?id=88888\">b</a></li>", "77777\r\n", 1, 0},
        // "id=" is taken where it first stands.
        {"<li><a href=\"?spid=55555&id=99999\">a</a></li>", "55555\r\n", 1, 0},
        {"<li><a href=\"http://item.taobao.com/\">a</a></li>", "", 0, 0},
        {"", "", 0, 0},
        // What follows "id=" but is no item ID is skipped, and the page goes on:
        // letters, a NUL byte, a line break inside, fewer than five digits.
        {"<li><a href=\"?id=abc\">a</a></li><li><a href=\"?id=12345\">b</a></li>", "12345\r\n", 1, 1},
        {"<li><a href=\"?id=123\n45678\">a</a></li><li><a href=\"?id=1234\">b</a></li>"
         "<li><a href=\"?id=56789\">c</a></li>",
         "56789\r\n", 1, 2},
    };
    for (const auto& c : cases) {
        int count = 10;
        int skipped = 0;
        EXPECT_EQ(extract_shop_item_ids(c.markup, count, &skipped), c.ids) << c.markup;
        EXPECT_EQ(count, 10 + c.count) << c.markup;
        EXPECT_EQ(skipped, c.skipped) << c.markup;
    }
    // A NUL byte inside what follows "id=".
    std::string with_nul = "<li><a href=\"?id=12#345\">a</a></li>";
    with_nul[with_nul.find('#')] = '\0';
    int count = 0;
    EXPECT_EQ(extract_shop_item_ids(with_nul, count), "");
    EXPECT_EQ(count, 0);

    // Listings whose markup changed are read by the markers the rules give.
    ShopRules rules = MarketRules().shop;
    rules.entry_left = "<li class=\"item\">";
    rules.link_left = "data-href='";
    rules.link_right = "'";
    rules.id_left = "itemId=";
    count = 0;
    EXPECT_EQ(extract_shop_item_ids("<li class=\"item\"><a data-href='?itemId=31000&x=1'>a</a></li>"
                                    "<li class=\"item\"><a data-href='?id=5&itemId=32000'>b</a></li>",
                                    count, nullptr, rules),
              "31000\r\n32000\r\n");
    EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace qm
