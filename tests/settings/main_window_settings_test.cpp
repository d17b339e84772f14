/*
 * Checks the main window's settings, with HOME set to a Chinese folder for the fixture. It covers
 * the initial control values, a load without a file, and the sixteen keys a save writes under 主窗口
 * and a restarted window restores. It also covers a file written by the Windows program, clamping
 * of a hand-edited review type, and how Windows-style initial paths are placed under the home
 * folder. Most comparisons go through state_of, which renders every control the settings touch as
 * one UTF-8 text, so two windows count as equal when their texts are.
 */
#include "settings/main_window_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "window/control_store.h"
#include "settings/settings_file.h"
#include "support/scoped_home.h"
#include "text/gbk.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

std::string g(std::string_view utf8) { return utf8_to_gbk(utf8); }

// These controls are read as filesystem paths rather than as GBK text.
const char* const path_boxes[] = {"编辑框商品ID文件", "编辑框保存目录"};
// Plain edit boxes; state_of shows their GBK text converted to UTF-8.
const char* const edit_boxes[] = {"编辑框扩展名", "编辑框匹配式", "编辑框替换式", "编辑框字数",
                                  "编辑框页数",   "编辑框组合",   "编辑框序号"};
// For check boxes, state_of records both the caption and the checked state, since a check box's
// caption is part of what is compared.
const char* const check_boxes[] = {"选择框过滤", "选择框标题打乱", "选择框内容打乱", "选择框正则",
                                   "选择框仅信息框", "选择框只采新评论"};

// Everything the settings touch, to compare two windows.
std::string state_of(ControlStore& window) {
    std::string state;
    // A path is rendered with string(), which here gives the path's own bytes; the expectations
    // below write those bytes as UTF-8.
    for (const char* c : path_boxes) state += std::string(c) + "=" + window.path(g(c)).string() + "\n";
    for (const char* c : edit_boxes) state += std::string(c) + "=" + gbk_to_utf8(window.text(g(c))) + "\n";
    for (const char* c : check_boxes)
        state += std::string(c) + "=" + gbk_to_utf8(window.text(g(c))) + (window.is_checked(g(c)) ? " [x]\n" : " [ ]\n");
    // The review-type combo box is recorded only by its selected position.
    state += "组合框类型=" + std::to_string(window.selected_index(g("组合框类型"))) + "\n";
    return state;
}

class MainWindowSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qm-main-window-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place; a null result stops the test before the settings
        // file is opened.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        disk_path_ = dir_ / "主配置文件.ini";
        settings_.open(disk_path_);
        apply_main_window_initial_values(window_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file_utf8() {
        std::ifstream in(disk_path_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return gbk_to_utf8(out.str());
    }
    void put_file(std::string_view utf8_text) {
        std::ofstream(disk_path_, std::ios::binary) << utf8_to_gbk(utf8_text);
    }

    // Constructed with the fixture and before SetUp runs, so the initial paths set in SetUp are
    // built under /home/卖家.
    ScopedHome home_{"/home/卖家"};
    fs::path dir_;
    fs::path disk_path_;
    SettingsFile settings_;
    ControlStore window_;
};

TEST_F(MainWindowSettingsTest, InitialValuesAsTheWindowFirstShowsThem) {
    EXPECT_EQ(window_.path(g("编辑框商品ID文件")), fs::path(u8"/home/卖家/包含商品地址或商品ID的文本文件.txt"));
    EXPECT_EQ(window_.path(g("编辑框保存目录")), fs::path(u8"/home/卖家/采集的淘宝"));
    EXPECT_EQ(window_.text(g("编辑框组合")),
              g("【#买家#】在#日期#买的#颜色##尺码#，：Ta说 >> #评论#\r\n#分隔##买家#Ta说：#评论#\r\n"
                "#分隔##买家#买的颜色是#颜色#，尺码是#尺码#，Ta的意见是：#评论#\r\n"));
    EXPECT_EQ(window_.text(g("标签9")), g("从第        个ID开始采集"));
    EXPECT_EQ(window_.text(g("按钮采集")), g("开始采集"));
    EXPECT_EQ(window_.selected_index(g("组合框类型")), 1);
    // review_type_name maps a combo position to its entry text; 5 lies past the last entry and
    // gives an empty text.
    EXPECT_EQ(review_type_name(1), g("好评"));
    EXPECT_EQ(review_type_name(4), g("追评"));
    EXPECT_EQ(review_type_name(5), "");
    // The template's text is taken from the window itself, since it is already checked above;
    // every other control is compared line by line.
    EXPECT_EQ(state_of(window_),
              "编辑框商品ID文件=/home/卖家/包含商品地址或商品ID的文本文件.txt\n"
              "编辑框保存目录=/home/卖家/采集的淘宝\n编辑框扩展名=txt\n"
              "编辑框匹配式=字符1|字符2|字符3\n编辑框替换式=新字符1|新字符2|新字符3\n"
              "编辑框字数=5\n编辑框页数=10\n"
              "编辑框组合=" + gbk_to_utf8(window_.text(g("编辑框组合"))) + "\n"
              "编辑框序号=1\n"
              "选择框过滤=替 换： [ ]\n选择框标题打乱=标题打乱 [x]\n选择框内容打乱=内容打乱 [x]\n"
              "选择框正则=正则模式 [ ]\n选择框仅信息框=仅信息框快速预览 [ ]\n选择框只采新评论=只采新评论 [ ]\n"
              "组合框类型=1\n");
}

// Loading when no file exists must leave every control as it was, select the 主窗口 section and
// create no file.
TEST_F(MainWindowSettingsTest, WithoutAFileEveryControlKeepsItsValue) {
    const std::string before = state_of(window_);
    load_main_window_settings(settings_, window_);
    EXPECT_EQ(state_of(window_), before);
    EXPECT_EQ(settings_.section(), g("主窗口"));
    EXPECT_FALSE(fs::exists(disk_path_));
}

// The three-line template is stored on one line with ┊*┊ in place of each CRLF, and the emptied
// match list still writes its key. Check boxes are written as 真 or 假 under their keys, for example
// 替 换： for 选择框过滤.
TEST_F(MainWindowSettingsTest, SaveWritesTheSixteenKeysInOrderAndLoadRestoresThem) {
    window_.set_text(g("编辑框组合"), g("#买家#：#评论#\r\n#分隔##评论#\r\n#分隔##日期# #颜色#"));
    window_.set_selected_index(g("组合框类型"), 4);
    window_.set_text(g("编辑框匹配式"), "");
    window_.set_text(g("编辑框序号"), "38");
    window_.set_checked(g("选择框过滤"), true);
    window_.set_checked(g("选择框标题打乱"), false);
    window_.set_checked(g("选择框仅信息框"), true);
    window_.set_checked(g("选择框只采新评论"), true);
    window_.set_text(g("编辑框扩展名"), "csv");
    save_main_window_settings(settings_, window_);

    EXPECT_EQ(file_utf8(),
              "[主窗口]\r\n"
              "宝贝文件=/home/卖家/包含商品地址或商品ID的文本文件.txt\r\n"
              "保存目录=/home/卖家/采集的淘宝\r\n"
              "保存后缀=csv\r\n"
              "替 换：=真\r\n"
              "匹配式=\r\n"
              "替换式=新字符1|新字符2|新字符3\r\n"
              "最少字数=5\r\n"
              "采集页数=10\r\n"
              "评论类型=4\r\n"
              "组合模板=#买家#：#评论#┊*┊#分隔##评论#┊*┊#分隔##日期# #颜色#\r\n"
              "标题打乱=假\r\n"
              "内容打乱=真\r\n"
              "正则模式=假\r\n"
              "仅信息框快速预览=真\r\n"
              "序号=38\r\n"
              "只采新评论=真\r\n");

    // The state is taken from the saving window, so the restored window must match what that
    // window showed.
    const std::string saved = state_of(window_);
    ControlStore restarted;
    apply_main_window_initial_values(restarted);
    load_main_window_settings(settings_, restarted);
    EXPECT_EQ(state_of(restarted), saved);

    // Saving again from the restored window rewrites the same lines.
    const std::string file = file_utf8();
    // Saving from the restored window must reproduce the file byte for byte, so a load-and-save
    // cycle never drifts.
    save_main_window_settings(settings_, restarted);
    EXPECT_EQ(file_utf8(), file);
}

// The file comes from the test data as written on Windows: a backslash path comes back as the same
// path, and the template gets its CRLFs back.
TEST_F(MainWindowSettingsTest, ReadsAFileTheWindowsProgramWrote) {
    fs::copy_file(fs::path(QM_TEST_DATA_DIR) / "settings" / "windows_main.ini", disk_path_);
    load_main_window_settings(settings_, window_);
    EXPECT_EQ(window_.path(g("编辑框商品ID文件")), fs::path(u8"D:\\淘宝\\女装商品ID.txt"));
    EXPECT_EQ(window_.text(g("编辑框扩展名")), "htm");
    EXPECT_EQ(window_.text(g("编辑框匹配式")), g("亲|宝贝"));
    EXPECT_EQ(window_.text(g("编辑框字数")), "12");
    EXPECT_EQ(window_.selected_index(g("组合框类型")), 4);
    EXPECT_EQ(window_.text(g("编辑框组合")),
              g("【#买家#】在#日期#买的#颜色##尺码#，：Ta说 >> #评论#\r\n#分隔##买家#Ta说：#评论#\r\n"
                "#分隔##买家#买的颜色是#颜色#，尺码是#尺码#，Ta的意见是：#评论#\r\n"));
    EXPECT_TRUE(window_.is_checked(g("选择框过滤")));
    EXPECT_FALSE(window_.is_checked(g("选择框标题打乱")));
    EXPECT_TRUE(window_.is_checked(g("选择框正则")));
    EXPECT_EQ(window_.text(g("编辑框序号")), "27");
}

TEST_F(MainWindowSettingsTest, AHandEditedReviewTypeStaysInTheList) {
    struct Case {
        const char* stored;
        int index;
    } cases[] = {{"9", 4}, {"-3", 0}, {"2.7", 2}, {"abc", 0}, {"4", 4}, {"0", 0}, {"1e300", 4}};
    for (const auto& c : cases) {
        put_file(std::string("[主窗口]\r\n评论类型=") + c.stored + "\r\n");
        // The selection is reset to 1 before each load, so a load that left it alone would show
        // up.
        window_.set_selected_index(g("组合框类型"), 1);
        load_main_window_settings(settings_, window_);
        EXPECT_EQ(window_.selected_index(g("组合框类型")), c.index) << c.stored;
    }
}

// A C: prefix becomes the home folder, with no doubled slash for a home of "/" or one ending in
// "/". Another drive keeps its letter with / in place of each \, and a relative name stays as it
// is. The trail byte of 誠 must not be taken for a backslash.
TEST(PlatformInitialPath, HomeForDriveCAndSlashesForBackslashes) {
    // 誠 is D5 5C: its trail byte is the byte of "\" and must survive.
    ASSERT_EQ(g("誠"), std::string("\xD5\x5C"));
    struct Case {
        const char* home;
        const char* windows;
        const char* here;
        bool as_text = true;  // false: GBK cannot hold the home folder's name
    } cases[] = {
        {"/home/卖家", "C:\\采集的淘宝", "/home/卖家/采集的淘宝"},
        {"/home/卖家/", "C:\\誠\\評論.txt", "/home/卖家/誠/評論.txt"},
        {"/", "C:\\采集的淘宝", "/采集的淘宝"},
        {"/root", "D:\\采集", "D:/采集"},
        {"/root", "采集", "采集"},
        {"/home/jörg", "C:\\采集的淘宝", "/home/jörg/采集的淘宝", false},
    };
    for (const auto& c : cases) {
        ScopedHome home(c.home);
        // When GBK cannot hold the home folder's name, the GBK text form is not compared;
        // platform_initial_file_path must still give the full path.
        if (c.as_text) {
            EXPECT_EQ(platform_initial_path(g(c.windows)), g(c.here)) << c.windows;
        }
        EXPECT_EQ(platform_initial_file_path(g(c.windows)).string(), c.here) << c.windows;
    }
}

}  // namespace
}  // namespace qm
