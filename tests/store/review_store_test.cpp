// The review store's file, its records and lists, the variant attributes it
// reads back, and the table export read back by Python's csv and json.
#include "store/review_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/review_export.h"
#include "store/variant_attributes.h"
#include "text/gbk.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Reads the whole file as raw bytes, so the comparison sees exactly what was written, line ends
// included.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ReviewStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qm-store-XXXXXX").string();
        // mkdtemp replaces the X's in place, which is why the pattern string's own buffer is
        // passed and then kept.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static StoredItem item(std::string id, std::string title = "标题"_gbk) {
        return StoredItem{std::move(id), 0, "2001", std::move(title), {}};
    }
    // The default attributes text is a lone quote, which the variant attribute cases below read as
    // no attributes at all. The key comes from record_key over the ID, buyer, date and content, so
    // two records with no ID but the same buyer, date and content get the same key.
    static StoredRecord record(std::string id, std::string content, std::string attributes = "\"") {
        StoredRecord r;
        r.key = record_key(id, "买家"_gbk, "2024-05-06", content);
        r.content = std::move(content);
        r.buyer = "买家"_gbk;
        r.date = "2024-05-06";
        r.attributes = std::move(attributes);
        return r;
    }
    static std::vector<std::string> contents(const std::vector<StoredRecord>& records) {
        std::vector<std::string> out;
        for (const StoredRecord& r : records) out.push_back(r.content);
        return out;
    }

    fs::path dir_;
};

TEST_F(ReviewStoreTest, TheFileIsPrivateInWalModeAndBesideTheSettings) {
    EXPECT_EQ(review_store_beside("/a/b/主配置文件.ini"), fs::path("/a/b/quillmere-reviews.db"));
    const fs::path file = dir_ / "reviews.db";
    ::umask(022);
    ReviewStore store(file);
    ASSERT_TRUE(store.open()) << gbk_to_utf8(store.take_notice());
    // The arguments are the item, a list number, a page number, the records, and the list state as
    // known, complete, next page and last first record. The result is how many records were new.
    ASSERT_EQ(store.save_page(item("1001"), 0, 1, {record("1", "好")}, {true, false, 2, "first"}), 1);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The journal of a committed page waits beside it, private too.
    fs::path wal = file;
    wal += "-wal";
    ASSERT_TRUE(fs::exists(wal));
    ASSERT_EQ(::stat(wal.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(store.take_notice(), "");

    // A file someone opened up to others is made private again.
    store.close();
    // Others are given read access here so that the reopen has something to take away.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ASSERT_TRUE(store.open());
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ReviewStoreTest, RecordsAreKeptOnceInFirstSeenOrderPerList) {
    ReviewStore store(dir_ / "reviews.db");
    ASSERT_TRUE(store.open());
    EXPECT_FALSE(store.list_state("1001", 1).known);
    EXPECT_EQ(store.save_page(item("1001"), 1, 1, {record("11", "一"), record("12", "二")}, {true, false, 2, "r11"}), 2);
    // The same reviews a page later (the list shifted), and one new one.
    EXPECT_EQ(store.save_page(item("1001"), 1, 2, {record("12", "二"), record("13", "三")}, {true, false, 3, "r12"}), 1);
    // Records without the marketplace's ID are told apart by buyer, date and content.
    EXPECT_EQ(store.save_page(item("1001"), 0, 1, {record("", "四"), record("", "四"), record("11", "一")},
                              {true, true, 1, ""}),
              1);
    // The unfiltered order is the order in which records were first stored across all lists.
    EXPECT_EQ(contents(store.records("1001")), (std::vector<std::string>{"一", "二", "三", "四"}));
    EXPECT_EQ(contents(store.records("1001", 1)), (std::vector<std::string>{"一", "二", "三"}));
    EXPECT_EQ(contents(store.records("1001", 0)), (std::vector<std::string>{"一", "四"}));
    // "三" keeps page 2, the page where it was first seen.
    EXPECT_EQ(store.records("1001")[2].page, 2);

    const ListState state = store.list_state("1001", 1);
    EXPECT_TRUE(state.known);
    EXPECT_FALSE(state.complete);
    EXPECT_EQ(state.next_page, 3);
    EXPECT_EQ(state.last_first_record, "r12");
    EXPECT_TRUE(store.list_state("1001", 0).complete);

    // all_known is true only when every given key is already stored. An empty page gives false, as
    // the next-but-one check shows.
    EXPECT_TRUE(store.all_known("1001", {record("11", "一"), record("", "四")}));
    EXPECT_FALSE(store.all_known("1001", {record("11", "一"), record("14", "五")}));
    EXPECT_FALSE(store.all_known("1001", {}));

    ASSERT_TRUE(store.set_output_file("1001", "/out/标题.txt"_gbk));
    EXPECT_EQ(store.item("1001")->output_file, "/out/标题.txt"_gbk);
    EXPECT_EQ(store.item("1001")->title, "标题"_gbk);
    EXPECT_FALSE(store.item("1002"));
    // A page with no records still stores the item. item_ids then lists items in first-saved
    // order, not sorted by ID.
    store.save_page(item("1000"), 0, 1, {}, {true, true, 1, ""});
    EXPECT_EQ(store.item_ids(), (std::vector<std::string>{"1001", "1000"}));

    // Everything is there for the next program that opens the file.
    store.close();
    ReviewStore reopened(dir_ / "reviews.db");
    ASSERT_TRUE(reopened.open());
    EXPECT_EQ(reopened.records("1001").size(), 4u);
}

TEST_F(ReviewStoreTest, VariantAttributesInTheFormsTheCollectionReads) {
    struct Case {
        const char* source;
        Pairs expected;
    };
    // Three forms are covered: "name:value;" text closed by a quote; JSON whose auction sku joins
    // pairs with "&nbsp&nbsp"; and objects that carry desc and name. Empty values and parts
    // without a colon are dropped, and spaces around names and values are trimmed. A colon inside
    // a JSON content field is not read as an attribute.
    const Case cases[] = {
        {"颜色分类:黑色;尺码:XL\"", {{"颜色分类", "黑色"}, {"尺码", "XL"}}},
        {"\"", {}},
        {"{\"append\":null,\"auction\":{\"sku\":\"颜色分类:白色&nbsp&nbsp尺码:M\",\"title\":\"\"},\"content\":\"好\"",
         {{"颜色分类", "白色"}, {"尺码", "M"}}},
        {"x{\"desc\":\"红色\",\"name\":\"颜色\"},{\"desc\":\"L\",\"name\":\"尺码\"}", {{"颜色", "红色"}, {"尺码", "L"}}},
        {"颜色分类:;尺码 : S ;没有冒号\"", {{"尺码", "S"}}},
        {"{\"append\":null,\"content\":\"a:b;c\",\"validscore\":1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Pairs expected;
        // variant_attributes works on GBK bytes, so both the source and the expected pairs are
        // converted before comparing.
        for (const auto& [name, value] : c.expected) expected.emplace_back(utf8_to_gbk(name), utf8_to_gbk(value));
        EXPECT_EQ(variant_attributes(utf8_to_gbk(c.source)), expected);
    }
}

TEST_F(ReviewStoreTest, ExportReadBackByPythonsCsvAndJsonModules) {
    ReviewStore store(dir_ / "reviews.db");
    ASSERT_TRUE(store.open());
    store.save_page(item("2001", "连衣裙, \"新款\""_gbk), 0, 1,
                    {record("1", "很好&amp;满意\r\n第二行"_gbk, "颜色分类:黑色;尺码:XL\""_gbk),
                     record("2", "一般"_gbk, "尺码:M\""_gbk)},
                    {true, false, 2, ""});
    store.save_page(item("2002", "T恤"_gbk), 0, 3, {record("3", "不错"_gbk, "\""), }, {true, true, 1, ""});
    store.save_page(item("2003", "没有评论"_gbk), 0, 1, {}, {true, true, 1, ""});

    // The duplicate "2002" is exported once and in the position of its first occurrence. "2003"
    // has no reviews and "9999" is unknown, so neither adds an item, which leaves 3 reviews over 2
    // items.
    const std::vector<std::string> ids = {"2002", "2001", "2002", "2003", "9999"};
    ExportCounts counts;
    const std::string csv = export_reviews(store, ids, ExportFormat::csv, &counts);
    EXPECT_EQ(counts.reviews, 3);
    EXPECT_EQ(counts.items, 2);
    // The CSV opens with a UTF-8 byte order mark and uses CRLF rows. It has one column for each
    // attribute name found in the exported reviews.
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF商品ID,标题,买家,日期,评论,颜色分类,尺码,页\r\n")) << csv;
    std::ofstream(dir_ / "t.csv", std::ios::binary) << csv;
    std::ofstream(dir_ / "t.jsonl", std::ios::binary) << export_reviews(store, ids, ExportFormat::jsonl);

    // Both files as Python reads them, as one JSON text of rows.
    std::ofstream(dir_ / "read.py") << R"(import csv, json, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = list(csv.DictReader(f))
with open(sys.argv[2], encoding="utf-8") as f:
    lines = [json.loads(line) for line in f]
json.dump({"csv": rows, "jsonl": lines}, open(sys.argv[3], "w", encoding="utf-8"), ensure_ascii=False, sort_keys=True)
)";
    const std::string command = "python3 " + (dir_ / "read.py").string() + " " + (dir_ / "t.csv").string() + " " +
                                (dir_ / "t.jsonl").string() + " " + (dir_ / "out.json").string();
    // std::system returns a wait status, so both WIFEXITED and the exit code are checked before
    // the output is trusted.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    // Python's sort_keys fixes the key order. In the CSV every attribute column appears, empty
    // where a review lacks it, and the page is a string. In JSONL absent attributes are left out
    // and the page is a number. "&amp;" comes out as "&", the embedded CRLF survives, and so does
    // the title's comma and quotes.
    EXPECT_EQ(slurp(dir_ / "out.json"),
              R"({"csv": [{"买家": "买家", "商品ID": "2002", "尺码": "", "日期": "2024-05-06", "标题": "T恤", "评论": "不错", "页": "3", "颜色分类": ""}, )"
              R"({"买家": "买家", "商品ID": "2001", "尺码": "XL", "日期": "2024-05-06", "标题": "连衣裙, \"新款\"", "评论": "很好&满意\r\n第二行", "页": "1", "颜色分类": "黑色"}, )"
              R"({"买家": "买家", "商品ID": "2001", "尺码": "M", "日期": "2024-05-06", "标题": "连衣裙, \"新款\"", "评论": "一般", "页": "1", "颜色分类": ""}], )"
              R"("jsonl": [{"买家": "买家", "商品ID": "2002", "日期": "2024-05-06", "标题": "T恤", "评论": "不错", "页": 3}, )"
              R"({"买家": "买家", "商品ID": "2001", "尺码": "XL", "日期": "2024-05-06", "标题": "连衣裙, \"新款\"", "评论": "很好&满意\r\n第二行", "页": 1, "颜色分类": "黑色"}, )"
              R"({"买家": "买家", "商品ID": "2001", "尺码": "M", "日期": "2024-05-06", "标题": "连衣裙, \"新款\"", "评论": "一般", "页": 1}]})");

    // The extension is matched without regard to case. A bare "csv" with no dot matches no format.
    EXPECT_EQ(export_format_of("a/评论.CSV"), ExportFormat::csv);
    EXPECT_EQ(export_format_of("x.jsonl"), ExportFormat::jsonl);
    EXPECT_EQ(export_format_of("x.xlsx"), std::nullopt);
    EXPECT_EQ(export_format_of("csv"), std::nullopt);
}

}  // namespace
}  // namespace qm
