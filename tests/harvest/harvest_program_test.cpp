// Runs the built quillmere-harvest program against the simulated marketplace.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "keyword_harness.h"
#include "support/built_programs.h"
#include "settings/settings_file.h"
#include "web/cookie_jar.h"
#include "web/shared_cookies.h"
#include "web/web_access.h"
#include "support/test_temp_path.h"

namespace qm {
namespace {

using test::id_lines;
using test::ids;
using test::KeywordHarness;
using test::search;

using test::slurp;

std::filesystem::path program(const char* name) { return test::built_program(name); }

int run_program(const char* name, const std::string& arguments, const std::filesystem::path& out,
                const std::filesystem::path& err) {
    return test::run_built_program(name, arguments, out, err);
}

// The section "关键词采" as the window would have saved it, and the proxy.
void write_settings(KeywordHarness& h, const std::string& page_count, const std::string& output_path) {
    SettingsFile settings;
    settings.open(h.dir() / "settings.ini", "关键词采"_gbk);
    settings.write_number("排序"_gbk, 1);
    settings.write_text("页数"_gbk, page_count);
    settings.write_text("关键词"_gbk, "连衣裙"_gbk);
    settings.write_text("保存"_gbk, output_path);
    settings.set_section("网络"_gbk);
    settings.write_text("代理"_gbk, h.sim().proxy());
}

TEST(HarvestProgram, HarvestsTheKeywordOfTheSettingsFile) {
    ASSERT_TRUE(std::filesystem::exists(program("quillmere-harvest"))) << program("quillmere-harvest");
    sim::Fixture f;
    f.searches.push_back(search("连衣裙", ids(9000001, 50), "sale-desc"));
    KeywordHarness h(std::move(f));
    write_settings(h, "2", h.path());
    const auto out = h.dir() / "stdout.txt";
    const auto err = h.dir() / "stderr.txt";
    const std::string settings = "--settings " + (h.dir() / "settings.ini").string();

    ASSERT_EQ(run_program("quillmere-harvest", "--keyword " + settings, out, err), 0) << slurp(err);
    EXPECT_EQ(h.file().value_or(""), id_lines(ids(9000001, 50)));
    EXPECT_EQ(slurp(err), "正在采第 1 页  已采总数 0\n正在采第 2 页  已采总数 40\n采集完成！共 50 个宝贝\n"
                          "OK！总采集了 50 条宝贝！\n\n您可以在【主界面-第一步-商品ID文件】选择当前采集数据保存到的文件！\n"
                          "商品ID文件：" + gbk_to_utf8(h.path()) + "\n");
    EXPECT_EQ(slurp(out), "");
    for (const std::string& target : h.searches()) EXPECT_NE(target.find("&sort=sale-desc&"), std::string::npos);

    // --proxy wins over the settings file's proxy. Nobody listens there: no
    // page is read, status 3, the pages named, the earlier file kept whole.
    h.sim().clear_log();
    EXPECT_EQ(run_program("quillmere-harvest", "--keyword --proxy 127.0.0.1:1 " + settings, out, err), 3);
    EXPECT_TRUE(h.searches().empty());
    EXPECT_EQ(h.file().value_or("<none>"), id_lines(ids(9000001, 50)));
    EXPECT_NE(slurp(err).find("有 2 页未能读取：第 1 页（无法连接代理服务器或网站）"), std::string::npos) << slurp(err);
    EXPECT_EQ(slurp(err).find("商品ID文件："), std::string::npos) << slurp(err);

    // A full disk: the file named with the reason, status 3.
    if (std::filesystem::exists("/dev/full")) {
        write_settings(h, "1", "/dev/full");
        EXPECT_EQ(run_program("quillmere-harvest", "--keyword " + settings, out, err), 3);
        EXPECT_NE(slurp(err).find("商品ID文件未能写入：/dev/full（"), std::string::npos) << slurp(err);
    }

    // An output file that cannot be created: its message, status 2, no request.
    h.sim().clear_log();
    write_settings(h, "2", KeywordHarness::gbk(h.dir() / "没有" / "ids.txt"));
    EXPECT_EQ(run_program("quillmere-harvest", "--keyword " + settings, out, err), 2);
    EXPECT_NE(slurp(err).find("无法创建保存文件：" + (h.dir() / "没有" / "ids.txt").string()), std::string::npos);
    EXPECT_TRUE(h.searches().empty());
}

// The rules file beside the settings file changes how the search is asked
// for; a broken line of it is said on standard error and the rest counts.
TEST(HarvestProgram, TheKeywordHarvestReadsTheRulesFile) {
    sim::Fixture f;
    f.searches.push_back(search("连衣裙", ids(9000001, 50), ""));
    KeywordHarness h(std::move(f));
    write_settings(h, "2", h.path());
    std::ofstream(h.dir() / "市场规则.ini", std::ios::binary)
        << utf8_to_gbk("[关键词搜索]\r\n地址=http://s.taobao.com/search?q={关键词}&sort={排序}&s={偏移}&v=2\r\n"
                       "排序销量=sales-v2\r\n每页偏移=0\r\n");
    const auto out = h.dir() / "stdout.txt";
    const auto err = h.dir() / "stderr.txt";
    ASSERT_EQ(run_program("quillmere-harvest", "--keyword --settings " + (h.dir() / "settings.ini").string(), out, err),
              0)
        << slurp(err);
    EXPECT_EQ(h.searches(), (std::vector<std::string>{"http://s.taobao.com/search?q=%C1%AC%D2%C2%C8%B9&sort=sales-v2&s=0&v=2",
                                                      "http://s.taobao.com/search?q=%C1%AC%D2%C2%C8%B9&sort=sales-v2&s=40&v=2"}));
    EXPECT_EQ(h.file().value_or(""), id_lines(ids(9000001, 50)));
    EXPECT_NE(slurp(err).find("市场规则文件 " + (h.dir() / "市场规则.ini").string() +
                              " 第 4 行：[关键词搜索] 每页偏移：应为 1 到 10000 之间的整数；此项使用内置值。\n"),
              std::string::npos)
        << slurp(err);
}

// Ctrl-C is the second press of the collect button: the harvest ends early,
// keeps what it wrote and ends with status 0.
TEST(HarvestProgram, AnInterruptStopsTheHarvest) {
    sim::Fixture f;
    f.searches.push_back(search("连衣裙", ids(9000001, 120)));
    sim::Fault slow;
    slow.kind = sim::FaultKind::Delay;
    slow.match = "&s=40";
    slow.delay_ms = 400;
    f.path_faults.push_back(slow);
    KeywordHarness h(std::move(f));
    write_settings(h, "3", h.path());
    const auto err = h.dir() / "stderr.txt";

    const pid_t child = test::start_built_program(
        "quillmere-harvest", {"--keyword", "--settings", (h.dir() / "settings.ini").string()}, err);
    ASSERT_GE(child, 0);
    // Interrupt while the slow second page is on its way: it is asked for as
    // soon as the first is in, whose entries then take well under the 100 ms
    // given here; the second page takes 400.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (h.searches().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << slurp(err);
    EXPECT_EQ(WEXITSTATUS(status), 0) << slurp(err);
    EXPECT_EQ(h.file().value_or(""), id_lines(ids(9000001, 41)));
    EXPECT_EQ(h.searches().size(), 2u);
    EXPECT_NE(slurp(err).find("OK！总采集了 41 条宝贝！"), std::string::npos) << slurp(err);
}

// Two programs on one cookie file: the window signs out while a headless
// harvest that read the sign-in at its start is still running; the harvest's
// end does not bring the sign-in back.
TEST(HarvestProgram, ASignOutElsewhereSurvivesTheHarvestsEnd) {
    sim::Fixture f;
    f.searches.push_back(search("连衣裙", ids(9000001, 120)));
    sim::Fault slow;
    slow.kind = sim::FaultKind::Delay;
    slow.match = "&s=40";
    slow.delay_ms = 800;
    f.path_faults.push_back(slow);
    KeywordHarness h(std::move(f));
    write_settings(h, "3", h.path());
    const std::filesystem::path cookie_file = cookie_file_beside(h.dir() / "settings.ini");
    Cookie signed_in;
    signed_in.domain = "taobao.com";
    signed_in.subdomains = true;
    signed_in.name = "_nk_";
    signed_in.value = "seller";
    signed_in.expires = std::time(nullptr) + 86400;
    ASSERT_TRUE(write_cookie_file(cookie_file, {signed_in}, std::time(nullptr)).ok);

    const auto err = h.dir() / "stderr.txt";
    const pid_t child = test::start_built_program(
        "quillmere-harvest", {"--keyword", "--settings", (h.dir() / "settings.ini").string()}, err);
    ASSERT_GE(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (h.searches().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(h.searches().size(), 2u);
    ASSERT_NE(h.sim().log().front().header("Cookie").find("_nk_=seller"), std::string::npos);

    // The window's sign-out, while the harvest waits for its slow page.
    {
        WebAccess web;
        SharedCookies window(web, cookie_file);
        EXPECT_EQ(window.load(std::time(nullptr)), "");
        ASSERT_TRUE(window.sign_out(std::time(nullptr)).ok);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << slurp(err);
    EXPECT_EQ(h.searches().size(), 3u);
    EXPECT_TRUE(read_cookie_file(cookie_file, std::time(nullptr)).cookies.empty()) << slurp(cookie_file);
}

// The marketplace's check ends the harvest with status 3 and points to
// signing in, as the collection does.
TEST(HarvestProgram, TheMarketplacesCheckEndsTheHarvestWithStatus3) {
    sim::Fixture f;
    f.searches.push_back(search("连衣裙", ids(9000001, 120)));
    sim::Fault check;
    check.kind = sim::FaultKind::AntiRobot;
    check.match = "s.taobao.com/search";
    check.after = 1;
    f.path_faults.push_back(check);
    KeywordHarness h(std::move(f));
    write_settings(h, "3", h.path());
    const auto out = h.dir() / "stdout.txt";
    const auto err = h.dir() / "stderr.txt";
    EXPECT_EQ(run_program("quillmere-harvest", "--keyword --settings " + (h.dir() / "settings.ini").string(), out, err),
              3);
    EXPECT_EQ(h.file().value_or(""), id_lines(ids(9000001, 40)));
    EXPECT_NE(slurp(err).find("淘宝在第 1 页之后要求安全验证"), std::string::npos) << slurp(err);
    EXPECT_NE(slurp(err).find("登录淘宝"), std::string::npos) << slurp(err);
}

TEST(HarvestProgram, UsageOnHelpAndOnBadArguments) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto out = dir / "qm_harvest_args_out.txt";
    const auto err = dir / "qm_harvest_args_err.txt";
    for (const char* name : {"quillmere-harvest", "quillmere-collect"}) {
        EXPECT_EQ(run_program(name, "--help", out, err), 0) << name;
        EXPECT_TRUE(slurp(out).starts_with(std::string("usage: ") + name)) << name;
        EXPECT_EQ(slurp(err), "") << name;
    }
    for (const char* arguments : {"", "--bogus", "--keyword --settings", "--keyword --proxy", "--keyword extra",
                                  "--settings x.ini"}) {
        EXPECT_EQ(run_program("quillmere-harvest", arguments, out, err), 64) << arguments;
        EXPECT_TRUE(slurp(err).starts_with("usage: quillmere-harvest --keyword")) << arguments;
        EXPECT_EQ(slurp(out), "") << arguments;
    }
    std::filesystem::remove(out);
    std::filesystem::remove(err);
}

// The keyword harvest reads pages with the fetcher alone: it starts without
// the window toolkit's libraries, which only the shop harvest's own program
// loads. The dynamic loader lists what the program would load.
TEST(HarvestProgram, TheKeywordHarvestLoadsNoWindowLibraries) {
    const std::filesystem::path dir = test::test_temp_path("qm_harvest_program_libraries");
    std::filesystem::create_directories(dir);
    const std::string command = "LD_TRACE_LOADED_OBJECTS=1 " + program("quillmere-harvest").string() + " >" +
                                (dir / "libraries.txt").string() + " 2>&1 </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string libraries = slurp(dir / "libraries.txt");
    EXPECT_NE(libraries.find("libcurl"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt6"), std::string::npos) << libraries;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qm
