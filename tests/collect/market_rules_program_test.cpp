// quillmere-collect with the marketplace's rules: --print-rules, --diagnose,
// and the rules file beside the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "market/rules_file.h"
#include "settings/settings_file.h"
#include "sim_harness.h"
#include "support/built_programs.h"
#include "support/test_temp_path.h"

namespace qm {
namespace {

using test::item;
using test::SimHarness;
using test::slurp;

int run_program(const std::string& arguments, const std::filesystem::path& out,
                const std::filesystem::path& err) {
    return test::run_built_program("quillmere-collect", arguments, out, err);
}

sim::Fixture market(bool renamed) {
    sim::Fixture f;
    f.page_size = 2;
    f.items.push_back(item("23274328099", sim::Market::Taobao, "淘宝商品", 3, "淘宝评论 "));
    f.items.push_back(item("41000000001", sim::Market::Tmall, "天猫商品", 3, "天猫评论 "));
    f.renamed_markers = renamed;
    return f;
}

// Settings for a run over the harness's item list and output folder.
std::filesystem::path write_settings(SimHarness& h) {
    const auto path = h.dir() / "settings.ini";
    SettingsFile settings;
    settings.open(path, "主窗口"_gbk);
    settings.write_text("宝贝文件"_gbk, SimHarness::gbk(h.dir() / "items.txt"));
    settings.write_text("保存目录"_gbk, SimHarness::gbk(h.dir() / "out"));
    settings.write_text("最少字数"_gbk, "0");
    settings.write_text("采集页数"_gbk, "0");
    settings.write_text("组合模板"_gbk, "#评论#\r\n"_gbk);
    settings.write_bool("标题打乱"_gbk, false);
    settings.write_bool("内容打乱"_gbk, false);
    settings.write_text("序号"_gbk, "1");
    settings.set_section("网络"_gbk);
    settings.write_text("代理"_gbk, h.sim().proxy());
    return path;
}

// What the user saves as the rules file: the printed description with the
// two renamed markers changed.
std::string mended_rules(std::string printed) {
    const auto change = [&](const std::string& from, const std::string& to) {
        const size_t at = printed.find(utf8_to_gbk(from));
        ASSERT_NE(at, std::string::npos) << from;
        printed.replace(at, utf8_to_gbk(from).size(), utf8_to_gbk(to));
    };
    change("卖家ID备用左=userid=\r\n", "卖家ID备用左=sellerNumId=\r\n");
    change("评论左=\"\"rateContent\":\"\"\r\n", "评论左=\"\"reviewText\":\"\"\r\n");
    return printed;
}

TEST(MarketRulesProgram, PrintRulesWritesTheBuiltInDescription) {
    SimHarness h(market(false));
    const auto out = h.dir() / "rules.ini";
    const auto err = h.dir() / "err.txt";
    ASSERT_EQ(run_program("--print-rules", out, err), 0) << slurp(err);
    EXPECT_EQ(slurp(out), print_market_rules(MarketRules()));
    EXPECT_EQ(slurp(err), "");
}

// The diagnosis of each renamed marker: every request with its status, the
// marker that is missing and where it was expected, status 3; nothing is
// written, the settings file is left as it was.
TEST(MarketRulesProgram, DiagnoseNamesTheMissingMarker) {
    SimHarness h(market(true));
    const auto settings = write_settings(h);
    const std::string settings_before = slurp(settings);
    const auto out = h.dir() / "out.txt";
    const auto err = h.dir() / "err.txt";
    const std::string with_settings = " --settings " + settings.string();

    ASSERT_EQ(run_program("--diagnose 41000000001" + with_settings, out, err), 3) << slurp(err);
    std::string printed = slurp(out);
    EXPECT_NE(
        printed.find(
            "请求评论页第 1 页：http://rate.tmall.com/list_detail_rate.htm?itemId=41000000001"),
        std::string::npos)
        << printed;
    EXPECT_NE(printed.find("  状态 200，"), std::string::npos) << printed;
    EXPECT_NE(printed.find("    评论左 标记 \"rateContent\":\"：没有找到"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("翻页结束：第 3 页的第一条记录与上一页的相同"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("  没有找到的标记：\"rateContent\":\"\n  应在此处（第 "),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("{\"aliMallSeller\":false"), std::string::npos)
        << "the excerpt: " << printed;
    EXPECT_NE(printed.find("失败的步骤：天猫评论页的记录中不再含有评论标记 \"rateContent\":\"\n"),
              std::string::npos)
        << printed;

    ASSERT_EQ(
        run_program("--diagnose http://item.taobao.com/item.htm?id=23274328099" + with_settings,
                    out, err),
        3);
    printed = slurp(out);
    EXPECT_NE(printed.find("  卖家ID备用左 标记 userid=：没有找到"), std::string::npos) << printed;
    EXPECT_NE(printed.find("失败的步骤：商品页中找不到卖家ID标记 userid: ' 或 userid=\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("请求评论页"), std::string::npos)
        << "no review page without a seller: " << printed;

    EXPECT_EQ(h.output_count(), 0u);
    EXPECT_EQ(slurp(settings), settings_before);
}

// A rules file saved from --print-rules with the two new markers: the run
// against the renamed marketplace writes exactly what a run against the
// unchanged one wrote. A broken line of it is reported with its file and line.
TEST(MarketRulesProgram, ARulesFileBesideTheSettingsMendsTheRun) {
    const auto out = test::test_temp_path("qm_rules_program_out.txt");
    const auto err = test::test_temp_path("qm_rules_program_err.txt");
    std::optional<std::string> taobao, tmall;
    {
        SimHarness h(market(false));
        h.write_items("23274328099\n41000000001\n");
        const auto settings = write_settings(h);
        ASSERT_EQ(run_program("--settings " + settings.string(), out, err), 0) << slurp(err);
        taobao = h.output("淘宝商品");
        tmall = h.output("天猫商品");
        ASSERT_TRUE(taobao && tmall) << slurp(err);
    }
    SimHarness h(market(true));
    h.write_items("23274328099\n41000000001\n");
    const auto settings = write_settings(h);
    ASSERT_EQ(run_program("--settings " + settings.string(), out, err), 3);
    EXPECT_NE(slurp(err).find("第 1 行失败在：商品页中找不到卖家ID标记"), std::string::npos)
        << slurp(err);

    ASSERT_EQ(run_program("--print-rules", out, err), 0);
    std::string text = mended_rules(slurp(out));
    const std::string sign_in =
        utf8_to_gbk("登录地址=https://login.taobao.com/member/login.jhtml\r\n");
    ASSERT_TRUE(text.ends_with(sign_in));  // the last line, whose number is the count of lines
    text.replace(text.size() - sign_in.size(), sign_in.size(),
                 utf8_to_gbk("登录地址=https://example.com/\r\n"));
    const auto rules = rules_file_beside(settings);
    std::ofstream(rules, std::ios::binary) << text;
    write_settings(h);
    ASSERT_EQ(run_program("--settings " + settings.string(), out, err), 0) << slurp(err);
    EXPECT_EQ(h.output("淘宝商品"), taobao);
    EXPECT_EQ(h.output("天猫商品"), tmall);
    EXPECT_NE(slurp(err).find(
                  "市场规则文件 " + rules.string() + " 第 " +
                  std::to_string(std::count(text.begin(), text.end(), '\n')) +
                  " 行：[验证] 登录地址：地址的主机“example.com”不在 taobao.com 或 tmall.com 之下；"
                  "此项使用内置值。\n"),
              std::string::npos)
        << slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
}

}  // namespace
}  // namespace qm
