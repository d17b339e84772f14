#include "collect/collection_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "sim_harness.h"

namespace qm {
namespace {

using test::item;
using test::SimHarness;
using Strings = std::vector<std::string>;

sim::Fixture five_items() {
    sim::Fixture f;
    f.page_size = 5;
    for (int i = 1; i <= 5; ++i)
        f.items.push_back(item("1000" + std::to_string(i) + "010", sim::Market::Taobao,
                               "商品" + std::to_string(i), 2, "item" + std::to_string(i) + " review "));
    return f;
}

const std::string kFiveLines = "10001010\r\n10002010\r\n10003010\r\n10004010\r\n10005010\r\n";

TEST(CollectionRun, StartIndexSkipsLinesAndEndsOnePastTheLast) {
    SimHarness h(five_items());
    h.write_items("10001010\r\n10002010\r\n10003010\r\n10004010\r\n10005010\r\n");
    h.window().set_text(controls::start_index(), "3");
    Strings seen;  // start index while each review page is awaited
    set_pending_events_hook([&] {
        const std::string index = h.text(controls::start_index());
        if (seen.empty() || seen.back() != index) seen.push_back(index);
        return false;
    });
    h.run().click_start();
    EXPECT_EQ(seen, (Strings{"3", "4", "5"}));
    EXPECT_EQ(h.text(controls::start_index()), "6");
    EXPECT_EQ(h.output_count(), 3u);
    EXPECT_EQ(h.output("商品3").value_or(""), "item3 review 1\r\nitem3 review 2\r\n");
    EXPECT_FALSE(h.output("商品1"));
    EXPECT_EQ(h.message_texts(), Strings{"采集完成！"});
    EXPECT_EQ(h.messages().messages().at(0).title, "信息："_gbk);
    EXPECT_EQ(h.text(controls::start_button()), "开始采集"_gbk);
    EXPECT_EQ(h.run().last_summary().files_written, 3);
}

TEST(CollectionRun, RaisingTheStartIndexDuringARunSkipsAheadLoweringDoesNothing) {
    for (const auto& [typed, expected] : {std::pair<std::string, Strings>{"4", {"商品1", "商品4", "商品5"}},
                                          {"0", {"商品1", "商品2", "商品3", "商品4", "商品5"}}}) {
        SimHarness h(five_items());
        h.write_items(kFiveLines);
        bool typed_once = false;
        // The user types into the start-index box while the first item is collected.
        set_pending_events_hook([&] {
            if (!typed_once && h.text(controls::start_index()) == "1") {
                h.window().set_text(controls::start_index(), typed);
                typed_once = true;
            }
            return false;
        });
        h.run().click_start();
        set_pending_events_hook({});
        Strings written;
        for (int i = 1; i <= 5; ++i)
            if (h.output("商品" + std::to_string(i))) written.push_back("商品" + std::to_string(i));
        EXPECT_EQ(written, expected) << typed;
        EXPECT_EQ(h.text(controls::start_index()), "6") << typed;
    }
}

TEST(CollectionRun, StartIndexTextsThatHandleEveryLine) {
    for (const char* start : {"0", "", "abc"}) {
        SimHarness h(five_items());
        h.write_items("10001010\n10002010");
        h.window().set_text(controls::start_index(), start);
        h.run().click_start();
        EXPECT_EQ(h.output_count(), 2u) << start;
        EXPECT_EQ(h.text(controls::start_index()), "3") << start;
    }
}

TEST(CollectionRun, NothingToHandle) {
    struct Case {
        std::string list;
        std::string start;
        std::string end;
    } cases[] = {{kFiveLines, "9", "10"}, {"", "1", "2"}};
    for (const auto& c : cases) {
        SimHarness h(five_items());
        h.write_items(c.list);
        h.window().set_text(controls::start_index(), c.start);
        h.run().click_start();
        EXPECT_EQ(h.output_count(), 0u);
        EXPECT_EQ(h.sim().request_count(), 0u);
        EXPECT_EQ(h.text(controls::start_index()), c.end);
        EXPECT_EQ(h.message_texts(), Strings{"采集完成！"});
    }
}

TEST(CollectionRun, EmptyLinesAdvanceButAreNotCollected) {
    SimHarness h(five_items());
    h.write_items("\xEF\xBB\xBF" "10001010\r\n\r\n\r\n10002010\r\n");
    Strings seen;
    set_pending_events_hook([&] {
        seen.push_back(h.text(controls::start_index()));
        return false;
    });
    h.run().click_start();
    EXPECT_EQ(h.requests("item.taobao.com").size(), 2u);
    EXPECT_EQ(h.requests("item.htm?id=10002010").size(), 1u);  // no CR kept in the line
    EXPECT_EQ(h.text(controls::start_index()), "5");
    EXPECT_EQ(h.output_count(), 2u);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "4");
}

TEST(CollectionRun, PreviewShowsTheFirstItemOnlyAndRestoresTheStartIndex) {
    SimHarness h(five_items());
    h.write_items("\r\n10002010\r\n10003010\r\n");
    h.window().set_checked(controls::preview_only(), true);
    h.window().set_text(controls::start_index(), " 1");
    h.run().click_start();
    ASSERT_EQ(h.messages().messages().size(), 1u);
    EXPECT_EQ(h.messages().messages()[0].text, "item2 review 1\r\nitem2 review 2\r\n");
    EXPECT_EQ(h.messages().messages()[0].title, "商品2"_gbk);
    EXPECT_EQ(h.text(controls::start_index()), " 1");
    EXPECT_EQ(h.output_count(), 0u);
    EXPECT_TRUE(h.requests("10003010").empty());
    EXPECT_EQ(h.text(controls::start_button()), "开始采集"_gbk);
}

TEST(CollectionRun, PreviewOfAnUnresolvedItemShowsAnEmptyText) {
    SimHarness h(five_items());
    h.write_items("77777777\r\n");
    h.window().set_checked(controls::preview_only(), true);
    h.run().click_start();
    ASSERT_EQ(h.messages().messages().size(), 1u);
    EXPECT_EQ(h.messages().messages()[0].text, "");
}

TEST(CollectionRun, StopDuringAnItemStillWritesIt) {
    sim::Fixture f = five_items();
    f.items[0].reviews.clear();
    for (int i = 1; i <= 12; ++i) f.items[0].reviews.push_back(test::review("r" + std::to_string(i)));
    SimHarness h(std::move(f));
    h.write_items(kFiveLines);
    Strings captions;
    bool clicked = false;
    set_pending_events_hook([&] {
        captions.push_back(gbk_to_utf8(h.text(controls::start_button())));
        // Second click just before the item's second review page is requested.
        if (!clicked && captions.back() == "停止..已生成 0 篇|正采集 2 页") {
            clicked = true;
            h.run().click_start();
        }
        return false;
    });
    h.run().click_start();
    EXPECT_EQ(h.run().last_summary().files_written, 1);
    // The page on its way is still read up to its first accepted review.
    EXPECT_EQ(h.output("商品1").value_or(""), "r1\r\nr2\r\nr3\r\nr4\r\nr5\r\nr6\r\n");
    EXPECT_TRUE(h.requests("currentPageNum=3").empty());
    EXPECT_TRUE(h.requests("10002010").empty());
    EXPECT_EQ(h.text(controls::start_index()), "2");
    EXPECT_EQ(h.message_texts(), Strings{"采集完成！\r\n已停止：第 1 行的商品只写入了停止前读到的评论。"});
    EXPECT_EQ(h.text(controls::start_button()), "开始采集"_gbk);
    EXPECT_NE(std::find(captions.begin(), captions.end(), "正在停止.."), captions.end());
    EXPECT_NE(std::find(captions.begin(), captions.end(), "停止..已生成 0 篇|正采集 1 页"), captions.end());
}

// The run keeps its own state; the caption only shows it. A press while the
// caption reads as idle (written by something else) still stops the run in
// progress instead of starting a second one inside it; a stop asked for
// while idle does nothing; each request sets the stopping caption again.
TEST(CollectionRun, TheStateIsTheRunsNotTheCaptions) {
    SimHarness h(five_items());
    h.write_items(kFiveLines);
    h.run().request_stop();
    EXPECT_EQ(h.run().state(), CollectionState::idle);
    EXPECT_EQ(h.text(controls::start_button()), "开始采集"_gbk);

    using Seen = std::vector<std::pair<CollectionState, std::string>>;
    Seen seen;
    const auto note = [&] { seen.emplace_back(h.run().state(), gbk_to_utf8(h.text(controls::start_button()))); };
    set_pending_events_hook([&] {
        // The presses come once the first review page is asked for; a slow
        // item page may run events earlier, while the caption is still the
        // starting one.
        if (seen.empty() && h.text(controls::start_button()) != "正在采集.."_gbk) {
            note();
            h.window().set_text(controls::start_button(), "开始采集"_gbk);
            h.run().click_start();
            note();
            h.window().set_text(controls::start_button(), "停止..已生成 0 篇|正采集 1 页"_gbk);
            h.run().request_stop();
            note();
        }
        return false;
    });
    h.run().click_start();
    set_pending_events_hook({});
    EXPECT_EQ(seen, (Seen{{CollectionState::running, "停止..已生成 0 篇|正采集 1 页"},
                          {CollectionState::stopping, "正在停止.."},
                          {CollectionState::stopping, "正在停止.."}}));
    EXPECT_EQ(h.run().state(), CollectionState::idle);
    EXPECT_EQ(h.run().last_summary().stopped_line, 1);
    EXPECT_TRUE(h.requests("10002010").empty());
    EXPECT_EQ(h.text(controls::start_index()), "2");
    EXPECT_EQ(h.text(controls::start_button()), "开始采集"_gbk);
}

TEST(CollectionRun, MissingItemListLeavesEverythingAsItWas) {
    SimHarness h(five_items());
    h.window().set_text(controls::start_index(), "4");
    h.run().click_start();
    EXPECT_EQ(h.message_texts(), Strings{"请先选择保存商品ID或商品地址的文本文件！"});
    EXPECT_EQ(h.text(controls::start_index()), "4");
    EXPECT_EQ(h.text(controls::start_button()), "开始采集"_gbk);
}

TEST(CollectionRun, OutputFileNamesFromTitles) {
    sim::Fixture f;
    f.page_size = 5;
    f.items.push_back(item("20000001", sim::Market::Taobao, "a/b:c?", 1, "first "));
    f.items.push_back(item("20000002", sim::Market::Taobao, "同名", 1, "second "));
    f.items.push_back(item("20000003", sim::Market::Taobao, "同名", 1, "third "));
    std::string long_title;
    for (int i = 0; i < 100; ++i) long_title += "长";
    f.items.push_back(item("20000004", sim::Market::Taobao, long_title, 1, "long "));
    SimHarness h(std::move(f));
    h.write_items("20000001\n20000002\n20000003\n20000004\n");
    h.window().set_path(controls::output_directory(), h.dir() / "out" / std::filesystem::path(u8"新建") / std::filesystem::path(u8"子"));
    h.window().set_text(controls::output_extension(), "log");
    h.run().click_start();
    const auto out = h.dir() / "out" / std::filesystem::path(u8"新建") / std::filesystem::path(u8"子");
    auto read = [&](const std::u8string& name) {
        return read_bytes(out / std::filesystem::path(name)).value_or("<missing>");
    };
    EXPECT_EQ(read(u8"a／b：c？.log"), "first 1\r\n");
    EXPECT_EQ(read(u8"同名.log"), "second 1\r\n");
    EXPECT_EQ(read(u8"同名_20000003.log"), "third 1\r\n");  // a name this run wrote is not replaced
    std::u8string fitted;
    for (int i = 0; i < 83; ++i) fitted += u8"长";  // 83 × 3 bytes + ".log" fit in 255
    EXPECT_EQ(read(fitted + u8".log"), "long 1\r\n");
    EXPECT_EQ(h.run().last_summary().files_written, 4);
    EXPECT_EQ(h.message_texts(), Strings{"采集完成！"});
}

TEST(CollectionRun, FailedWritesAreReported) {
    SimHarness h(five_items());
    h.write_items("10001010\n10002010\n");
    ASSERT_TRUE(replace_file(h.dir() / "blocker", "x").ok);
    const std::string dir = SimHarness::gbk(h.dir() / "blocker");
    h.window().set_path(controls::output_directory(), h.dir() / "blocker");
    h.run().click_start();
    EXPECT_EQ(h.run().last_summary().files_written, 0);
    EXPECT_EQ(h.run().last_summary().failed_writes, 2);
    ASSERT_EQ(h.messages().messages().size(), 1u);
    const std::string text = gbk_to_utf8(h.messages().messages()[0].text);
    EXPECT_TRUE(text.starts_with("采集完成！\r\n")) << text;
    EXPECT_NE(text.find("2 个商品文件未能写入"), std::string::npos) << text;
    EXPECT_NE(text.find(gbk_to_utf8(dir) + "/商品1.txt（Not a directory）"), std::string::npos) << text;
}

// Names from the system go back to it as they came, whatever GBK can hold.
TEST(CollectionRun, AnItemListAndOutputFolderOutsideGbkAreUsedAsTheyAre) {
    SimHarness h(five_items());
    const std::filesystem::path folder = h.dir() / std::filesystem::path(u8"jörg");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(replace_file(folder / "items.txt", "10001010\n").ok);
    h.window().set_path(controls::item_list_path(), folder / "items.txt");
    h.window().set_path(controls::output_directory(), folder / "out");
    h.run().click_start();
    EXPECT_EQ(h.run().last_summary().files_written, 1);
    EXPECT_EQ(h.message_texts(), Strings{"采集完成！"});
    EXPECT_TRUE(read_bytes(folder / "out" / std::filesystem::path(u8"商品1.txt")).has_value());
    EXPECT_FALSE(std::filesystem::exists(h.dir() / "j?rg"));
}

TEST(CollectionRun, ItemsStoppedByVerificationAreReported) {
    sim::Fixture f = five_items();
    sim::Fault fault;
    fault.kind = sim::FaultKind::AntiRobot;
    fault.where = sim::FaultWhere::ReviewList;
    f.items[1].faults.push_back(fault);
    SimHarness h(std::move(f));
    h.write_items("10001010\n10002010\n10003010\n");
    h.run().click_start();
    EXPECT_EQ(h.output_count(), 2u);  // the stopped item kept no review
    ASSERT_EQ(h.messages().messages().size(), 1u);
    const std::string text = gbk_to_utf8(h.messages().messages()[0].text);
    EXPECT_TRUE(text.starts_with("采集完成！\r\n")) << text;
    EXPECT_NE(text.find("1 个商品被淘宝的安全验证中止"), std::string::npos) << text;

    // The check on the item page itself: the item cannot be read, and its step says why.
    sim::Fixture g = five_items();
    fault.where = sim::FaultWhere::ItemPage;
    g.items[1].faults.push_back(fault);
    SimHarness page_check(std::move(g));
    page_check.write_items("10001010\n10002010\n10003010\n");
    page_check.run().click_start();
    const std::string said = page_check.message_texts().at(0);
    EXPECT_NE(said.find("有 1 个商品的商品页未能读取，没有采集：第 2 行。\r\n"
                        "第 2 行失败在：商品页是淘宝的安全验证或登录页，未能通过。"),
              std::string::npos)
        << said;
}

TEST(CollectionRun, SettingsAreReadAfreshForEveryItem) {
    SimHarness h(five_items());
    h.write_items("10001010\n10002010\n");
    set_pending_events_hook([&] {
        // While the first item runs, change the template and extension.
        h.window().set_text(controls::template_text(), "[#评论#]"_gbk);
        h.window().set_text(controls::output_extension(), "md");
        return false;
    });
    h.run().click_start();
    EXPECT_EQ(h.output("商品1", "md").value_or(""), "item1 review 1\r\nitem1 review 2\r\n");
    EXPECT_EQ(h.output("商品2", "md").value_or(""), "[item2 review 1][item2 review 2]");
}

// A program without a window gives the run its settings itself: the run asks
// for them afresh before every item (and after it, for the file's name), and
// takes from its window only the start index, which it writes back.
TEST(CollectionRun, ASettingsSourceServesTheRunAndTheWindowKeepsOnlyTheStartIndex) {
    SimHarness h(five_items());
    h.write_items("10001010\n10002010\n10003010\n");
    FormValues settings = read_form_values(main_window_form(), h.window());
    ControlStore window;
    window.set_text(controls::start_index(), "2");
    CollectionRun run({window, h.messages(), h.web(), h.regex(), 0, nullptr, [&settings] { return settings; }});
    set_pending_events_hook([&] {
        // While the first item (the second line's) runs.
        settings.set_text(controls::template_text(), "[#评论#]"_gbk);
        settings.set_text(controls::output_extension(), "md");
        return false;
    });
    run.click_start();
    EXPECT_EQ(h.output("商品1"), std::nullopt);
    EXPECT_EQ(h.output("商品2", "md").value_or(""), "item2 review 1\r\nitem2 review 2\r\n");
    EXPECT_EQ(h.output("商品3", "md").value_or(""), "[item3 review 1][item3 review 2]");
    EXPECT_EQ(window.text(controls::start_index()), "4");
    EXPECT_EQ(gbk_to_utf8(window.text(controls::start_button())), "开始采集");
    EXPECT_EQ(h.message_texts(), Strings{"采集完成！"});

    // In preview the start index is put back, and the result is the box.
    settings.set_checked(controls::preview_only(), true);
    window.set_text(controls::start_index(), "3");
    h.messages().clear();
    run.click_start();
    EXPECT_EQ(window.text(controls::start_index()), "3");
    ASSERT_EQ(h.messages().messages().size(), 1u);
    EXPECT_EQ(gbk_to_utf8(h.messages().messages()[0].title), "商品3");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

using test::item;
using test::SimHarness;
using Strings = std::vector<std::string>;

sim::Fixture items_of(std::vector<sim::Item> items) {
    sim::Fixture f;
    f.page_size = 5;
    f.items = std::move(items);
    return f;
}

// Items whose page cannot be read are not silent: the completion message
// counts them and gives their line numbers, the first ten.
TEST(CollectionRun, ItemsWhosePageCannotBeReadAreListed) {
    {
        SimHarness h(items_of({item("10001010", sim::Market::Taobao, "商品1", 1)}));
        h.web().set_default_proxy("127.0.0.1:1");  // nothing listens there
        h.write_items("10001010\n\n10002010\n");
        h.run().click_start();
        EXPECT_EQ(h.message_texts(), Strings{"采集完成！\r\n有 2 个商品的商品页未能读取，没有采集：第 1、3 行。\r\n"
                                             "第 1 行失败在：商品页无法读取：没有应答（网络、代理或超时）。"});
        EXPECT_EQ(h.run().last_summary().failed_items, 2);
        EXPECT_EQ(h.text(controls::start_index()), "4");
    }
    SimHarness h(items_of({item("10001010", sim::Market::Taobao, "商品1", 1)}));
    std::string list = "10001010\n";
    for (int i = 0; i < 12; ++i) list += "7777770" + std::to_string(i % 10) + "\n";  // no such items
    h.write_items(list);
    h.run().click_start();
    EXPECT_EQ(h.output_count(), 1u);
    EXPECT_EQ(h.message_texts(),
              Strings{"采集完成！\r\n有 12 个商品的商品页未能读取，没有采集：第 2、3、4、5、6、7、8、9、10、11 行等。\r\n"
                      "第 2 行失败在：商品页无法读取：服务器应答 HTTP 404。"});
}

// Within one run a second item of the same name gets its ID appended; a
// second run replaces the files of the first.
TEST(CollectionRun, SameNameTwiceInOneRunKeepsBothAndARerunReplacesThem) {
    SimHarness h(items_of({item("20000002", sim::Market::Taobao, "同名", 1, "second "),
                           item("20000003", sim::Market::Taobao, "同名", 1, "third ")}));
    h.write_items("20000002\n20000003\n20000003\n");
    h.run().click_start();
    EXPECT_EQ(h.output("同名").value_or(""), "second 1\r\n");
    EXPECT_EQ(h.output("同名_20000003").value_or(""), "third 1\r\n");  // the same item again replaces it
    EXPECT_EQ(h.output_count(), 2u);

    h.sim().fixture().items[0].reviews[0].content = "second again";
    h.window().set_text(controls::start_index(), "1");
    h.run().click_start();
    EXPECT_EQ(h.output("同名").value_or(""), "second again\r\n");
    EXPECT_EQ(h.output_count(), 2u);
    EXPECT_EQ(h.run().last_summary().files_written, 3);
}

// No title makes a folder or a hidden file: a "/" after a lone lead byte is
// replaced like any other, and a title that cleans to nothing or to dots
// names the file by the item ID.
TEST(CollectionRun, TitlesThatWouldMakeFoldersOrHiddenFiles) {
    sim::Item escaping = item("30000001", sim::Market::Taobao, "x", 1, "escaping ");
    escaping.raw_title = "\xcd/sub\xcd/file";
    sim::Item tmall_escaping = item("30000002", sim::Market::Tmall, "x", 1, "tmall ");
    tmall_escaping.raw_title = "\xff/..\x81/up";
    SimHarness h(items_of({escaping, tmall_escaping, item("30000003", sim::Market::Taobao, "\"\"\"", 1, "quotes "),
                           item("30000004", sim::Market::Taobao, "..", 1, "dots ")}));
    h.write_items("30000001\n30000002\n30000003\n30000004\n");
    h.run().click_start();
    EXPECT_EQ(h.output("／sub／file").value_or(""), "escaping 1\r\n");
    EXPECT_EQ(h.output("／..／up").value_or(""), "tmall 1\r\n");
    EXPECT_EQ(h.output("30000003").value_or(""), "quotes 1\r\n");
    EXPECT_EQ(h.output("30000004").value_or(""), "dots 1\r\n");
    Strings entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(h.dir() / "out"))
        entries.push_back(std::filesystem::relative(e.path(), h.dir() / "out").string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (Strings{"30000003.txt", "30000004.txt", "／..／up.txt", "／sub／file.txt"}));
}

// A line longer than 64 KiB is not an item address: no request is made for
// it, and it counts with the items that could not be read.
TEST(CollectionRun, OverlongLinesAreSkippedAndCounted) {
    SimHarness h(items_of({item("10001010", sim::Market::Taobao, "商品1", 1),
                           item("10002010", sim::Market::Taobao, "商品2", 1)}));
    h.write_items("10001010\n" + std::string(70000, '7') + "\n10002010\n");
    h.run().click_start();
    EXPECT_EQ(h.output_count(), 2u);
    EXPECT_EQ(h.requests("item.htm").size(), 2u);
    EXPECT_EQ(h.run().last_summary().failed_lines, std::vector<int>{2});
    EXPECT_EQ(h.message_texts(), Strings{"采集完成！\r\n有 1 个商品的商品页未能读取，没有采集：第 2 行。\r\n"
                                         "第 2 行失败在：这一行超过 64 KiB，不是商品地址。"});
    EXPECT_EQ(h.text(controls::start_index()), "4");
}

// A stop while a page stalls gives the page up at once instead of after the
// 30-second limit; the item in hand is written with what it has.
TEST(CollectionRun, AStopGivesUpAStalledPage) {
    struct Case {
        sim::FaultWhere where;
        int after;  // pages answered before the stall
        std::string caption;  // the click comes while this caption shows
        std::optional<std::string> written;
        std::string message;
    } cases[] = {
        {sim::FaultWhere::ReviewList, 1, "停止..已生成 0 篇|正采集 2 页", "r1\r\nr2\r\nr3\r\nr4\r\nr5\r\n",
         "采集完成！\r\n已停止：第 1 行的商品只写入了停止前读到的评论。"},
        {sim::FaultWhere::ItemPage, 0, "正在采集..", std::nullopt,
         "采集完成！\r\n已停止：第 1 行的商品没有采集完，未写入文件。"},
    };
    for (const auto& c : cases) {
        sim::Item stalling = item("10001010", sim::Market::Taobao, "商品1", 12, "r");
        sim::Fault hang;
        hang.kind = sim::FaultKind::Hang;
        hang.where = c.where;
        hang.after = c.after;
        stalling.faults.push_back(hang);
        SimHarness h(items_of({stalling, item("10002010", sim::Market::Taobao, "商品2", 1)}));
        h.write_items("10001010\n10002010\n");
        int waits = 0;
        set_pending_events_hook([&] {
            // The third event while the stalled page is awaited clicks again.
            if (gbk_to_utf8(h.text(controls::start_button())) == c.caption && ++waits == 3) h.run().click_start();
            return false;
        });
        const auto start = std::chrono::steady_clock::now();
        h.run().click_start();
        const auto took = std::chrono::steady_clock::now() - start;
        set_pending_events_hook({});
        EXPECT_LT(took, std::chrono::seconds(5)) << c.caption;  // 30 s when the page is waited out
        EXPECT_EQ(h.output("商品1"), c.written) << c.caption;
        EXPECT_FALSE(h.output("商品2"));
        EXPECT_EQ(h.message_texts(), Strings{c.message});
        EXPECT_EQ(h.run().last_summary().failed_items, 0);
        EXPECT_EQ(h.text(controls::start_index()), "2");
    }
}

}  // namespace
}  // namespace qm
