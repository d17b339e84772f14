#include "collect/file_name.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "collect/item_list.h"
#include "files/replace_file.h"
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

// The lines of a list file with these bytes; a dropped line shows as "<too long>".
std::vector<std::string> list_lines(const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("qm_list_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    EXPECT_TRUE(replace_file(path, bytes).ok);
    ItemListReader reader;
    EXPECT_TRUE(reader.open(path));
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
    EXPECT_FALSE(reader.open(std::filesystem::temp_directory_path()));
    EXPECT_FALSE(reader.open(std::filesystem::path("/nonexistent/qm_list.txt")));
}

}  // namespace
}  // namespace qm
