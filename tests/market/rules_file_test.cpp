#include "market/rules_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "text/gbk.h"
#include "support/test_temp_path.h"

namespace qm {
namespace {

std::string u(std::string_view gbk) {
    return gbk_to_utf8(gbk);
}
std::string g(std::string_view utf8) {
    return utf8_to_gbk(utf8);
}

// The printed description is a rules file that reads back as the built-in
// one, line by line in CR LF, and every value survives the INI's trimming
// and unquoting.
TEST(RulesFile, PrintedRulesReadBackAsTheBuiltInOnes) {
    const std::string printed = print_market_rules(MarketRules());
    for (size_t i = 0; i < printed.size(); ++i) {
        if (printed[i] != '\n') continue;
        ASSERT_TRUE(i > 0 && printed[i - 1] == '\r') << "bare LF at " << i;
    }
    EXPECT_EQ(u(printed).find("\xEF\xBF\xBD"), std::string::npos) << "not GBK throughout";

    std::vector<RulesProblem> problems;
    const MarketRules read = read_market_rules(printed, problems);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : u(problems[0].why));
    EXPECT_EQ(print_market_rules(read), printed);

    // Values the INI would otherwise change come out quoted.
    EXPECT_NE(printed.find(g("评论左=\"\"rateContent\":\"\"\r\n")), std::string::npos);
    EXPECT_NE(printed.find(g("总数左=\"共搜索到 \"\r\n")), std::string::npos);
    EXPECT_NE(printed.find(g("卖家ID右='\r\n")), std::string::npos);
    EXPECT_NE(printed.find(g("结束标记=,\"comments\":null})\r\n")), std::string::npos);
    EXPECT_NE(printed.find(g(
                  "地址=http://rate.tmall.com/list_detail_rate.htm?itemId={商品ID}&spuId=&sellerId="
                  "{卖家ID}&order=0&forShop=1&append=0&currentPage={页码}&ismore=1&content=1\r\n")),
              std::string::npos);
}

// An entry given in the file replaces the built-in one; the others stay, and
// names match with ASCII letters in any case, as in the settings file.
TEST(RulesFile, EntriesOfTheFileOverrideByName) {
    const std::string text = g("; 只改两项\r\n"
                               "[天猫评论]\r\n"
                               "评论左 = \"\"reviewText\":\"\"\r\n"
                               "首条重复即结束=假\r\n"
                               "\n"
                               "[商品页]\n"
                               "卖家id备用左=sellerNumId=\n"
                               "[关键词搜索]\r\n"
                               "每页偏移=44\r\n"
                               "[验证]\r\n"
                               "标记=slide_check|请拖动滑块\r\n") +
                             // A character whose second byte is "|" is not cut.
                             "\xCD\xF8\xD6\xB7\xB1\xEA\xBC\xC7=a|\x81\x7C\r\n";
    std::vector<RulesProblem> problems;
    const MarketRules rules = read_market_rules(text, problems);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : u(problems[0].why));
    const MarketRules built_in;
    EXPECT_EQ(rules.tmall_reviews.content_left, "\"reviewText\":\"");
    EXPECT_FALSE(rules.tmall_reviews.ends_on_repeated_first);
    EXPECT_EQ(rules.item.seller_left_2, "sellerNumId=");
    EXPECT_EQ(rules.search.page_step, 44);
    EXPECT_EQ(rules.verification.exact_markers,
              (std::vector<std::string>{"slide_check", g("请拖动滑块")}));
    EXPECT_EQ(rules.verification.host_markers, (std::vector<std::string>{"a", "\x81\x7C"}));
    EXPECT_EQ(rules.tmall_reviews.content_right, built_in.tmall_reviews.content_right);
    EXPECT_EQ(rules.taobao_reviews.content_left, built_in.taobao_reviews.content_left);
    EXPECT_EQ(rules.item.seller_left, built_in.item.seller_left);
}

// Each broken line is reported once with its line number and why; the entry
// keeps its built-in value, and the good lines around it still count.
TEST(RulesFile, BrokenLinesAreReportedAndTheBuiltInValueUsed) {
    struct Case {
        const char* name;
        std::string line;  // GBK, put as line 3 of the [天猫评论] section's file
        std::string why;   // UTF-8 piece of the reason
    };
    const Case cases[] = {
        {"unknown key", g("评论左边=x"), "未知的键“评论左边”"},
        {"address without its page number",
         g("地址=http://rate.tmall.com/list_detail_rate.htm?itemId={商品ID}"),
         "地址缺少占位符 {页码}"},
        {"unknown placeholder",
         g("地址=http://rate.tmall.com/l.htm?itemId={商品ID}&p={页数}&q={页码}"),
         "未知的占位符 {页数}"},
        {"address off the marketplace", g("地址=http://example.com/l.htm?itemId={商品ID}&p={页码}"),
         "不在 taobao.com 或 tmall.com 之下"},
        {"address without a scheme", g("地址=rate.tmall.com/l.htm?itemId={商品ID}&p={页码}"),
         "http://"},
        {"empty marker", g("记录左="), "标记不能为空"},
        {"empty marker in quotes", g("记录右=\"\""), "标记不能为空"},
        {"not a flag", g("首条重复即结束=是"), "应为“真”或“假”"},
        {"invalid GBK", g("评论左=") + "\x81\x20\xff", "不是有效的 GBK 文本"},
        {"no equals sign", g("评论左"), "不是“键=值”的形式"},
        {"duplicate key", g("换行=\\n"), "重复，以第 2 行为准"},
    };
    const MarketRules built_in;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            g("[天猫评论]\r\n换行=<br>\r\n") + c.line + "\r\n" + g("买家左=\"\"nick\":\"\"\r\n");
        std::vector<RulesProblem> problems;
        const MarketRules rules = read_market_rules(text, problems);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, 3);
        EXPECT_NE(u(problems[0].why).find(c.why), std::string::npos) << u(problems[0].why);
        EXPECT_EQ(rules.tmall_reviews.address, built_in.tmall_reviews.address);
        EXPECT_EQ(rules.tmall_reviews.record_left, built_in.tmall_reviews.record_left);
        EXPECT_EQ(rules.tmall_reviews.record_right, built_in.tmall_reviews.record_right);
        EXPECT_EQ(rules.tmall_reviews.content_left, built_in.tmall_reviews.content_left);
        EXPECT_TRUE(rules.tmall_reviews.ends_on_repeated_first);
        EXPECT_EQ(rules.tmall_reviews.line_break, "<br>");
        EXPECT_EQ(rules.tmall_reviews.buyer_left, "\"nick\":\"");
    }
}

// Problems outside a known section's keys.
TEST(RulesFile, UnknownSectionsAndKeysOutsideSections) {
    std::vector<RulesProblem> problems;
    read_market_rules(g("记录左=x\r\n[天猫评价]\r\n记录左=y\r\n记录右=z\r\n[店铺]\r\n列表地址=http:"
                        "//{店铺}/s.htm\r\n"),
                      problems);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].line, 1);
    EXPECT_NE(u(problems[0].why).find("不在任何节之下"), std::string::npos);
    EXPECT_EQ(problems[1].line, 2);  // its keys are not reported one by one
    EXPECT_NE(u(problems[1].why).find("未知的节 [天猫评价]"), std::string::npos);
    EXPECT_EQ(problems[2].line, 6);
    EXPECT_NE(u(problems[2].why).find("{页码}"), std::string::npos);
}

// Loading names the file in every message; a missing file is the built-in
// description without a word.
TEST(RulesFile, LoadingNamesTheFileAndLine) {
    const auto dir = test::test_temp_path("qm_rules_file_test");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = rules_file_beside(dir / "settings.ini");
    EXPECT_EQ(path.filename().string(), "市场规则.ini");

    std::vector<std::string> messages;
    load_market_rules(path, messages);
    EXPECT_TRUE(messages.empty());

    std::ofstream(path, std::ios::binary) << g("[淘宝评论]\r\n类型差评=-1\r\n记录左=\r\n");
    const MarketRules rules = load_market_rules(path, messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(u(messages[0]), "市场规则文件 " + path.string() +
                                  " 第 3 行：[淘宝评论] 记录左：标记不能为空；此项使用内置值。");
    EXPECT_EQ(rules.taobao_reviews.record_left, MarketRules().taobao_reviews.record_left);

    // A folder in its place, or a file far too big to be rules: one message, built-in rules.
    for (const bool folder : {true, false}) {
        std::filesystem::remove(path);
        if (folder)
            std::filesystem::create_directory(path);
        else
            std::ofstream(path, std::ios::binary) << std::string(2 << 20, ';');
        messages.clear();
        load_market_rules(path, messages);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(u(messages[0]).find(folder ? "无法读取" : "过大"), std::string::npos)
            << u(messages[0]);
        std::filesystem::remove_all(path);
    }
    std::filesystem::remove_all(dir);
}

// Placeholders are filled in one pass: a value is put in as it stands, and
// a "{" that is the second byte of a character starts nothing.
TEST(RulesFile, AddressesAreFilledInOnePass) {
    EXPECT_EQ(fill_address(g("http://x.taobao.com/?id={商品ID}&p={页码}"),
                           {{placeholder_item_id(), g("a{页码}")}, {placeholder_page(), "2"}}),
              g("http://x.taobao.com/?id=a{页码}&p=2"));
    const std::string trail = "\x81{";  // one GBK character whose second byte is "{"
    EXPECT_EQ(fill_address(trail + g("商品ID}"), {{"{" + g("商品ID}"), "7"}}),
              trail + g("商品ID}"));
    EXPECT_EQ(fill_address(g("{商品ID}{商品ID}"), {{placeholder_item_id(), "7"}}), "77");
    // A brace that starts no placeholder is text; a lone lead byte at the end is kept.
    EXPECT_EQ(fill_address(g("{x}{页码}"), {{placeholder_page(), "2"}}), "{x}2");
    EXPECT_EQ(fill_address(g("{页码}a") + "\x81", {{placeholder_page(), "2"}}), "2a\x81");
    EXPECT_EQ(fill_address("", {{placeholder_page(), "2"}}), "");
    // Runs of high bytes before a brace: after an even run it is a brace,
    // after an odd one the second byte of a character.
    const std::string page = g("{页码}");
    const struct {
        std::string before;
        bool filled;
    } runs[] = {
        {"\xB0\xA1", true}, {"\xB0\xA1\xB0", false}, {"a\x81", false}, {"\x81\x81\x81\x81", true}, {page + "\x81", false},
    };
    for (const auto& r : runs) {
        const std::string before = fill_address(r.before, {{placeholder_page(), "2"}});
        EXPECT_EQ(fill_address(r.before + page, {{placeholder_page(), "2"}}), before + (r.filled ? "2" : page))
            << testing::PrintToString(r.before);
    }
}

}  // namespace
}  // namespace qm
