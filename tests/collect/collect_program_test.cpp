// Runs the built quillmere-collect program against the simulated marketplace.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/settings_file.h"
#include "sim_harness.h"
#include "support/built_programs.h"

namespace qm {
namespace {

using test::item;
using test::SimHarness;

using test::slurp;

// Resolves the built quillmere-collect executable.
std::filesystem::path program() { return test::built_program("quillmere-collect"); }

// Returns the program's exit status. stdout and stderr are written to the given files.
int run_program(const std::string& arguments, const std::filesystem::path& out, const std::filesystem::path& err) {
    return test::run_built_program("quillmere-collect", arguments, out, err);
}

TEST(CollectProgram, RunsTheCollectionAndStoresTheNextStartIndex) {
    ASSERT_TRUE(std::filesystem::exists(program())) << program();
    sim::Fixture f;
    f.page_size = 5;
    f.items.push_back(item("50000001", sim::Market::Taobao, "第一件", 7, "一号评论 "));
    f.items.push_back(item("50000002", sim::Market::Tmall, "第二件", 3, "二号评论 "));
    f.items.push_back(item("50000003", sim::Market::Taobao, "第三件", 2));
    SimHarness h(std::move(f));
    h.write_items("50000001\r\n50000002\r\n50000003\r\n");

    SettingsFile settings;
    settings.open(h.dir() / "settings.ini", "主窗口"_gbk);
    settings.write_text("宝贝文件"_gbk, SimHarness::gbk(h.dir() / "items.txt"));
    settings.write_text("保存目录"_gbk, SimHarness::gbk(h.dir() / "out"));
    settings.write_text("最少字数"_gbk, "0");
    settings.write_text("采集页数"_gbk, "0");
    settings.write_number("评论类型"_gbk, 0);
    settings.write_text("组合模板"_gbk, "#评论#\r\n"_gbk);
    settings.write_bool("标题打乱"_gbk, false);
    settings.write_bool("内容打乱"_gbk, false);
    // 序号 is the 1-based line of the item list where collection starts.
    settings.write_text("序号"_gbk, "2");
    settings.set_section("网络"_gbk);
    settings.write_text("代理"_gbk, h.sim().proxy());

    const auto out = h.dir() / "stdout.txt";
    const auto err = h.dir() / "stderr.txt";
    ASSERT_EQ(run_program("--settings " + (h.dir() / "settings.ini").string(), out, err), 0) << slurp(err);
    EXPECT_FALSE(h.output("第一件"));
    // Three reviews, each rendered through the #评论# template with CRLF endings and written in GBK.
    EXPECT_EQ(h.output("第二件").value_or(""), utf8_to_gbk("二号评论 1\r\n二号评论 2\r\n二号评论 3\r\n"));
    EXPECT_TRUE(h.output("第三件"));
    settings.set_section("主窗口"_gbk);
    EXPECT_EQ(settings.read_text("序号"_gbk), "4");
    const std::string progress = slurp(err);
    // Progress messages go to stderr. This is one of the progress lines printed during the run.
    EXPECT_NE(progress.find("停止..已生成 1 篇|正采集 1 页\n"), std::string::npos) << progress;
    EXPECT_NE(progress.find("采集完成！"), std::string::npos) << progress;
    // A collection run prints nothing to stdout.
    EXPECT_EQ(slurp(out), "");

    // The item list is gone: its message, status 2, and the start index stays.
    std::filesystem::remove(h.dir() / "items.txt");
    // Status 2 is the code for an item list that cannot be found.
    EXPECT_EQ(run_program("--settings " + (h.dir() / "settings.ini").string(), out, err), 2);
    EXPECT_NE(slurp(err).find("请先选择保存商品ID或商品地址的文本文件！"), std::string::npos);
    EXPECT_EQ(settings.read_text("序号"_gbk), "4");
}

// With the quick-preview setting on, the rendered reviews go to stdout and no output files are
// written.
TEST(CollectProgram, PreviewGoesToStandardOutput) {
    sim::Fixture f;
    f.page_size = 5;
    f.items.push_back(item("50000011", sim::Market::Taobao, "预览", 2, "预览评论 "));
    SimHarness h(std::move(f));
    h.write_items("50000011\n");
    SettingsFile settings;
    settings.open(h.dir() / "settings.ini", "主窗口"_gbk);
    settings.write_text("宝贝文件"_gbk, SimHarness::gbk(h.dir() / "items.txt"));
    settings.write_text("组合模板"_gbk, "#评论#\r\n"_gbk);
    settings.write_text("最少字数"_gbk, "0");
    settings.write_number("评论类型"_gbk, 0);
    // Turns on preview mode, which sends the reviews to stdout as checked below.
    settings.write_bool("仅信息框快速预览"_gbk, true);
    settings.write_bool("内容打乱"_gbk, false);
    const auto out = h.dir() / "stdout.txt";
    const auto err = h.dir() / "stderr.txt";
    ASSERT_EQ(run_program("--proxy " + h.sim().proxy() + " --settings " + (h.dir() / "settings.ini").string(),
                          out, err),
              0)
        << slurp(err);
    // Each preview line ends in a plain LF, although the template ends in CRLF.
    EXPECT_EQ(slurp(out), "预览评论 1\n预览评论 2\n");
    EXPECT_EQ(h.output_count(), 0u);
}

// Ctrl-C is the second click on the start button: the item in progress is
// still written, the run ends with status 0 and the next run resumes after it.
TEST(CollectProgram, FirstInterruptStopsAfterTheItemInProgress) {
    sim::Fixture f;
    f.page_size = 5;
    // 20 reviews at 5 per page make 4 pages. Each review-list request is delayed 300 ms, which
    // leaves time to interrupt after the first page.
    f.items.push_back(item("50000021", sim::Market::Taobao, "慢的", 20, "慢评论 "));
    sim::Fault slow;
    slow.kind = sim::FaultKind::Delay;
    slow.where = sim::FaultWhere::ReviewList;
    slow.delay_ms = 300;
    f.items.back().faults.push_back(slow);
    f.items.push_back(item("50000022", sim::Market::Taobao, "之后的", 2));
    SimHarness h(std::move(f));
    h.write_items("50000021\n50000022\n");
    SettingsFile settings;
    settings.open(h.dir() / "settings.ini", "主窗口"_gbk);
    settings.write_text("宝贝文件"_gbk, SimHarness::gbk(h.dir() / "items.txt"));
    settings.write_text("保存目录"_gbk, SimHarness::gbk(h.dir() / "out"));
    settings.write_text("组合模板"_gbk, "#评论#\r\n"_gbk);
    settings.write_text("最少字数"_gbk, "0");
    settings.write_text("采集页数"_gbk, "0");
    settings.write_number("评论类型"_gbk, 0);
    settings.write_bool("标题打乱"_gbk, false);
    settings.write_bool("内容打乱"_gbk, false);
    const auto err = h.dir() / "stderr.txt";

    // The child is started without waiting for it, and its stderr goes to `err` so its progress
    // can be polled.
    const pid_t child = test::start_built_program(
        "quillmere-collect", {"--proxy", h.sim().proxy(), "--settings", (h.dir() / "settings.ini").string()}, err);
    ASSERT_GE(child, 0);
    // Interrupt once the first review page of the slow item has been asked for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls stderr every 20 ms for the first-page message, giving up after 20 s.
    while (slurp(err).find("正采集 1 页") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // SIGINT, unlike SIGKILL, lets the program finish the item in progress and exit normally.
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << slurp(err);
    EXPECT_EQ(WEXITSTATUS(status), 0) << slurp(err);

    const auto written = h.output("慢的");
    ASSERT_TRUE(written) << slurp(err);
    EXPECT_NE(written->find(utf8_to_gbk("慢评论 1")), std::string::npos);
    // The last review never appears, so the program stopped paging once it was interrupted.
    EXPECT_EQ(written->find(utf8_to_gbk("慢评论 20")), std::string::npos);  // paging stopped early
    EXPECT_FALSE(h.output("之后的"));
    settings.set_section("主窗口"_gbk);
    EXPECT_EQ(settings.read_text("序号"_gbk), "2");
    EXPECT_NE(slurp(err).find("采集完成！"), std::string::npos) << slurp(err);
}

// A settings file for the harness's item list and output folder, through
// `proxy`; returns its path.
std::string write_settings(SimHarness& h, const std::string& proxy) {
    // Always writes h.dir()/settings.ini, so each call overwrites the same file.
    SettingsFile settings;
    settings.open(h.dir() / "settings.ini", "主窗口"_gbk);
    settings.write_text("宝贝文件"_gbk, SimHarness::gbk(h.dir() / "items.txt"));
    settings.write_text("保存目录"_gbk, SimHarness::gbk(h.dir() / "out"));
    settings.write_text("组合模板"_gbk, "#评论#\r\n"_gbk);
    settings.write_text("最少字数"_gbk, "0");
    settings.write_text("采集页数"_gbk, "0");
    settings.write_number("评论类型"_gbk, 0);
    settings.write_bool("标题打乱"_gbk, false);
    settings.write_bool("内容打乱"_gbk, false);
    settings.set_section("网络"_gbk);
    settings.write_text("代理"_gbk, proxy);
    return (h.dir() / "settings.ini").string();
}

// A run in which items could not be read ends with status 3 and names their
// lines; the next start index is stored all the same.
TEST(CollectProgram, ItemsThatCannotBeReadGiveStatus3) {
    // An empty fixture: nothing is served for these items.
    SimHarness h(sim::Fixture{});
    h.write_items("50000031\n50000032\n");
    // An address with no listener, so every request for an item page fails.
    const std::string settings_path = write_settings(h, "127.0.0.1:1");  // nothing listens there
    const auto out = h.dir() / "stdout.txt";
    const auto err = h.dir() / "stderr.txt";
    EXPECT_EQ(run_program("--settings " + settings_path, out, err), 3) << slurp(err);
    // The run still completes, then lists the failed items by line number in the item list.
    EXPECT_NE(slurp(err).find("采集完成！\n有 2 个商品的商品页未能读取，没有采集：第 1、2 行。"), std::string::npos)
        << slurp(err);
    SettingsFile settings;
    settings.open(std::filesystem::path(settings_path), "主窗口"_gbk);
    // Both lines were attempted, so the index moves past them to 3.
    EXPECT_EQ(settings.read_text("序号"_gbk), "3");
}

// The window program's sign-in, kept in the cookie file beside the settings,
// goes with every request of a headless run; a damaged entry is said once.
TEST(CollectProgram, TheSignInOfTheCookieFileGoesWithTheRequests) {
    sim::Fixture f;
    f.items.push_back(item("50000041", sim::Market::Taobao, "登录后", 2));
    SimHarness h(std::move(f));
    h.write_items("50000041\n");
    const std::string settings_path = write_settings(h, h.sim().proxy());
    // The first line is a tab-separated Netscape cookie entry (domain, subdomain flag, path,
    // secure flag, expiry, name, value). The second line is unreadable.
    std::ofstream(h.dir() / "quillmere-cookies.txt")
        << ".taobao.com\tTRUE\t/\tFALSE\t4000000000\tcookie2\tsigned\n"
        << "damaged line\n";
    const auto out = h.dir() / "stdout.txt";
    const auto err = h.dir() / "stderr.txt";
    ASSERT_EQ(run_program("--settings " + settings_path, out, err), 0) << slurp(err);
    const std::string said = slurp(err);
    // The unreadable entry is reported by count.
    EXPECT_NE(said.find("登录信息文件中有 1 条无法读取"), std::string::npos) << said;
    const auto log = h.sim().log();
    ASSERT_FALSE(log.empty());
    // Every logged request carries the signed-in cookie.
    for (const auto& r : log) EXPECT_NE(r.header("Cookie").find("cookie2=signed"), std::string::npos) << r.target;
    // Written back without what could not be read.
    EXPECT_EQ(slurp(h.dir() / "quillmere-cookies.txt").find("damaged"), std::string::npos);
    EXPECT_NE(slurp(h.dir() / "quillmere-cookies.txt").find("cookie2\tsigned"), std::string::npos);
}

// Headless, the check ends the item as before, and the run says how to get past it next time.
TEST(CollectProgram, AnItemStoppedByTheCheckPointsToSigningIn) {
    // A verification check on the review list cuts the item short. The run ends with status 3, and
    // the message points to signing in.
    sim::Fixture f;
    f.items.push_back(item("50000051", sim::Market::Taobao, "被拦截", 30));
    sim::Fault check;
    check.kind = sim::FaultKind::Verify;
    check.where = sim::FaultWhere::ReviewList;
    check.after = 1;
    f.items.back().faults.push_back(check);
    SimHarness h(std::move(f));
    h.write_items("50000051\n");
    const std::string settings_path = write_settings(h, h.sim().proxy());
    const auto out = h.dir() / "stdout.txt";
    const auto err = h.dir() / "stderr.txt";
    // Stopping an item at the check counts as a failed item, giving status 3.
    EXPECT_EQ(run_program("--settings " + settings_path, out, err), 3);
    const std::string said = slurp(err);
    EXPECT_NE(said.find("1 个商品被淘宝的安全验证中止采集"), std::string::npos) << said;
    EXPECT_NE(said.find("“登录淘宝”登录一次"), std::string::npos) << said;
}

// --help prints usage to stdout, exits 0, and lists each exit status on its own indented line.
TEST(CollectProgram, HelpListsTheExitStatuses) {
    const auto dir = std::filesystem::temp_directory_path();
    EXPECT_EQ(run_program("--help", dir / "qm_help_out.txt", dir / "qm_help_err.txt"), 0);
    const std::string help = slurp(dir / "qm_help_out.txt");
    EXPECT_TRUE(help.starts_with("usage: quillmere-collect")) << help;
    // Each status must start a line with two-space indentation, so a number inside other text does
    // not count.
    for (const char* status : {"\n  0 ", "\n  2 ", "\n  3 ", "\n  64 ", "\n  130 "})
        EXPECT_NE(help.find(status), std::string::npos) << status;
}

// A settings file that cannot be used is named, instead of a message about
// the item list; the item-list message names the file it tried.
TEST(CollectProgram, PathsThatCannotBeReadAreNamed) {
    // Each of these settings paths fails with status 2, and stderr holds only a message naming the
    // path: a missing file, a folder, then an unreadable file. A usable settings file with no item
    // list gives the item-list message and the path it tried.
    SimHarness h(sim::Fixture{});
    const auto out = h.dir() / "stdout.txt";
    const auto err = h.dir() / "stderr.txt";
    const std::string missing = (h.dir() / "missing.ini").string();
    EXPECT_EQ(run_program("--settings " + missing, out, err), 2);
    EXPECT_EQ(slurp(err), "设置文件不存在：" + missing + "\n");
    EXPECT_EQ(run_program("--settings " + h.dir().string(), out, err), 2);
    EXPECT_EQ(slurp(err), "设置文件是一个文件夹：" + h.dir().string() + "\n");
    const std::string settings_path = write_settings(h, h.sim().proxy());
    if (geteuid() != 0) {  // the superuser reads anything
        // Removes every permission, so the program cannot open the file.
        std::filesystem::permissions(settings_path, std::filesystem::perms::none);
        EXPECT_EQ(run_program("--settings " + settings_path, out, err), 2);
        EXPECT_EQ(slurp(err), "设置文件无法读取：" + settings_path + "\n");
        std::filesystem::permissions(settings_path, std::filesystem::perms::owner_all);
    }
    EXPECT_EQ(run_program("--settings " + settings_path, out, err), 2);  // no items.txt
    // The item-list path comes from the settings, in h.dir(), and is printed after the message.
    EXPECT_EQ(slurp(err), "请先选择保存商品ID或商品地址的文本文件！\n商品ID文件：" + (h.dir() / "items.txt").string() + "\n");
}

// Ctrl-C while a page stalls: the page is given up at once instead of after
// its 30-second limit, and the run ends saying which item it cut short.
TEST(CollectProgram, InterruptDuringAStalledPageEndsTheRunAtOnce) {
    // The review list never answers. Only the interrupt can end the wait before the page's time
    // limit.
    sim::Fixture f;
    f.items.push_back(item("50000041", sim::Market::Taobao, "卡住的", 3));
    sim::Fault hang;
    hang.kind = sim::FaultKind::Hang;
    hang.where = sim::FaultWhere::ReviewList;
    f.items.back().faults.push_back(hang);
    SimHarness h(std::move(f));
    h.write_items("50000041\n50000042\n");
    const std::string settings_path = write_settings(h, h.sim().proxy());
    const auto err = h.dir() / "stderr.txt";
    // The item list has two lines, but the fixture has only the first item.
    const pid_t child = test::start_built_program("quillmere-collect", {"--settings", settings_path}, err);
    ASSERT_GE(child, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits until a review-list request has been logged, so the program is known to be waiting on
    // the stalled page.
    while (!h.requests("feedRateList.htm").size() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(child, SIGINT);
    // Without the stop reaching the wait this takes the page's 30 seconds.
    const auto interrupted = std::chrono::steady_clock::now();
    int status = 0;
    pid_t ended = 0;
    // WNOHANG polling allows at most 10 s for the exit, far less than the page's limit.
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - interrupted < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The child is still running: it is killed and reaped so the test does not leave it behind,
    // and the test fails.
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "still waiting 10 s after Ctrl-C\n" << slurp(err);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << slurp(err);
    // The item that was cut short is named by its line, and nothing was written for it.
    EXPECT_NE(slurp(err).find("已停止：第 1 行的商品没有采集完，未写入文件。"), std::string::npos)
        << slurp(err);
    // No request went out for the second line's item after the interrupt.
    EXPECT_TRUE(h.requests("50000042").empty());
}

TEST(CollectProgram, BadArguments) {
    const auto dir = std::filesystem::temp_directory_path();
    // An unknown option, two options without their values, and a stray positional argument. Each
    // must give status 64 with the usage text on stderr.
    for (const char* arguments : {"--bogus", "--settings", "--proxy", "extra"}) {
        EXPECT_EQ(run_program(arguments, dir / "qm_args_out.txt", dir / "qm_args_err.txt"), 64) << arguments;
        EXPECT_TRUE(slurp(dir / "qm_args_err.txt").starts_with("usage: quillmere-collect")) << arguments;
    }
}

}  // namespace
}  // namespace qm
