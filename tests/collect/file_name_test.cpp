#include "collect/file_name.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "collect/collect_settings.h"
#include "collect/file_system.h"
#include "collect/item_list.h"
#include "text/gbk.h"

namespace qm {
namespace {

TEST(CleanFileName, ReplacesReservedCharactersAndIsIdempotent) {
    struct Case {
        std::string title;
        std::string expected;
    } cases[] = {
        {"a/b:c?", "a／b：c？"_gbk},
        {"\\*|<>", "＼＊｜＜＞"_gbk},
        {"say \"hi\"", "say hi"},
        {"one\r\ntwo\rthree\nfour", "onetwothreefour"},
        {"纯中文标题"_gbk, "纯中文标题"_gbk},
    };
    for (auto& c : cases) {
        std::string title = c.title;
        EXPECT_EQ(clean_file_name(title), c.expected) << gbk_to_utf8(c.title);
        EXPECT_EQ(title, c.expected);
        std::string again = title;
        EXPECT_EQ(clean_file_name(again), c.expected);
    }
}

// No byte of a path separator survives, whatever comes before it: bytes that
// begin no GBK character go, and a "/" after them is a character again.
TEST(CleanFileName, NoSeparatorHidesBehindAStrayByte) {
    struct Case {
        std::string title;
        std::string expected;
    } cases[] = {
        {"\xcd/sub\xcd/file", "／sub／file"_gbk},
        {"\xff/\x80/a\x81", "／／a"_gbk},
        {"\xa8\xf2\xa7/", "\xf2\xa7" + "／"_gbk},  // A8 F2 is no character, F2 A7 is
        {"中"_gbk + "\xcd:" + "文"_gbk, "中：文"_gbk},
        {"\xb0\xa1/\xb0\xa1", "\xb0\xa1" + "／"_gbk + "\xb0\xa1"},
    };
    for (auto& c : cases) {
        std::string title = c.title;
        EXPECT_EQ(clean_file_name(title), c.expected) << gbk_to_utf8(c.title);
        EXPECT_EQ(title.find('/'), std::string::npos);
        std::string again = title;
        EXPECT_EQ(clean_file_name(again), c.expected);
    }
}

// A title that leaves no name, or dots only, would make a hidden file or
// none: the item ID names it instead.
TEST(ItemFileName, TitlesThatLeaveNoNameUseTheItemId) {
    struct Case {
        std::string title, id, expected;
    } cases[] = {
        {"标题"_gbk, "123456", "标题"_gbk},
        {"\"\"\"", "123456", "123456"},
        {"..", "123456", "123456"},
        {"\r\n.\xcd", "123456", "123456"},
        {"", "a/b", "a／b"_gbk},
        {"", "\"..\"", "_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(item_file_name(c.title, c.id, ".txt"), c.expected) << gbk_to_utf8(c.title);
}

// Fitting counts what the file system gets. Invalid GBK converts to more
// than its bytes read one character at a time suggest.
TEST(FitFileName, InvalidGbkStillFitsTheLimit) {
    std::string stray;
    for (int i = 0; i < 100; ++i) stray += "\xa8\xf2\xa7";
    const std::string fitted = fit_file_name(stray, ".txt");
    EXPECT_LE(gbk_to_utf8(fitted + ".txt").size(), 255u);
    EXPECT_GE(gbk_to_utf8(fitted + ".txt").size(), 252u);  // the longest that fits, not much less
    EXPECT_EQ(fit_file_name(stray, std::string(300, 'x')), "");
}

TEST(FitFileName, ShortLongNamesAtCharacterBoundary) {
    EXPECT_EQ(fit_file_name("short", ".txt"), "short");
    std::string chinese;
    for (int i = 0; i < 120; ++i) chinese += "连"_gbk;  // 360 bytes in UTF-8
    const std::string fitted = fit_file_name("a" + chinese, ".txt");
    // 255 - 4 (".txt") - 1 ("a") leaves room for 83 three-byte characters.
    EXPECT_EQ(fitted.size(), 1u + 83 * 2);
    EXPECT_LE(gbk_to_utf8(fitted + ".txt").size(), 255u);
    EXPECT_EQ(gbk_to_utf8(fitted).find("\xEF\xBF\xBD"), std::string::npos);  // no split character
}

TEST(TextToInt, ReadsLeadingDecimalNumber) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"3", 3}, {" 12", 12}, {"-4", -4}, {"7abc", 7}, {"", 0}, {"abc", 0},
                 {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (auto& c : cases) EXPECT_EQ(text_to_int(c.text), c.value) << c.text;
}

// The lines of a list file with these bytes; a dropped line shows as "<too long>".
std::vector<std::string> list_lines(const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("qm_list_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    EXPECT_TRUE(write_bytes(path.string(), bytes));
    ItemListReader reader;
    EXPECT_TRUE(reader.open(path.string()));
    std::vector<std::string> lines;
    std::string line;
    bool too_long = false;
    while (reader.next(line, too_long)) lines.push_back(too_long ? "<too long>" : line);
    std::filesystem::remove(path);
    return lines;
}

TEST(ItemList, WindowsLineBreaksAndByteOrderMark) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(list_lines("\xEF\xBB\xBF" "123\r\n\r\nhttp://x?id=45678\r\n"),
              (Lines{"123", "", "http://x?id=45678"}));
    EXPECT_EQ(list_lines("a\nb"), (Lines{"a", "b"}));
    EXPECT_EQ(list_lines("a \n"), (Lines{"a "}));
    EXPECT_EQ(list_lines(""), Lines{});
}

// A line longer than 64 KiB is no item address: it is dropped as it is read,
// whatever it holds, and the lines around it stay as they were.
TEST(ItemList, OverlongLinesAreDroppedWhileRead) {
    using Lines = std::vector<std::string>;
    const std::string longest(kMaxItemLine, 'x');
    EXPECT_EQ(list_lines("1\n" + longest + "\r\n" + longest + "x\r\n2"),
              (Lines{"1", longest, "<too long>", "2"}));
    EXPECT_EQ(list_lines(std::string(3 << 20, '\0') + "\n3\n" + std::string(200000, 'y')),
              (Lines{"<too long>", "3", "<too long>"}));
    ItemListReader reader;
    EXPECT_FALSE(reader.open(std::filesystem::temp_directory_path().string()));
    EXPECT_FALSE(reader.open("/nonexistent/qm_list.txt"));
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("qm_fs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string root() const { return root_.string(); }
    std::filesystem::path root_;
};

TEST_F(FileSystemTest, CreatesParentsOutermostFirstButNotTheFileName) {
    const std::string path = root() + "/采集/评/a.txt"_gbk;
    EXPECT_TRUE(create_parent_directories(path));
    EXPECT_TRUE(std::filesystem::is_directory(root_ / std::filesystem::path(u8"采集") / u8"评"));
    EXPECT_FALSE(std::filesystem::exists(root_ / std::filesystem::path(u8"采集") / u8"评" / "a.txt"));
    EXPECT_TRUE(write_bytes(path, "abc"));
    EXPECT_EQ(read_bytes(path).value_or(""), "abc");
    EXPECT_TRUE(path_exists(path));
}

// A write that fails half way (here: the file-size limit, as on a full disk)
// leaves the earlier file whole and nothing half-written beside it.
TEST_F(FileSystemTest, AFailedReplacementLeavesTheEarlierFileWhole) {
    const std::string path = root() + "/商品.txt"_gbk;
    ASSERT_TRUE(write_bytes(path, "earlier reviews"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writing past the limit then fails with EFBIG instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool written = write_bytes(path, std::string(1 << 20, 'r'), &error);
        _exit(written ? 1 : error == "File too large" ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_bytes(path).value_or(""), "earlier reviews");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"商品.txt"});

    // The replacement keeps the earlier file's permissions.
    std::filesystem::permissions(to_fs_path(path), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write);
    ASSERT_TRUE(write_bytes(path, "new reviews"));
    EXPECT_EQ(read_bytes(path).value_or(""), "new reviews");
    EXPECT_EQ(std::filesystem::status(to_fs_path(path)).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(FileSystemTest, FailsWhenAFileBlocksTheWay) {
    ASSERT_TRUE(write_bytes(root() + "/blocker", "x"));
    EXPECT_FALSE(create_parent_directories(root() + "/blocker/sub/a.txt"));
    EXPECT_FALSE(write_bytes(root() + "/blocker/sub/a.txt", "x"));
    EXPECT_FALSE(read_bytes(root() + "/missing.txt").has_value());
    EXPECT_FALSE(read_bytes(root()).has_value());
}

}  // namespace
}  // namespace qm
