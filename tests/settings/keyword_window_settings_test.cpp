/*
 * Checks the keyword window's settings against a settings file in a fresh temporary directory. It
 * covers the initial values a new window shows, the six keys a save writes under the 关键词采 section
 * and reads back into a restarted window, and how a hand-edited sort position maps to an entry.
 * Each test gets its own directory from mkdtemp, a SettingsFile opened on a Chinese file name
 * inside it, and a ControlStore that already holds the window's initial values. The file on disk
 * is written only by the code under test or by put_file.
 */
#include "settings/keyword_window_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/settings_file.h"
#include "text/gbk.h"
#include "window/control_store.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
namespace kc = keyword_controls;

// Test texts are written as UTF-8 literals, but the window and the file hold GBK, so every
// expected text is converted before it is compared.
std::string g(std::string_view utf8) { return utf8_to_gbk(utf8); }

class KeywordWindowSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable buffer; a null
        // result fails the test before any file is opened.
        std::string pattern = (fs::temp_directory_path() / "qm-keyword-window-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        disk_path_ = dir_ / "主配置文件.ini";
        settings_.open(disk_path_);
        apply_keyword_window_initial_values(window_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Reads the file in binary so CRLF pairs stay as written, then converts from GBK so
    // expectations can be UTF-8 literals.
    std::string file_utf8() {
        std::ifstream in(disk_path_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return gbk_to_utf8(out.str());
    }
    // Replaces the whole file with the given text in GBK, as a hand edit would, without going
    // through SettingsFile.
    void put_file(std::string_view utf8_text) { std::ofstream(disk_path_, std::ios::binary) << utf8_to_gbk(utf8_text); }

    fs::path dir_;
    fs::path disk_path_;
    SettingsFile settings_;
    ControlStore window_;
};

TEST_F(KeywordWindowSettingsTest, InitialValuesAsTheWindowFirstShowsThem) {
    EXPECT_EQ(window_.text(kc::window()), g("采集商品ID_按关键词"));
    EXPECT_EQ(window_.selected_index(kc::sort_order()), 0);
    EXPECT_EQ(keyword_window_form().control(kc::sort_order()).entries,
              (std::vector<std::string>{g("人气"), g("销量"), g("信用")}));
    EXPECT_EQ(window_.text(kc::page_count()), "5");
    EXPECT_EQ(window_.text(kc::keyword()), g("女装"));
    const char* home = std::getenv("HOME");
    // The expected path is built by plain concatenation, which gives a doubled slash for a HOME of
    // "/" or one ending in "/", so the check runs only for a plain folder name.
    if (home && std::string_view(home).size() > 1 && !std::string_view(home).ends_with('/')) {
        EXPECT_EQ(window_.text(kc::output_path()), utf8_to_gbk(std::string(home) + "/关键词商品ID.txt"));
    }
    EXPECT_EQ(window_.text(kc::harvest_button()), g("采集"));
    EXPECT_EQ(window_.text(kc::choose_button()), g("选择文件"));
    EXPECT_EQ(window_.text(kc::mode2()), g("使用模式2采集"));
    EXPECT_FALSE(window_.is_checked(kc::mode2()));
    EXPECT_EQ(window_.text(kc::mode2_forced()), g("模式2强制采集"));
    EXPECT_TRUE(window_.is_checked(kc::mode2_forced()));
    for (const auto& [label, text] : {std::pair{"标签1", "排序："}, {"标签2", "页数："}, {"标签3", "关键词："},
                                      {"标签4", "保存文件："}})
        EXPECT_EQ(window_.text(g(label)), g(text)) << label;
}

// Check boxes are saved as 真 or 假 and the sort order as its position; a fresh window that loads
// the file must get every changed value back.
TEST_F(KeywordWindowSettingsTest, SaveWritesTheSixKeysInOrderAndLoadRestoresThem) {
    window_.set_selected_index(kc::sort_order(), 2);
    window_.set_text(kc::page_count(), "150");
    window_.set_text(kc::keyword(), g("连衣裙 夏"));
    window_.set_text(kc::output_path(), g("/数据/商品ID.txt"));
    window_.set_checked(kc::mode2(), true);
    window_.set_checked(kc::mode2_forced(), false);
    save_keyword_window_settings(settings_, window_);
    EXPECT_EQ(file_utf8(),
              "[关键词采]\r\n"
              "排序=2\r\n"
              "页数=150\r\n"
              "关键词=连衣裙 夏\r\n"
              "保存=/数据/商品ID.txt\r\n"
              "使用模式2采集=真\r\n"
              "模式2强制采集=假\r\n");

    ControlStore restarted;
    apply_keyword_window_initial_values(restarted);
    load_keyword_window_settings(settings_, restarted);
    // After loading, the keyword section is still the current one of the settings file.
    EXPECT_EQ(settings_.section(), g("关键词采"));
    EXPECT_EQ(restarted.selected_index(kc::sort_order()), 2);
    EXPECT_EQ(restarted.text(kc::page_count()), "150");
    EXPECT_EQ(restarted.text(kc::keyword()), g("连衣裙 夏"));
    EXPECT_EQ(restarted.text(kc::output_path()), g("/数据/商品ID.txt"));
    EXPECT_TRUE(restarted.is_checked(kc::mode2()));
    EXPECT_FALSE(restarted.is_checked(kc::mode2_forced()));
}

// A sort position that is not one of the three entries searches by "人气",
// not by the nearest entry.
TEST_F(KeywordWindowSettingsTest, AStoredSortOutsideTheEntriesSelectsTheFirst) {
    // Fractions are cut toward zero, so 2.9 selects 2; anything outside 0..2, non-numeric text and
    // the huge 1e300 all select entry 0 rather than the nearest entry.
    const struct {
        const char* stored;
        int index;
    } cases[] = {{"1", 1}, {"2.9", 2}, {"3", 0}, {"7", 0}, {"-1", 0}, {"-0.5", 0}, {"abc", 0}, {"1e300", 0}};
    for (const auto& c : cases) {
        put_file(std::string("[关键词采]\r\n排序=") + c.stored + "\r\n");
        // The selection is set to 1 before each load, so a load that left the combo box untouched
        // would show 1 instead of the expected 0.
        window_.set_selected_index(kc::sort_order(), 1);
        load_keyword_window_settings(settings_, window_);
        EXPECT_EQ(window_.selected_index(kc::sort_order()), c.index) << c.stored;
    }
}

}  // namespace
}  // namespace qm
