/*
 * Describes the shop window as one static Form holding its name, title, settings section and
 * controls. The control names come from the shop_controls functions, so the code that drives the
 * window and this form use the same GBK strings. Loading and saving only hand this form to
 * load_form and save_form.
 */
#include "settings/shop_window_settings.h"

#include "settings/form.h"
#include "text/gbk.h"

namespace qm {

namespace shop_controls {
const std::string& window() { return "店铺窗口"_gbk; }
const std::string& output_path() { return "编辑框数据包文件"_gbk; }
const std::string& choose_file() { return "按钮选择"_gbk; }
const std::string& shop_address() { return "编辑框店铺地址"_gbk; }
const std::string& address_help() { return "按钮1"_gbk; }
const std::string& count_button() { return "按钮查询宝贝数"_gbk; }
const std::string& start_button() { return "按钮开始"_gbk; }
const std::string& pane() { return "网页框"_gbk; }
}  // namespace shop_controls

const Form& shop_window_form() {
    using K = ControlKind;
    using namespace shop_controls;
    // Built once on first call and kept, so the reference returned stays valid for the rest of the
    // program. Only the two edit boxes carry a stored kind and a key; the labels and buttons give
    // just their initial captions.
    static const Form form{
        .name = window(),
        .title = "采集商品ID_按店铺"_gbk,
        .section = "店铺采"_gbk,
        .controls = {
            // Stored, in the order they are written.
            {.kind = K::edit, .name = output_path(), .initial = "C:\\店铺商品ID.txt"_gbk, .stored = Stored::text,
             .key = "保存"_gbk, .path = true},
            {.kind = K::edit, .name = shop_address(), .initial = "http://huayang.tmall.com/",
             .stored = Stored::text, .key = "店铺"_gbk},
            {.kind = K::label, .name = "标签1"_gbk, .initial = "保存文件："_gbk},
            {.kind = K::button, .name = choose_file(), .initial = ".."},
            {.kind = K::label, .name = "标签2"_gbk, .initial = "店铺地址："_gbk},
            {.kind = K::button, .name = address_help(), .initial = "?"},
            {.kind = K::button, .name = count_button(), .initial = "查询该店铺宝贝数目.."_gbk},
            {.kind = K::button, .name = start_button(), .initial = "开始采集"_gbk},
        },
    };
    return form;
}

void load_shop_window_settings(SettingsFile& settings, WindowAccess& window) {
    load_form(settings, shop_window_form(), window);
}

void save_shop_window_settings(SettingsFile& settings, WindowAccess& window) {
    save_form(settings, shop_window_form(), window);
}

}  // namespace qm
