// Collection runs that keep their reviews in the store: an item cut short
// continues where it stopped and ends as one uninterrupted run would, runs
// for new reviews only stop at the first known page, nothing is stored
// twice, files are made again from the store alone, and a store that cannot
// be used never stops a run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "sim_harness.h"
#include "store/review_store.h"
#include "window/verification_prompt.h"

namespace qm {
namespace {

using test::SimHarness;
using Strings = std::vector<std::string>;

std::string slurp_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr const char* kTemplate = "#买家#|#日期#|#评论#|#颜色分类#\r\n";

// Answers every check by skipping it, as a user closing the check window.
class SkippingPrompt : public VerificationPrompt {
public:
    Choice ask(std::string_view, const std::function<bool()>&) override {
        ++asked;
        return Choice::skip;
    }
    void dismiss() override {}
    int asked = 0;
};

sim::Item store_item(sim::Market market, int reviews) {
    sim::Item it = test::item(market == sim::Market::Tmall ? "70000002" : "70000001", market,
                              market == sim::Market::Tmall ? "天猫 续采" : "淘宝 续采", 0);
    for (int i = 1; i <= reviews; ++i)
        it.reviews.push_back(test::review("评论" + std::to_string(i) + "&amp;好", "买家" + std::to_string(i),
                                          i % 2 ? "颜色分类:黑色;尺码:XL" : "颜色分类:白色"));
    return it;
}

sim::Fixture store_fixture(sim::Market market, int reviews = 22) {
    sim::Fixture f;
    f.page_size = 4;
    f.items.push_back(store_item(market, reviews));
    return f;
}

void set_up(SimHarness& h, const std::string& id) {
    h.write_items(id + "\r\n");
    h.window().set_text(controls::template_text(), utf8_to_gbk(kTemplate));
}

// The item's file after one run that nothing interrupts. Made in the test's
// folder, so before the test's own harness.
std::string uninterrupted_output(sim::Market market) {
    SimHarness h(store_fixture(market));
    set_up(h, h.sim().fixture().items[0].id);
    h.run().click_start();
    return h.output(h.sim().fixture().items[0].title).value_or("");
}

std::string page_key(sim::Market market) { return market == sim::Market::Tmall ? "currentPage=" : "currentPageNum="; }

// The review pages asked for, in order.
std::vector<int> pages_asked(SimHarness& h, sim::Market market) {
    std::vector<int> pages;
    const std::string key = page_key(market);
    for (const std::string& target : h.requests(key)) {
        const size_t at = target.find(key) + key.size();
        pages.push_back(std::stoi(target.substr(at)));
    }
    return pages;
}

struct CutShort {
    const char* name;
    sim::Market market;
    // Makes the first run end its item early; the second run goes on without it.
    std::function<void(SimHarness&)> cut;
    // Pages 1 and 2; a stop may still read the page on its way up to its first review.
    size_t stored_after_cut = 8;
};

TEST(ReviewStoreRun, AnItemCutShortContinuesAndEndsAsOneUninterruptedRun) {
    const auto fault_at_page_3 = [](sim::FaultKind kind) {
        return [kind](SimHarness& h) {
            sim::Fault fault;
            fault.kind = kind;
            fault.where = sim::FaultWhere::ReviewList;
            fault.after = 2;  // pages 1 and 2 come
            h.sim().fixture().items[0].faults.push_back(fault);
        };
    };
    const auto stop_before_page_3 = [](SimHarness& h) {
        set_pending_events_hook([&h, clicked = false]() mutable {
            if (!clicked && gbk_to_utf8(h.text(controls::start_button())).ends_with("正采集 3 页")) {
                clicked = true;
                h.run().click_start();
            }
            return false;
        });
    };
    const CutShort cases[] = {
        {"stop", sim::Market::Taobao, stop_before_page_3, 9},
        {"stop tmall", sim::Market::Tmall, stop_before_page_3, 9},
        {"skipped check", sim::Market::Taobao, fault_at_page_3(sim::FaultKind::Verify)},
        {"failed page", sim::Market::Taobao, fault_at_page_3(sim::FaultKind::ServerError)},
        {"failed page tmall", sim::Market::Tmall, fault_at_page_3(sim::FaultKind::ServerError)},
    };
    for (const CutShort& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = uninterrupted_output(c.market);
        ASSERT_NE(expected, "");

        SimHarness h(store_fixture(c.market));
        const sim::Item& item = h.sim().fixture().items[0];
        set_up(h, item.id);
        ReviewStore& store = h.use_store();
        SkippingPrompt prompt;
        h.run().set_verification_prompt(&prompt);
        c.cut(h);
        h.run().click_start();
        set_pending_events_hook({});
        const std::string partial = h.output(item.title).value_or("");
        EXPECT_LT(partial.size(), expected.size());
        // A stop reads the page on its way unless a loaded machine holds it past the wait.
        const size_t stored = store.records(item.id).size();
        EXPECT_TRUE(stored == c.stored_after_cut || stored == 8u) << stored;
        EXPECT_FALSE(store.list_state(item.id, 0).complete);

        h.sim().fixture().items[0].faults.clear();
        h.sim().clear_log();
        h.window().set_text(controls::start_index(), "1");
        h.run().click_start();
        const std::vector<int> pages = pages_asked(h, c.market);
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages.front(), 3);
        EXPECT_EQ(h.output(item.title).value_or(""), expected);
        EXPECT_EQ(h.output_count(), 1u);  // its own file, not a second one
        EXPECT_EQ(store.records(item.id).size(), 22u);
        EXPECT_TRUE(store.list_state(item.id, 0).complete);
    }
}

TEST(ReviewStoreRun, ThePageLimitCountsThePagesOfThisRun) {
    const std::string expected_file = uninterrupted_output(sim::Market::Taobao);
    SimHarness h(store_fixture(sim::Market::Taobao));
    set_up(h, "70000001");
    h.use_store();
    h.window().set_text(controls::page_limit(), "2");
    for (const std::vector<int>& expected : {std::vector<int>{1, 2}, {3, 4}, {5, 6}, {7}}) {
        h.sim().clear_log();
        h.window().set_text(controls::start_index(), "1");
        h.run().click_start();
        EXPECT_EQ(pages_asked(h, sim::Market::Taobao), expected);
        EXPECT_EQ(h.output_count(), 1u);
    }
    EXPECT_EQ(h.output("淘宝 续采").value_or(""), expected_file);
}

TEST(ReviewStoreRun, OnlyNewReviewsStopsAtTheFirstKnownPageAndNothingIsStoredTwice) {
    sim::Fixture f = store_fixture(sim::Market::Taobao, 10);
    f.items[0].new_per_visit = 3;
    SimHarness h(std::move(f));
    set_up(h, "70000001");
    h.window().set_text(controls::template_text(), "#评论#\r\n"_gbk);
    ReviewStore& store = h.use_store();
    h.window().set_checked(controls::only_new(), true);

    const auto run = [&] {
        h.sim().clear_log();
        h.window().set_text(controls::start_index(), "1");
        h.run().click_start();
        return pages_asked(h, sim::Market::Taobao);
    };
    // The first run reads the list to its end (page 4 says there is no more).
    EXPECT_EQ(run(), (std::vector<int>{1, 2, 3, 4}));
    // Three new reviews at the top: page 1 holds them and one known review,
    // page 2 only known ones.
    EXPECT_EQ(run(), (std::vector<int>{1, 2}));
    EXPECT_EQ(store.records("70000001").size(), 13u);
    std::string expected;
    for (int i = 1; i <= 10; ++i) expected += "评论" + std::to_string(i) + "&好\r\n";
    expected += "第3条新评论，刚收到货\r\n第2条新评论，刚收到货\r\n第1条新评论，刚收到货\r\n";
    EXPECT_EQ(gbk_to_utf8(h.output("淘宝 续采").value_or("")), expected);

    // Unticked, the list is read again from page 1; every page has shifted,
    // and still no review is stored twice.
    h.window().set_checked(controls::only_new(), false);
    EXPECT_EQ(run(), (std::vector<int>{1, 2, 3, 4, 5}));
    const std::vector<StoredRecord> records = store.records("70000001");
    EXPECT_EQ(records.size(), 16u);
    Strings keys;
    for (const StoredRecord& r : records) keys.push_back(r.key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    const std::string file = gbk_to_utf8(h.output("淘宝 续采").value_or(""));
    EXPECT_TRUE(file.starts_with(expected)) << file;
    EXPECT_TRUE(file.ends_with("第6条新评论，刚收到货\r\n第5条新评论，刚收到货\r\n第4条新评论，刚收到货\r\n")) << file;
}

TEST(ReviewStoreRun, FilesAreMadeFromTheStoreAloneWithoutARequest) {
    SimHarness h(store_fixture(sim::Market::Tmall, 5));
    set_up(h, "70000002");
    h.use_store();
    h.run().click_start();
    ASSERT_TRUE(h.output("天猫 续采"));

    h.sim().clear_log();
    h.window().set_text(controls::template_text(), "#买家#说：#评论#\r\n"_gbk);
    h.window().set_text(controls::start_index(), "1");
    h.run().set_from_store(true);
    h.run().click_start();
    EXPECT_EQ(h.sim().request_count(), 0u);
    std::string expected;
    for (int i = 1; i <= 5; ++i) expected += "买家" + std::to_string(i) + "说：评论" + std::to_string(i) + "&好\r\n";
    EXPECT_EQ(gbk_to_utf8(h.output("天猫 续采").value_or("")), expected);

    // An item the store never read is named, not fetched.
    h.write_items("70000002\r\n79999999\r\n");
    h.window().set_text(controls::start_index(), "1");
    h.run().click_start();
    EXPECT_EQ(h.sim().request_count(), 0u);
    EXPECT_NE(h.message_texts().back().find("有 1 个商品不在评论库里，没有生成：第 2 行"), std::string::npos)
        << h.message_texts().back();
}

// Sets a limit on the size of any file this process writes; writes beyond
// it fail (EFBIG) as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_signal_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_signal_);
    }

private:
    rlimit old_{};
    sighandler_t old_signal_;
};

TEST(ReviewStoreRun, AStoreThatCannotBeUsedNeverStopsARun) {
    struct Case {
        const char* name;
        // Prepares the store's file; returns its path.
        std::function<std::filesystem::path(const std::filesystem::path& dir)> prepare;
        const char* said;
        bool limit_file_size = false;
    };
    const Case cases[] = {
        {"folder is a file",
         [](const std::filesystem::path& dir) {
             std::ofstream(dir / "not-a-folder") << "x";
             return dir / "not-a-folder" / "reviews.db";
         },
         "评论库未启用："},
        {"damaged file",
         [](const std::filesystem::path& dir) {
             std::ofstream(dir / "reviews.db", std::ios::binary) << std::string(8192, '\x5a');
             return dir / "reviews.db";
         },
         "评论库文件已损坏"},
        {"another program's database",
         [](const std::filesystem::path& dir) {
             ReviewStore(dir / "reviews.db").open();
             std::fstream file(dir / "reviews.db", std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(68);  // the application ID in the header
             file.write("\0\0\0\1", 4);
             return dir / "reviews.db";
         },
         "评论库未启用："},
        {"full disk", [](const std::filesystem::path& dir) { return dir / "reviews.db"; }, "评论库未启用：",
         true},
        {"read-only folder",
         [](const std::filesystem::path& dir) {
             std::filesystem::create_directory(dir / "locked");
             std::filesystem::permissions(dir / "locked",
                                          std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
             return dir / "locked" / "reviews.db";
         },
         "评论库未启用："},
    };
    const std::string expected = uninterrupted_output(sim::Market::Taobao);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Permissions do not bind the superuser.
        if (std::string(c.name) == "read-only folder" && ::geteuid() == 0) continue;
        SimHarness h(store_fixture(sim::Market::Taobao, 22));
        set_up(h, "70000001");
        const std::filesystem::path file = c.prepare(h.dir());
        const std::string damaged = slurp_file(file);
        h.use_store(file);
        {
            std::optional<FileSizeLimit> limit;
            if (c.limit_file_size) limit.emplace(40 * 1024);
            h.run().click_start();
        }
        EXPECT_EQ(h.output("淘宝 续采").value_or(""), expected);
        const std::string message = h.message_texts().back();
        EXPECT_TRUE(message.starts_with("采集完成！")) << message;
        const size_t said = message.find(c.said);
        EXPECT_NE(said, std::string::npos) << message;
        EXPECT_EQ(message.find(c.said, said + 1), std::string::npos) << message;  // once
        EXPECT_NE(message.find(gbk_to_utf8(SimHarness::gbk(file))), std::string::npos) << message;
        if (std::string(c.name) == "damaged file") {
            // Kept aside byte for byte; the new store took this run's reviews.
            std::filesystem::path aside = file;
            aside += ".damaged";
            EXPECT_EQ(slurp_file(aside), damaged);
            ReviewStore reopened(file);
            ASSERT_TRUE(reopened.open()) << gbk_to_utf8(reopened.take_notice());
            EXPECT_EQ(reopened.records("70000001").size(), 22u);
        }
    }
}

}  // namespace
}  // namespace qm
