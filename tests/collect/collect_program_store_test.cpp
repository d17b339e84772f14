// The headless collector with its review store: killed at random moments it
// loses nothing and the next run ends as one uninterrupted run; the stored
// reviews export from the command line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "settings/settings_file.h"
#include "sim_harness.h"
#include "store/review_store.h"
#include "support/built_programs.h"

// The test's own environment, passed to posix_spawn so the child inherits it.
extern char** environ;

namespace qm {
namespace {

using test::SimHarness;
using test::slurp;

// With page_size 4, 120 reviews make 30 review pages. That leaves many points at which a run can
// be killed.
constexpr int kReviews = 120;

// One Taobao item whose reviews are all appended here: review i has text 评论i, buyer 买家i and the
// same colour and size.
sim::Fixture long_list() {
    sim::Fixture f;
    f.page_size = 4;
    f.items.push_back(test::item("50000031", sim::Market::Taobao, "被杀的", 0));
    for (int i = 1; i <= kReviews; ++i)
        f.items.back().reviews.push_back(
            test::review("评论" + std::to_string(i), "买家" + std::to_string(i), "颜色分类:红色;尺码:L"));
    return f;
}

// A settings file in `dir` that collects the harness's item list into `out`.
std::filesystem::path write_settings(SimHarness& h, const std::filesystem::path& dir, const std::filesystem::path& out,
                                     int interval_ms) {
    // Both folders are created first, so each settings file and output folder can sit in its own
    // fresh directory.
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(out);
    const std::filesystem::path path = dir / "settings.ini";
    SettingsFile settings;
    settings.open(path, "主窗口"_gbk);
    settings.write_text("宝贝文件"_gbk, SimHarness::gbk(h.dir() / "items.txt"));
    settings.write_text("保存目录"_gbk, SimHarness::gbk(out));
    settings.write_text("组合模板"_gbk, "#买家#|#日期#|#评论#|#颜色分类#\r\n"_gbk);
    settings.write_text("最少字数"_gbk, "0");
    settings.write_text("采集页数"_gbk, "0");
    settings.write_number("评论类型"_gbk, 0);
    settings.write_bool("标题打乱"_gbk, false);
    settings.write_bool("内容打乱"_gbk, false);
    settings.set_section("网络"_gbk);
    settings.write_text("代理"_gbk, h.sim().proxy());
    // Written as milliseconds. The kill test passes 4 to slow each run down, and the reference run
    // passes 0.
    settings.write_text("请求间隔"_gbk, std::to_string(interval_ms));
    return path;
}

// Starts the collector without waiting for it and returns its pid, or -1 if the spawn fails.
pid_t spawn_collector(const std::filesystem::path& settings) {
    const std::string program = test::built_program("quillmere-collect").string();
    const std::string settings_arg = settings.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to /dev/null, so output cut off by a SIGKILL never mixes
    // with the test's output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--settings"),
                    const_cast<char*>(settings_arg.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawn takes the program's full path, with no PATH search. A nonzero result is turned
    // into pid -1, which the caller's ASSERT_GT rejects.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(CollectProgramStore, KilledAtRandomMomentsItLosesNothingAndEndsAsOneUninterruptedRun) {
    SimHarness h(long_list());
    h.write_items("50000031\r\n");
    const std::filesystem::path name = "被杀的.txt";

    // An uninterrupted reference run with no pause writes to its own folders. Its output file is
    // the target that the killed-and-resumed runs must match exactly.
    const auto reference = write_settings(h, h.dir() / "reference", h.dir() / "reference-out", 0);
    ASSERT_EQ(test::run_built_program("quillmere-collect", "--settings " + reference.string(), "/dev/null",
                                      h.dir() / "err.txt"),
              0)
        << slurp(h.dir() / "err.txt");
    const std::string expected = slurp(h.dir() / "reference-out" / name);
    // The reference must have written something, or the final equality check would prove nothing.
    ASSERT_NE(expected, "");

    // A pause before each page, so a run lasts long enough to be cut at any point.
    const auto settings = write_settings(h, h.dir() / "killed", h.dir() / "out", 4);
    // A fresh seed on each test run. SCOPED_TRACE prints it on failure, so that sequence of kill
    // delays can be repeated.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Kills land between 5 and 250 ms after the spawn. With 30 pages and a 4 ms pause before each,
    // a run takes at least 120 ms, so some kills come before the store exists and some come
    // mid-collection.
    std::uniform_int_distribution<int> delay_ms(5, 250);
    size_t stored_before = 0;
    for (int kill = 0; kill < 6; ++kill) {
        const pid_t child = spawn_collector(settings);
        ASSERT_GT(child, 0);
        // SIGKILL cannot be caught, so the collector gets no chance to tidy up before it dies.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        // Whatever the moment, the file opens whole and keeps every page it had.
        ReviewStore store(h.dir() / "killed" / "quillmere-reviews.db");
        // A kill that comes before the store file is created leaves nothing to check for that
        // round.
        if (!std::filesystem::exists(store.file())) continue;
        // take_notice returns GBK text and is converted for the failure message. The next line
        // requires that opening raised no notice at all.
        ASSERT_TRUE(store.open()) << gbk_to_utf8(store.take_notice());
        EXPECT_EQ(store.take_notice(), "");
        const size_t stored = store.records("50000031").size();
        // Across the kills, the number of stored records for the item never goes down.
        EXPECT_GE(stored, stored_before);
        stored_before = stored;
    }

    // A final run with nothing in its way has to finish the item from whatever the killed runs
    // left behind.
    ASSERT_EQ(test::run_built_program("quillmere-collect", "--settings " + settings.string(), "/dev/null",
                                      h.dir() / "err.txt"),
              0)
        << slurp(h.dir() / "err.txt");
    // The output file after resuming must equal the reference byte for byte, as if there had been
    // one run.
    EXPECT_EQ(slurp(h.dir() / "out" / name), expected);
    ReviewStore store(h.dir() / "killed" / "quillmere-reviews.db");
    ASSERT_TRUE(store.open());
    // The store ends up with every review exactly once: 120 records.
    EXPECT_EQ(store.records("50000031").size(), static_cast<size_t>(kReviews));
}

// Collects two items into the store, then checks exports (CSV, JSONL), errors, text summaries and
// rewriting the output from the store alone. Each of these must run without new marketplace
// requests.
TEST(CollectProgramStore, ExportsTheStoredReviewsAsTables) {
    sim::Fixture f;
    f.page_size = 5;
    f.items.push_back(test::item("50000041", sim::Market::Tmall, "导出的", 0));
    f.items.back().reviews.push_back(test::review("好看,值\n不错", "甲", "颜色分类:黑色;尺码:XL"));
    f.items.back().reviews.push_back(test::review("一般", "乙", "颜色分类:白色"));
    // The second item has one review, so the store holds 3 reviews over 2 items.
    f.items.push_back(test::item("50000042", sim::Market::Taobao, "不在单里的", 1));
    SimHarness h(std::move(f));
    const auto settings = write_settings(h, h.dir() / "s", h.dir() / "out", 0);
    const auto err = h.dir() / "err.txt";
    h.write_items("50000041\r\n50000042\r\n");
    ASSERT_EQ(test::run_built_program("quillmere-collect", "--settings " + settings.string(), "/dev/null", err), 0);
    // The list is narrowed to the first item after collecting. A plain export covers only the
    // list's item (2 reviews, 1 item), while --all covers everything stored (3 reviews, 2 items).
    h.write_items("50000041\r\n");

    struct Case {
        std::string arguments;
        int status;
        std::string said;
        std::string file;  // what the export file holds, when written
    };
    const std::string csv = (h.dir() / "评论.csv").string(), jsonl = (h.dir() / "all.jsonl").string();
    // The first expected CSV shows a UTF-8 BOM, CRLF line ends, and a field with a comma and a
    // newline quoted with its newline written as CRLF. A missing size is left empty, and 1 is the
    // page number.
    const Case cases[] = {
        {"--export " + csv, 0, "已导出 2 条评论，1 个商品：",
         "\xEF\xBB\xBF商品ID,标题,买家,日期,评论,颜色分类,尺码,页\r\n"
         "50000041,导出的,甲,2024-05-06,\"好看,值\r\n不错\",黑色,XL,1\r\n"
         "50000041,导出的,乙,2024-05-06,一般,白色,,1\r\n"},
        {"--all --export " + jsonl, 0, "已导出 3 条评论，2 个商品：", ""},
        {"--export " + (h.dir() / "x.xlsx").string(), 3, "表格文件的扩展名应是 .csv 或 .jsonl", ""},
        {"--all", 64, "usage:", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(test::run_built_program("quillmere-collect", c.arguments + " --settings " + settings.string(),
                                          "/dev/null", err),
                  c.status);
        EXPECT_NE(slurp(err).find(c.said), std::string::npos) << slurp(err);
        // Only the first case gives an expected file, so only the CSV's content is compared here.
        if (!c.file.empty()) {
            EXPECT_EQ(slurp(csv), c.file);
        }
    }
    const std::string lines = slurp(jsonl);
    // One JSON object per line: 3 reviews give 3 newline-terminated lines. The next check shows
    // that the item outside the list is included under --all.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
    EXPECT_NE(lines.find("{\"商品ID\":\"50000042\",\"标题\":\"不在单里的\""), std::string::npos) << lines;
    // Nothing was asked of the marketplace for an export.
    EXPECT_EQ(h.requests("50000041").size(), 4u) << h.requests("50000041").size();

    // The overview as text tables: the list's item, then with --all both.
    const auto out = h.dir() / "summary.txt";
    // --summary writes to stdout, which goes to `out`. The expected text has the per-item block,
    // then a total over the items in the list.
    ASSERT_EQ(test::run_built_program("quillmere-collect", "--summary --settings " + settings.string(), out, err), 0)
        << slurp(err);
    EXPECT_EQ(slurp(out),
              "商品 50000041  导出的\n"
              "  已采完  2024-05-06 至 2024-05-06\n"
              "  评论数：2\n"
              "  每月评论数：\n"
              "    2024-05  2\n"
              "  颜色分类：\n"
              "    黑色              1\n"
              "    白色              1\n"
              "  尺码：\n"
              "    XL                1\n"
              "  字数：≥5 字 1  ≥10 字 0  ≥20 字 0  ≥50 字 0\n"
              "\n"
              "合计 1 个商品\n"
              "  评论数：2\n"
              "  每月评论数：\n"
              "    2024-05  2\n"
              "  颜色分类：\n"
              "    黑色              1\n"
              "    白色              1\n"
              "  尺码：\n"
              "    XL                1\n"
              "  字数：≥5 字 1  ≥10 字 0  ≥20 字 0  ≥50 字 0\n");
    // With --all the total covers both stored items and all 3 reviews.
    ASSERT_EQ(test::run_built_program("quillmere-collect", "--summary --all --settings " + settings.string(), out, err),
              0);
    EXPECT_NE(slurp(out).find("合计 2 个商品\n  评论数：3\n"), std::string::npos) << slurp(out);

    // A new template, and the files again from the store alone.
    SettingsFile ini;
    ini.open(settings, "主窗口"_gbk);
    ini.write_text("组合模板"_gbk, "#买家#说#评论#\r\n"_gbk);
    ini.write_text("序号"_gbk, "2");
    EXPECT_EQ(test::run_built_program("quillmere-collect", "--from-store --settings " + settings.string(), "/dev/null",
                                      err),
              0)
        << slurp(err);
    // The new template is applied to the stored reviews. The review's newline comes out as CRLF,
    // and the file is in GBK.
    EXPECT_EQ(slurp(h.dir() / "out" / "导出的.txt"), utf8_to_gbk("甲说好看,值\r\n不错\r\n乙说一般\r\n"));
    // Still 4 requests, the same as after the first collection, so --from-store asked the
    // marketplace for nothing.
    EXPECT_EQ(h.requests("50000041").size(), 4u);
    EXPECT_EQ(ini.read_text("序号"_gbk), "2");
}

}  // namespace
}  // namespace qm
