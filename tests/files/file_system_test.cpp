/*
 * Tests the file helpers inside a fresh folder that mkdtemp creates for each test and TearDown
 * removes. create_parent_directories, replace_file, read_bytes and path_exists are exercised on
 * nested non-ASCII paths and on a path blocked by a regular file. The path conversion to GBK is
 * checked for round trips and for the paths GBK cannot hold.
 */
#include "files/file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "files/path_text.h"
#include "files/replace_file.h"
#include "text/gbk.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qm-fs-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the string's own buffer, so afterwards pattern holds
        // the created folder's name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(FileSystemTest, CreatesParentsOutermostFirstButNotTheFileName) {
    const fs::path path = root_ / fs::path(u8"采集") / fs::path(u8"jörg") / "a.txt";
    EXPECT_TRUE(create_parent_directories(path));
    EXPECT_TRUE(fs::is_directory(path.parent_path()));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(create_parent_directories(path));  // already there
    EXPECT_TRUE(replace_file(path, "abc").ok);
    EXPECT_EQ(read_bytes(path).value_or(""), "abc");
    EXPECT_TRUE(path_exists(path));
    EXPECT_FALSE(path_exists(fs::path()));
}

TEST_F(FileSystemTest, FailsWhenAFileBlocksTheWay) {
    ASSERT_TRUE(replace_file(root_ / "blocker", "x").ok);
    // A regular file where a folder is needed makes creating the parents fail, and replace_file
    // fails along with it.
    EXPECT_FALSE(create_parent_directories(root_ / "blocker" / "sub" / "a.txt"));
    EXPECT_FALSE(replace_file(root_ / "blocker" / "sub" / "a.txt", "x").ok);
    EXPECT_FALSE(read_bytes(root_ / "missing.txt").has_value());
    // Reading a folder gives no value, just as reading a missing file does.
    EXPECT_FALSE(read_bytes(root_).has_value());
}

TEST(PathText, GbkHoldsSomePathsAndSaysWhichItCannot) {
    struct Case {
        const char8_t* path;
        const char* gbk;  // nullptr: GBK cannot hold it
    } cases[] = {
        {u8"/home/user/采集的淘宝", "/home/user/\xB2\xC9\xBC\xAF\xB5\xC4\xCC\xD4\xB1\xA6"},
        {u8"/tmp/lü/é", "/tmp/l\xA8\xB9/\xA8\xA6"},
        {u8"/home/jörg/主配置文件.ini", nullptr},
        {u8"/tmp/😀", nullptr},
        {u8"/tmp/a?b", "/tmp/a?b"},  // a real "?" is no loss
    };
    for (const Case& c : cases) {
        const fs::path path(c.path);
        SCOPED_TRACE(path.string());
        const std::optional<std::string> gbk = path_to_gbk(path);
        // A missing value marks a path GBK cannot hold. When a value is present, it must convert
        // back to the same path through to_fs_path.
        ASSERT_EQ(gbk.has_value(), c.gbk != nullptr);
        if (!gbk) continue;
        EXPECT_EQ(*gbk, c.gbk);
        EXPECT_EQ(to_fs_path(*gbk), path);
    }
    // Bytes that are no UTF-8 text, as a Linux name may have them.
    EXPECT_FALSE(path_to_gbk(fs::path("/tmp/\xFF\xFE")).has_value());
    // For display, a character GBK lacks is shown as a question mark instead of failing.
    EXPECT_EQ(gbk_to_utf8(path_display_text(fs::path(u8"/home/jörg"))), "/home/j?rg");
}

}  // namespace
}  // namespace qm
