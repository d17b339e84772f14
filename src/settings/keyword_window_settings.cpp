/*
 * Describes the keyword window as one static form table and sends its load, save and initial-value
 * calls through the generic form routines. The window and the settings file therefore agree on
 * control names, the section and the order of keys. The name accessors give the control names that
 * both the table and the harvest code use.
 */
#include "settings/keyword_window_settings.h"

#include "settings/form.h"
#include "text/gbk.h"

namespace qm {

namespace keyword_controls {
// Each accessor returns the same name the table below uses, so a lookup by name finds the matching
// entry.
const std::string& window() { return "关键词窗口"_gbk; }
const std::string& sort_order() { return "组合框排序"_gbk; }
const std::string& page_count() { return "编辑框页数"_gbk; }
const std::string& keyword() { return "编辑框关键词"_gbk; }
const std::string& output_path() { return "编辑框保存"_gbk; }
const std::string& harvest_button() { return "按钮采集"_gbk; }
const std::string& choose_button() { return "按钮选择"_gbk; }
const std::string& mode2() { return "选择框模式2"_gbk; }
const std::string& mode2_forced() { return "选择框模式2强制"_gbk; }
}  // namespace keyword_controls

const Form& keyword_window_form() {
    using K = ControlKind;
    using namespace keyword_controls;
    // Built once, on the first call, as a function-local static. Stored entries come first because
    // saving writes them in table order. Check boxes have no key because their caption is the key
    // they are stored under. first_when_out_of_range makes a stored sort position outside the
    // three entries load as position 0.
    static const Form form{
        .name = window(),
        .title = "采集商品ID_按关键词"_gbk,
        .section = "关键词采"_gbk,
        .controls = {
            // Stored, in the order they are written.
            {.kind = K::combo, .name = sort_order(), .selected = 0, .entries = {"人气"_gbk, "销量"_gbk, "信用"_gbk},
             .stored = Stored::number, .key = "排序"_gbk, .first_when_out_of_range = true},
            {.kind = K::edit, .name = page_count(), .initial = "5", .stored = Stored::text, .key = "页数"_gbk},
            {.kind = K::edit, .name = keyword(), .initial = "女装"_gbk, .stored = Stored::text, .key = "关键词"_gbk},
            {.kind = K::edit, .name = output_path(), .initial = "C:\\关键词商品ID.txt"_gbk, .stored = Stored::text,
             .key = "保存"_gbk, .path = true},
            {.kind = K::check_box, .name = mode2(), .initial = "使用模式2采集"_gbk, .checked = false,
             .stored = Stored::check_box},
            {.kind = K::check_box, .name = mode2_forced(), .initial = "模式2强制采集"_gbk, .checked = true,
             .stored = Stored::check_box},
            // The rest of the window.
            {.kind = K::button, .name = harvest_button(), .initial = "采集"_gbk},
            {.kind = K::button, .name = choose_button(), .initial = "选择文件"_gbk},
            {.kind = K::label, .name = "标签1"_gbk, .initial = "排序："_gbk},
            {.kind = K::label, .name = "标签2"_gbk, .initial = "页数："_gbk},
            {.kind = K::label, .name = "标签3"_gbk, .initial = "关键词："_gbk},
            {.kind = K::label, .name = "标签4"_gbk, .initial = "保存文件："_gbk},
        },
    };
    return form;
}

// Keys the file lacks keep the value the window's control holds now.
void load_keyword_window_settings(SettingsFile& settings, WindowAccess& window) {
    load_form(settings, keyword_window_form(), window);
}

void save_keyword_window_settings(SettingsFile& settings, WindowAccess& window) {
    save_form(settings, keyword_window_form(), window);
}

void apply_keyword_window_initial_values(WindowAccess& window) {
    apply_initial_values(keyword_window_form(), window);
}

}  // namespace qm
