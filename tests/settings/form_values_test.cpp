#include "settings/form_values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "settings/form.h"
#include "settings/keyword_window_settings.h"
#include "settings/main_window_settings.h"
#include "settings/settings_file.h"
#include "settings/shop_window_settings.h"
#include "support/scoped_home.h"
#include "support/settings_file_fixture.h"
#include "text/gbk.h"
#include "window/control_store.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

std::string g(std::string_view utf8) { return utf8_to_gbk(utf8); }

class FormValuesTest : public SettingsFileFixture {
protected:
    // What a window of the form holds once it has opened and loaded the file.
    FormValues window_after_loading(const Form& form) {
        ControlStore window;
        apply_initial_values(form, window);
        load_form(settings_, form, window);
        return read_form_values(form, window);
    }
};

const Form* const forms[] = {&main_window_form(), &keyword_window_form(), &shop_window_form()};

// Without a file every value is the initial one, exactly as a freshly opened
// window holds it: paths fitted to this platform stay paths, even under a
// home folder whose name GBK cannot hold.
TEST_F(FormValuesTest, WithoutAFileEveryValueIsTheOneAFreshWindowShows) {
    for (const char* home : {"/home/卖家", "/home/jörg"}) {
        ScopedHome scoped(home);
        for (const Form* form : forms) {
            ControlStore fresh;
            apply_initial_values(*form, fresh);
            const FormValues loaded = load_form_values(settings_, *form);
            EXPECT_EQ(loaded, read_form_values(*form, fresh)) << gbk_to_utf8(form->section);
            EXPECT_EQ(loaded, initial_form_values(*form)) << gbk_to_utf8(form->section);
            EXPECT_EQ(settings_.section(), form->section);
        }
        const FormValues main = load_form_values(settings_, main_window_form());
        EXPECT_EQ(main.path(controls::item_list_path()), fs::path(home) / u8"包含商品地址或商品ID的文本文件.txt");
        EXPECT_EQ(main.text(controls::output_extension()), "txt");
        EXPECT_EQ(main.selected_index(controls::review_type()), 1);
        EXPECT_TRUE(main.is_checked(controls::title_shuffle()));
        EXPECT_EQ(main.text(controls::title_shuffle()), g("标题打乱"));
    }
    EXPECT_FALSE(fs::exists(disk_path_));
}

// A hand-edited position is cut to the combo box's entries: to the nearest
// one, or to the first where the form says so.
TEST_F(FormValuesTest, AStoredPositionIsCutToTheEntries) {
    const struct {
        const Form* form;
        const std::string& (*combo)();
        const char* line;  // section and key
        const char* stored;
        int index;
    } cases[] = {
        {&main_window_form(), controls::review_type, "[主窗口]\r\n评论类型=", "4", 4},
        {&main_window_form(), controls::review_type, "[主窗口]\r\n评论类型=", "7", 4},
        {&main_window_form(), controls::review_type, "[主窗口]\r\n评论类型=", "-3", 0},
        {&main_window_form(), controls::review_type, "[主窗口]\r\n评论类型=", "2.9", 2},
        {&main_window_form(), controls::review_type, "[主窗口]\r\n评论类型=", "abc", 0},
        {&keyword_window_form(), keyword_controls::sort_order, "[关键词采]\r\n排序=", "2", 2},
        {&keyword_window_form(), keyword_controls::sort_order, "[关键词采]\r\n排序=", "7", 0},
        {&keyword_window_form(), keyword_controls::sort_order, "[关键词采]\r\n排序=", "-1", 0},
    };
    for (const auto& c : cases) {
        put_file(std::string(c.line) + c.stored + "\r\n");
        EXPECT_EQ(load_form_values(settings_, *c.form).selected_index(c.combo()), c.index) << c.line << c.stored;
        EXPECT_EQ(window_after_loading(*c.form).selected_index(c.combo()), c.index) << c.line << c.stored;
    }
}

// A program reading the file straight and a window loading it come to the
// same values, whatever the file holds: a present but empty key, a
// multi-line text, check boxes under their captions, paths in GBK.
TEST_F(FormValuesTest, AProgramAndAWindowReadTheSameFileAlike) {
    put_file("[主窗口]\r\n宝贝文件=/data/采集/商品.txt\r\n保存后缀=md\r\n替 换：=真\r\n匹配式=\r\n"
             "最少字数=12\r\n评论类型=3\r\n组合模板=#买家#┊*┊#分隔##评论#\r\n标题打乱=假\r\n"
             "仅信息框快速预览=真\r\n序号=42\r\n"
             "[关键词采]\r\n排序=1\r\n页数=abc\r\n关键词=T恤\r\n保存=/data/关键词.txt\r\n使用模式2采集=真\r\n"
             "[店铺采]\r\n店铺=http://shop1.taobao.com/\r\n");
    for (const Form* form : forms)
        EXPECT_EQ(load_form_values(settings_, *form), window_after_loading(*form)) << gbk_to_utf8(form->section);

    const FormValues main = load_form_values(settings_, main_window_form());
    EXPECT_EQ(main.path(controls::item_list_path()), fs::path(u8"/data/采集/商品.txt"));
    EXPECT_EQ(main.text(controls::output_extension()), "md");
    EXPECT_TRUE(main.is_checked(controls::replace_enabled()));
    EXPECT_EQ(main.text(controls::match_list()), "");
    EXPECT_EQ(main.text(controls::replacement_list()), g("新字符1|新字符2|新字符3"));
    EXPECT_EQ(main.text(controls::template_text()), g("#买家#\r\n#分隔##评论#"));
    EXPECT_FALSE(main.is_checked(controls::title_shuffle()));
    EXPECT_TRUE(main.is_checked(controls::content_shuffle()));
    EXPECT_TRUE(main.is_checked(controls::preview_only()));
    EXPECT_EQ(main.text(controls::start_index()), "42");
    const FormValues keyword = load_form_values(settings_, keyword_window_form());
    EXPECT_EQ(keyword.text(keyword_controls::page_count()), "abc");
    EXPECT_EQ(keyword.text(keyword_controls::keyword()), g("T恤"));
    EXPECT_TRUE(keyword.is_checked(keyword_controls::mode2()));
    EXPECT_TRUE(keyword.is_checked(keyword_controls::mode2_forced()));

    // A check box is looked up under the caption its defaults give it.
    FormValues renamed = initial_form_values(main_window_form());
    renamed.set_text(controls::preview_only(), g("仅信息框"));
    EXPECT_FALSE(load_form_values(settings_, main_window_form(), renamed).is_checked(controls::preview_only()));
}

// Saved values come back as they were, and the file is byte for byte the
// one a window holding them saves. A path GBK cannot hold is not stored (it
// would come back as another path): the save says so and keeps the rest.
TEST_F(FormValuesTest, SavedValuesComeBackAndAPathGbkCannotHoldIsRefused) {
    const Form& form = main_window_form();
    FormValues values = initial_form_values(form);
    const fs::path kept_output = values.path(controls::output_directory());
    values.set_path(controls::item_list_path(), dir_ / u8"采集" / u8"商品.txt");
    values.set_path(controls::output_directory(), dir_ / u8"jörg");
    values.set_text(controls::template_text(), g("#买家#\r\n#分隔##评论#"));
    values.set_text(controls::match_list(), "");
    values.set_selected_index(controls::review_type(), 4);
    values.set_checked(controls::regex_mode(), true);
    values.set_text(controls::start_index(), "7");

    settings_.take_write_failures();
    save_form_values(settings_, form, values);
    const WriteFailures failed = settings_.take_write_failures();
    EXPECT_EQ(failed.count, 1);
    EXPECT_NE(gbk_to_utf8(failed.reason).find("j?rg"), std::string::npos) << gbk_to_utf8(failed.reason);
    const std::string saved = file();
    EXPECT_EQ(gbk_to_utf8(saved).find("保存目录"), std::string::npos) << gbk_to_utf8(saved);

    FormValues expected = values;
    expected.set_path(controls::output_directory(), kept_output);
    EXPECT_EQ(load_form_values(settings_, form), expected);

    ControlStore window;
    apply_initial_values(form, window);
    apply_stored_values(form, values, window);
    fs::remove(disk_path_);
    save_form(settings_, form, window);
    EXPECT_EQ(file(), saved);
}

// A window's values as its controls hold them now; a path is read as a path,
// a check box with its caption, and nothing but controls that hold a value.
TEST_F(FormValuesTest, FromAWindowAsItsControlsHoldThemNow) {
    const Form& form = keyword_window_form();
    ControlStore window;
    apply_initial_values(form, window);
    window.set_text(keyword_controls::keyword(), g("连衣裙"));
    window.set_selected_index(keyword_controls::sort_order(), 2);
    window.set_checked(keyword_controls::mode2_forced(), false);
    FormValues values = read_form_values(form, window);
    EXPECT_EQ(values.text(keyword_controls::keyword()), g("连衣裙"));
    EXPECT_EQ(values.selected_index(keyword_controls::sort_order()), 2);
    EXPECT_FALSE(values.is_checked(keyword_controls::mode2_forced()));
    EXPECT_EQ(values.text(keyword_controls::mode2_forced()), g("模式2强制采集"));
    EXPECT_EQ(values.text(keyword_controls::harvest_button()), "");
    EXPECT_EQ(values.selected_index(g("no such control")), -1);

    // A source reads the window each time it is asked.
    const FormSource source = window_form_source(form, window);
    window.set_text(keyword_controls::keyword(), g("T恤"));
    EXPECT_EQ(source().text(keyword_controls::keyword()), g("T恤"));

    const fs::path odd = dir_ / u8"jörg" / u8"商品.txt";
    ControlStore main_window;
    apply_initial_values(main_window_form(), main_window);
    main_window.set_path(controls::item_list_path(), odd);
    EXPECT_EQ(read_form_values(main_window_form(), main_window).path(controls::item_list_path()), odd);
}

}  // namespace
}  // namespace qm
