/*
 * Exercises SettingsFile, which reads and writes keys in a chosen section of a GBK INI file. Tests
 * cover how texts, numbers, flags and paths are stored and read back, the defaults for whatever is
 * missing, and what a rewrite keeps of a hand-edited file. Others go after the writing itself: a
 * failed or killed write must leave the old file, and by the next save no extra entries may remain
 * in the directory. Two forked processes saving at once must keep each other's keys, and read-only
 * files and folders are refused and reported through take_write_failures. Another test checks
 * through parse_count that a large file is parsed once per change.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/main_window_settings.h"
#include "settings/network_settings.h"
#include "support/heap_peak.h"
#include "text/gbk.h"
#include "window/control_store.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

std::string g(std::string_view utf8) { return utf8_to_gbk(utf8); }

// Reads the raw bytes, so GBK text and CRLF pairs can be compared exactly.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A fresh directory per test; the settings file in it has a Chinese name.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qm-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        disk_path_ = dir_ / "主配置文件.ini";
        settings_.open(disk_path_, g("主窗口"));
    }
    // Owner permissions are restored first because some tests make the directory read-only; the
    // error_code overloads keep cleanup from throwing.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    void put_file(std::string_view utf8_text) {
        std::ofstream(disk_path_, std::ios::binary) << utf8_to_gbk(utf8_text);
    }
    std::string file_utf8() { return gbk_to_utf8(slurp(disk_path_)); }
    // Counts every entry in the test directory; a save that leaves nothing behind keeps the count
    // at 1, the settings file alone.
    size_t entries_in_dir() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

    fs::path dir_;
    fs::path disk_path_;
    SettingsFile settings_;
};

// open() only records the path and the section, with an empty section when none is given; nothing
// is read or created.
TEST_F(SettingsFileTest, OpenSetsPathAndOptionalSectionWithoutTouchingTheFile) {
    SettingsFile other;
    other.open(fs::path("/x/y.ini"));
    EXPECT_EQ(other.path(), "/x/y.ini");
    EXPECT_EQ(other.section(), "");
    other.set_section(g("店铺采"));
    EXPECT_EQ(other.section(), g("店铺采"));
    EXPECT_FALSE(fs::exists(disk_path_));
}

// Numbers are stored in their shortest form (4, 2.5, -3, 0.1) and read back equal, flags as 真 and
// 假, and each CRLF in a text as ┊*┊. A write after a section switch appends a new section at the
// end.
TEST_F(SettingsFileTest, EveryKindRoundTripsInItsStoredForm) {
    const std::string three_lines = g("第一行\r\n#分隔#第二行\r\n第三行");
    EXPECT_TRUE(settings_.write_text(g("组合模板"), three_lines));
    EXPECT_TRUE(settings_.write_text(g("宝贝文件"), g("C:\\包含商品地址或商品ID的文本文件.txt")));
    EXPECT_TRUE(settings_.write_number(g("评论类型"), 4));
    EXPECT_TRUE(settings_.write_number("half", 2.5));
    EXPECT_TRUE(settings_.write_number("neg", -3));
    EXPECT_TRUE(settings_.write_number("tenth", 0.1));
    EXPECT_TRUE(settings_.write_bool(g("标题打乱"), true));
    EXPECT_TRUE(settings_.write_bool(g("正则模式"), false));
    settings_.set_section(g("关键词采"));
    EXPECT_TRUE(settings_.write_number(g("排序"), 0));

    EXPECT_EQ(file_utf8(),
              "[主窗口]\r\n"
              "组合模板=第一行┊*┊#分隔#第二行┊*┊第三行\r\n"
              "宝贝文件=C:\\包含商品地址或商品ID的文本文件.txt\r\n"
              "评论类型=4\r\nhalf=2.5\r\nneg=-3\r\ntenth=0.1\r\n"
              "标题打乱=真\r\n正则模式=假\r\n"
              "[关键词采]\r\n排序=0\r\n");

    // The default of 7 makes a result of 0 prove that the stored key was found.
    EXPECT_EQ(settings_.read_number(g("排序"), 7), 0);
    settings_.set_section(g("主窗口"));
    EXPECT_EQ(settings_.read_text(g("组合模板")), three_lines);
    EXPECT_EQ(settings_.read_text(g("宝贝文件")), g("C:\\包含商品地址或商品ID的文本文件.txt"));
    EXPECT_EQ(settings_.read_number(g("评论类型")), 4);
    EXPECT_EQ(settings_.read_number("half"), 2.5);
    EXPECT_EQ(settings_.read_number("neg"), -3);
    EXPECT_EQ(settings_.read_number("tenth"), 0.1);
    EXPECT_TRUE(settings_.read_bool(g("标题打乱"), false));
    EXPECT_FALSE(settings_.read_bool(g("正则模式"), true));
}

TEST_F(SettingsFileTest, LineBreaksAndTheMarkItself) {
    // A stored mark comes back as a line break; a lone CR or LF is stored as a
    // whole line break, never raw, so it cannot start a new key in the file.
    put_file("[主窗口]\r\n匹配式=甲┊*┊乙\r\n");
    EXPECT_EQ(settings_.read_text(g("匹配式")), g("甲\r\n乙"));
    // A lone CR, a lone LF and a CRLF each count as one line break, so "a\rb\nc=1\r\n\n" holds
    // four breaks and is stored with four marks on a single line.
    EXPECT_TRUE(settings_.write_text(g("替换式"), "a\rb\nc=1\r\n\n"));
    EXPECT_EQ(file_utf8(), "[主窗口]\r\n匹配式=甲┊*┊乙\r\n替换式=a┊*┊b┊*┊c=1┊*┊┊*┊\r\n");
    EXPECT_EQ(settings_.read_text(g("替换式")), "a\r\nb\r\nc=1\r\n\r\n");
    // "c=1" did not become a key of its own: it is part of the stored value.
    EXPECT_EQ(settings_.read_text("c", "none"), "none");
    // The default goes through the same escape.
    EXPECT_EQ(settings_.read_text(g("缺少"), g("一\r\n二")), g("一\r\n二"));
}

// A missing file, section or key gives the default; a key that is present but empty gives an empty
// text instead.
TEST_F(SettingsFileTest, DefaultsForMissingFileSectionAndKeyButNotForEmptyValues) {
    EXPECT_EQ(settings_.read_text(g("匹配式"), g("字符1")), g("字符1"));
    EXPECT_EQ(settings_.read_number(g("评论类型"), 1), 1);
    EXPECT_TRUE(settings_.read_bool(g("标题打乱"), true));
    EXPECT_FALSE(fs::exists(disk_path_));

    EXPECT_TRUE(settings_.write_text(g("匹配式"), ""));
    EXPECT_EQ(settings_.read_text(g("匹配式"), g("字符1")), "");
    EXPECT_EQ(settings_.read_text(g("替换式"), g("新字符1")), g("新字符1"));
    settings_.set_section(g("店铺采"));
    // A section that was never written gives the default as well.
    EXPECT_EQ(settings_.read_text(g("匹配式"), g("字符1")), g("字符1"));
}

// Leading blanks of a key are skipped. An empty or blank key or section, or a SettingsFile with no
// path, reads as empty text and ignores the default, and writes with them fail and leave the file
// unchanged.
TEST_F(SettingsFileTest, BlankOrEmptyNamesGiveEmptyTextWithoutTheFile) {
    put_file("[主窗口]\r\nk=v\r\n");
    EXPECT_EQ(settings_.read_text(" \tk", "d"), "v");  // leading blanks of the key skipped
    EXPECT_EQ(settings_.read_text("", "d"), "");
    EXPECT_EQ(settings_.read_text(" \t", "d"), "");
    EXPECT_FALSE(settings_.read_bool("", true));
    settings_.set_section("  ");
    EXPECT_EQ(settings_.read_text("k", "d"), "");
    EXPECT_FALSE(settings_.write_text("k", "x"));
    SettingsFile no_path;
    no_path.set_section(g("主窗口"));
    EXPECT_EQ(no_path.read_text("k", "d"), "");
    EXPECT_FALSE(no_path.write_text("k", "x"));
    EXPECT_EQ(file_utf8(), "[主窗口]\r\nk=v\r\n");
}

// Numbers accept blanks, a sign and an exponent. Trailing junk, empty text, inf and nan give 0,
// not the default 9. A flag is true only for 真 exactly, quoted or not, and false for anything else
// even though the default is true.
TEST_F(SettingsFileTest, NumbersAndFlagsAsStoredByHand) {
    struct Case {
        const char* stored;
        double number;
        bool flag;
    } cases[] = {
        {"2", 2, false},      {" 3.5 ", 3.5, false}, {"-2", -2, false}, {"+4", 4, false},
        {"1e3", 1000, false}, {"1E+21", 1e21, false}, {"abc", 0, false}, {"12abc", 0, false},
        {"", 0, false},       {"inf", 0, false},      {"nan", 0, false}, {"真", 0, true},
        {"假", 0, false},     {"true", 0, false},     {"真的", 0, false}, {"\"真\"", 0, true},
    };
    for (const auto& c : cases) {
        put_file(std::string("[主窗口]\r\nv=") + c.stored + "\r\n");
        EXPECT_EQ(settings_.read_number("v", 9), c.number) << c.stored;
        EXPECT_EQ(settings_.read_bool("v", true), c.flag) << c.stored;
    }
    // Written numbers: 2.0 is stored as 2, negative zero as 0, and 1e21 in exponent form, which
    // reads back as the same double.
    EXPECT_TRUE(settings_.write_number("v", 2.0));
    EXPECT_TRUE(settings_.write_number("w", -0.0));
    EXPECT_TRUE(settings_.write_number("x", 1e21));
    EXPECT_EQ(file_utf8(), "[主窗口]\r\nv=2\r\nw=0\r\nx=1e+21\r\n");
    EXPECT_EQ(settings_.read_number("x"), 1e21);
}

// A value of over 30000 bytes must come back whole, so reading it has no fixed-size limit.
TEST_F(SettingsFileTest, ValuesLongerThanTheOldBufferComeBackWhole) {
    std::string long_value;
    while (long_value.size() < 30000) long_value += g("很长的评论模板#评论#\r\n");
    EXPECT_TRUE(settings_.write_text(g("组合模板"), long_value));
    EXPECT_EQ(settings_.read_text(g("组合模板")), long_value);
}

// Only the key's own line changes, blanks included; every other byte of the hand-edited file stays
// as it was.
TEST_F(SettingsFileTest, RewriteKeepsWhatItDoesNotKnow) {
    fs::copy_file(fs::path(QM_TEST_DATA_DIR) / "settings" / "hand_edited.ini", disk_path_);
    const std::string before = slurp(disk_path_);
    EXPECT_TRUE(settings_.write_text(g("最少字数"), "6"));
    std::string expected = before;
    expected.replace(expected.find(g("最少字数=   8   ")), g("最少字数=   8   ").size(), g("最少字数=6"));
    EXPECT_EQ(slurp(disk_path_), expected);
    EXPECT_EQ(settings_.read_text(g("最少字数")), "6");
    EXPECT_EQ(settings_.read_text(g("保存目录")), g("D:\\采集的淘宝 "));
}

TEST_F(SettingsFileTest, AFailedWriteLeavesTheOldFileAndNoLeftovers) {
    put_file("[主窗口]\r\n序号=1\r\n");
    // The permissions include group read, so a successful save below can be checked to keep them.
    fs::permissions(disk_path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string before = slurp(disk_path_);

    // The new file cannot be written out whole (file size limit).
    struct rlimit old_limit;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // SIGXFSZ is ignored so that writing past the limit makes the write fail instead of killing
    // the test process.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // A 64-byte limit is below the size of a new file holding the 1000-byte value, so it cannot be
    // written out whole.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = settings_.write_text(g("组合模板"), std::string(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    // The old limit and handler are put back before any check, so a failed expectation cannot
    // leave them in force.
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(slurp(disk_path_), before);
    // Only the settings file remains: the partly written new file is gone.
    EXPECT_EQ(entries_in_dir(), 1u);

    // A successful write keeps the file's permissions.
    EXPECT_TRUE(settings_.write_text(g("序号"), "2"));
    EXPECT_EQ(fs::status(disk_path_).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries_in_dir(), 1u);
}

TEST_F(SettingsFileTest, AReadOnlyDirectoryLeavesTheOldFile) {
    // The superuser is not stopped by directory permissions, so the refused write cannot be
    // provoked this way.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    put_file("[主窗口]\r\n序号=1\r\n");
    // Without write permission on the directory the save cannot create anything beside the old
    // file; it must fail and keep the old contents.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(settings_.write_text(g("序号"), "2"));
    EXPECT_EQ(settings_.read_text(g("序号")), "1");
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(entries_in_dir(), 1u);
}

TEST_F(SettingsFileTest, NeverReplacesWhatItCannotRead) {
    // A directory in the file's place reads as an error, not as a missing file.
    fs::create_directory(disk_path_);
    EXPECT_FALSE(settings_.write_text(g("序号"), "2"));
    EXPECT_TRUE(fs::is_directory(disk_path_));

    SettingsFile nowhere;
    // The parent folder does not exist: the write fails rather than creating it, and a read falls
    // back to the default.
    nowhere.open(dir_ / "missing" / "主配置文件.ini", g("主窗口"));
    EXPECT_FALSE(nowhere.write_text(g("序号"), "2"));
    EXPECT_EQ(nowhere.read_text(g("序号"), "1"), "1");
}

TEST_F(SettingsFileTest, AReadOnlyFileIsNotReplacedAndTheSaveSaysSo) {
    put_file("[主窗口]\r\n序号=1\r\n");
    const std::string before = slurp(disk_path_);
    fs::permissions(disk_path_, fs::perms::owner_read | fs::perms::group_read);
    // Also as the superuser, whom the system would let write.
    EXPECT_FALSE(settings_.write_text(g("序号"), "2"));
    EXPECT_FALSE(settings_.write_bool(g("标题打乱"), true));
    EXPECT_EQ(slurp(disk_path_), before);
    EXPECT_EQ(fs::status(disk_path_).permissions(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(settings_.read_text(g("序号")), "1");

    // Failures add up across writes: the two refused writes give a count of 2 with the reason
    // 文件为只读, and taking them resets the count.
    const WriteFailures failed = settings_.take_write_failures();
    EXPECT_EQ(failed.count, 2);
    EXPECT_EQ(failed.reason, g("文件为只读"));
    // The message meant for the user names the file's path.
    const std::string message = settings_.save_failed_message(failed);
    EXPECT_NE(gbk_to_utf8(message).find(disk_path_.string()), std::string::npos) << gbk_to_utf8(message);
    EXPECT_EQ(settings_.take_write_failures().count, 0);  // taken

    fs::permissions(disk_path_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(settings_.write_text(g("序号"), "2"));
    EXPECT_EQ(settings_.take_write_failures().count, 0);
    EXPECT_EQ(entries_in_dir(), 1u);
}

TEST_F(SettingsFileTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
    put_file("[主窗口]\r\n序号=1\r\n");
    // A save killed halfway through writing its new file: the file size
    // limit kills the child when it writes past it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The killed child should leave no core dump behind.
        struct rlimit limit = {0, 0};
        ::setrlimit(RLIMIT_CORE, &limit);
        // A 64-byte file size limit, with SIGXFSZ at its default action, kills the child in the
        // middle of writing its new file.
        limit = {64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        settings_.write_text(g("组合模板"), std::string(1000, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have died from SIGXFSZ and not exited, or the test proves nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(slurp(disk_path_), g("[主窗口]\r\n序号=1\r\n"));
    // The directory now holds what the killed save left beside the untouched file.
    ASSERT_GT(entries_in_dir(), 1u);  // its half-written file (and its lock)

    // The next save must clear those leftovers and succeed.
    EXPECT_TRUE(settings_.write_text(g("序号"), "2"));
    EXPECT_EQ(entries_in_dir(), 1u);
    EXPECT_EQ(file_utf8(), "[主窗口]\r\n序号=2\r\n");
}

TEST_F(SettingsFileTest, TwoProcessesSavingAtOnceKeepEachOthersKeys) {
    put_file("[主窗口]\r\n序号=1\r\n");
    // Both start when the pipe closes, and save key after key.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    constexpr int keys = 60;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            ::close(go[1]);
            char byte;
            // Each child blocks until the parent closes the pipe's write end, so both start saving
            // together; a read cut short by EINTR is retried.
            while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
            }
            SettingsFile mine;
            // The children write to different sections, with keys a0..a59 and b0..b59, so any lost
            // key shows that one save wrote over the other's changes.
            mine.open(settings_.path(), c == 0 ? g("主窗口") : g("网络"));
            bool all = true;
            // The write comes before the &&, so every key is still attempted after a failure.
            for (int k = 0; k < keys; ++k) all = mine.write_text(std::string(1, "ab"[c]) + std::to_string(k), "v") && all;
            ::_exit(all ? 0 : 1);
        }
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    int lost = 0;
    for (int c = 0; c < 2; ++c) {
        settings_.set_section(c == 0 ? g("主窗口") : g("网络"));
        for (int k = 0; k < keys; ++k) lost += settings_.read_text(std::string(1, "ab"[c]) + std::to_string(k)) != "v";
    }
    EXPECT_EQ(lost, 0);
    settings_.set_section(g("主窗口"));
    // The key present before the race must survive it as well.
    EXPECT_EQ(settings_.read_text(g("序号")), "1");
    EXPECT_EQ(entries_in_dir(), 1u);
}

TEST_F(SettingsFileTest, AHugeFileIsParsedOncePerChange) {
    // 10 MB of blank lines between the sections.
    std::string text = g("[主窗口]\r\n序号=5\r\n");
    // 10 << 20 bytes of LF: 10 MiB between the two sections.
    text.append(10u << 20, '\n');
    text += g("[网络]\r\n代理=127.0.0.1:1\r\n");
    std::ofstream(disk_path_, std::ios::binary) << text;

    ControlStore window;
    apply_main_window_initial_values(window);
    NetworkSettings network;
    // Loading the main window and reading the network settings together must parse the file only
    // once, and the reported heap growth must stay below twice the text's size.
    const int64_t growth = test::peak_heap_growth([&] {
        load_main_window_settings(settings_, window);
        network = read_network_settings(settings_);
    });
    EXPECT_EQ(window.text(g("编辑框序号")), "5");
    EXPECT_EQ(network.proxy, "127.0.0.1:1");
    EXPECT_EQ(settings_.parse_count(), 1);
    EXPECT_LT(growth, static_cast<int64_t>(2 * text.size()));  // the text read once, nothing per line

    // Changed by another program: read again.
    std::string changed = text;
    changed.replace(changed.find(g("序号=5")), g("序号=5").size(), g("序号=77"));
    std::ofstream(disk_path_, std::ios::binary) << changed;
    settings_.set_section(g("主窗口"));
    // The file changed behind this object, so the first read parses again and the second reuses
    // that parse, leaving the count at 2.
    EXPECT_EQ(settings_.read_text(g("序号")), "77");
    EXPECT_EQ(settings_.read_text(g("序号")), "77");
    EXPECT_EQ(settings_.parse_count(), 2);
    // Changed by this program: what it wrote is what it reads.
    EXPECT_TRUE(settings_.write_text(g("序号"), "8"));
    EXPECT_EQ(settings_.read_text(g("序号")), "8");
    EXPECT_EQ(settings_.read_text(g("宝贝文件"), "none"), "none");
    EXPECT_EQ(settings_.parse_count(), 3);
}

TEST_F(SettingsFileTest, AFolderNameGbkCannotHoldIsNoObstacle) {
    // GBK cannot hold the ö in this folder's name, yet the settings file must be written inside
    // the folder and not beside it under a "j?rg" name.
    const fs::path folder = dir_ / fs::path(u8"jörg");
    fs::create_directory(folder);
    SettingsFile there;
    there.open(folder / fs::path(u8"主配置文件.ini"), g("主窗口"));
    const fs::path chinese = dir_ / fs::path(u8"采集的淘宝");
    EXPECT_TRUE(there.write_text(g("序号"), "7"));
    EXPECT_TRUE(there.write_path(g("保存目录"), chinese));
    EXPECT_EQ(there.take_write_failures().count, 0);
    EXPECT_EQ(there.read_text(g("序号")), "7");
    EXPECT_EQ(there.read_path(g("保存目录")), chinese);
    EXPECT_TRUE(fs::is_regular_file(folder / fs::path(u8"主配置文件.ini")));
    EXPECT_EQ(entries_in_dir(), 1u);  // no "j?rg" beside it

    // That path itself cannot go into the GBK file: refused and said, never stored as another path.
    EXPECT_FALSE(there.write_path(g("保存目录"), folder / "out"));
    const WriteFailures failed = there.take_write_failures();
    EXPECT_EQ(failed.count, 1);
    EXPECT_NE(gbk_to_utf8(failed.reason).find("j?rg/out"), std::string::npos) << gbk_to_utf8(failed.reason);
    EXPECT_EQ(there.read_path(g("保存目录")), chinese);  // the earlier one stays
}

TEST_F(SettingsFileTest, WritesThroughASymbolicLink) {
    fs::path real = dir_ / "real.ini";
    std::ofstream(real, std::ios::binary) << "[a]\r\n";
    fs::create_symlink(real, disk_path_);
    settings_.set_section("a");
    // The save writes through the link: the link stays a link, and the real file gets the new key.
    EXPECT_TRUE(settings_.write_text("k", "v"));
    EXPECT_TRUE(fs::is_symlink(disk_path_));
    EXPECT_EQ(slurp(real), "[a]\r\nk=v\r\n");
}

}  // namespace
}  // namespace qm
