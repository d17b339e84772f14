/*
 * Describes the main window as one static form table and sends its load, save and initial-value
 * calls through the generic form routines. The control-name accessors are shared by the table and
 * the collection code, so both look up the same entries. review_type_name reads the review-type
 * combo's entries straight from that table, so there is only one list of entries.
 */
#include "settings/main_window_settings.h"

#include "settings/form.h"
#include "text/gbk.h"

namespace qm {

namespace controls {
// These names are the table's control names; renaming one here renames the control in the table
// and in every lookup made through the accessor.
const std::string& start_button() { return "按钮采集"_gbk; }
const std::string& item_list_path() { return "编辑框商品ID文件"_gbk; }
const std::string& start_index() { return "编辑框序号"_gbk; }
const std::string& min_chars() { return "编辑框字数"_gbk; }
const std::string& page_limit() { return "编辑框页数"_gbk; }
const std::string& preview_only() { return "选择框仅信息框"_gbk; }
const std::string& output_directory() { return "编辑框保存目录"_gbk; }
const std::string& output_extension() { return "编辑框扩展名"_gbk; }
const std::string& review_type() { return "组合框类型"_gbk; }
const std::string& template_text() { return "编辑框组合"_gbk; }
const std::string& replace_enabled() { return "选择框过滤"_gbk; }
const std::string& regex_mode() { return "选择框正则"_gbk; }
const std::string& match_list() { return "编辑框匹配式"_gbk; }
const std::string& replacement_list() { return "编辑框替换式"_gbk; }
const std::string& content_shuffle() { return "选择框内容打乱"_gbk; }
const std::string& title_shuffle() { return "选择框标题打乱"_gbk; }
}  // namespace controls

const Form& main_window_form() {
    using K = ControlKind;
    using namespace controls;
    // Built once, on the first call, and shared by all callers, which is why review_type_name can
    // hand out references into it. Stored entries come first, in the order saving writes them. The
    // two folder and file boxes use Stored::path, while the other edit boxes are plain text. The
    // template's CR LF breaks are escaped by SettingsFile::write_text, so the template fits on one
    // INI line. Check boxes are keyed by their caption, so changing a caption changes the key. The
    // review combo has no first_when_out_of_range, so a stored position outside its entries is cut
    // to them rather than reset to 0.
    static const Form form{
        .name = "主窗口"_gbk,
        .title = "Quillmere v1.51 - 批量采集淘宝商品评论数据 智能引用全部数据类型"_gbk,
        .section = "主窗口"_gbk,
        .controls = {
            // Stored, in the order they are written.
            {.kind = K::edit, .name = item_list_path(), .initial = "C:\\包含商品地址或商品ID的文本文件.txt"_gbk,
             .stored = Stored::path, .key = "宝贝文件"_gbk, .path = true},
            {.kind = K::edit, .name = output_directory(), .initial = "C:\\采集的淘宝"_gbk, .stored = Stored::path,
             .key = "保存目录"_gbk, .path = true},
            {.kind = K::edit, .name = output_extension(), .initial = "txt", .stored = Stored::text,
             .key = "保存后缀"_gbk},
            {.kind = K::check_box, .name = replace_enabled(), .initial = "替 换："_gbk, .checked = false,
             .stored = Stored::check_box},
            {.kind = K::edit, .name = match_list(), .initial = "字符1|字符2|字符3"_gbk, .stored = Stored::text,
             .key = "匹配式"_gbk},
            {.kind = K::edit, .name = replacement_list(), .initial = "新字符1|新字符2|新字符3"_gbk,
             .stored = Stored::text, .key = "替换式"_gbk},
            {.kind = K::edit, .name = min_chars(), .initial = "5", .stored = Stored::text, .key = "最少字数"_gbk},
            {.kind = K::edit, .name = page_limit(), .initial = "10", .stored = Stored::text, .key = "采集页数"_gbk},
            {.kind = K::combo, .name = review_type(), .selected = 1,
             .entries = {"全部"_gbk, "好评"_gbk, "中评"_gbk, "差评"_gbk, "追评"_gbk}, .stored = Stored::number,
             .key = "评论类型"_gbk},
            {.kind = K::text_area, .name = template_text(),
             .initial = "【#买家#】在#日期#买的#颜色##尺码#，：Ta说 >> #评论#\r\n"
                        "#分隔##买家#Ta说：#评论#\r\n"
                        "#分隔##买家#买的颜色是#颜色#，尺码是#尺码#，Ta的意见是：#评论#\r\n"_gbk,
             .stored = Stored::text, .key = "组合模板"_gbk},
            {.kind = K::check_box, .name = title_shuffle(), .initial = "标题打乱"_gbk, .checked = true,
             .stored = Stored::check_box},
            {.kind = K::check_box, .name = content_shuffle(), .initial = "内容打乱"_gbk, .checked = true,
             .stored = Stored::check_box},
            {.kind = K::check_box, .name = regex_mode(), .initial = "正则模式"_gbk, .checked = false,
             .stored = Stored::check_box},
            {.kind = K::check_box, .name = preview_only(), .initial = "仅信息框快速预览"_gbk, .checked = false,
             .stored = Stored::check_box},
            {.kind = K::edit, .name = start_index(), .initial = "1", .stored = Stored::text, .key = "序号"_gbk},
            // The toolbar band.
            {.kind = K::link, .name = "超级链接框保存"_gbk, .initial = "保存配置"_gbk},
            {.kind = K::link, .name = "超级链接框更新"_gbk, .initial = "查看更新"_gbk},
            {.kind = K::link, .name = "超级链接框操作"_gbk, .initial = "操作帮助"_gbk},
            {.kind = K::link, .name = "超级链接框软件"_gbk, .initial = "更多软件"_gbk},
            {.kind = K::link, .name = "超级链接框QQ"_gbk, .initial = "呼叫Fenwold"_gbk},
            {.kind = K::link, .name = "超级链接框登录"_gbk, .initial = "登录淘宝"_gbk},
            {.kind = K::label, .name = "标签登录状态"_gbk, .initial = "未登录"_gbk},
            // Step one.
            {.kind = K::group, .name = "分组框1"_gbk, .initial = "第一步：采集商品ID,指定ID文件"_gbk},
            {.kind = K::button, .name = "按钮按关键词"_gbk, .initial = "采集商品ID_按关键词"_gbk},
            {.kind = K::button, .name = "按钮按店铺"_gbk, .initial = "采集商品ID_按店铺"_gbk},
            {.kind = K::label, .name = "标签1"_gbk, .initial = "商品ID文件："_gbk},
            {.kind = K::button, .name = "按钮2"_gbk, .initial = ".."},
            {.kind = K::label, .name = "标签9"_gbk, .initial = "从第        个ID开始采集"_gbk},
            // Step two.
            {.kind = K::group, .name = "分组框2"_gbk, .initial = "第二步：采集设置"_gbk},
            {.kind = K::label, .name = "标签8"_gbk, .initial = "评论类型："_gbk},
            {.kind = K::label, .name = "标签7"_gbk, .initial = "评论最少字数："_gbk},
            {.kind = K::label, .name = "标签4"_gbk, .initial = "采集页数："_gbk},
            {.kind = K::label, .name = "标签6"_gbk, .initial = "为"_gbk},
            // Step three.
            {.kind = K::group, .name = "分组框3"_gbk, .initial = "第三步：保存设置,开始采集"_gbk},
            {.kind = K::label, .name = "标签3"_gbk, .initial = "保存模板："_gbk},
            {.kind = K::button, .name = "按钮引用说明"_gbk, .initial = "查看引用说明"_gbk},
            {.kind = K::button, .name = start_button(), .initial = "开始采集"_gbk},
            {.kind = K::label, .name = "标签5"_gbk, .initial = "保存目录："_gbk},
            {.kind = K::button, .name = "按钮选择目录"_gbk, .initial = ".."},
        },
    };
    return form;
}

// Keys the file lacks keep the value the window's control holds now.
void load_main_window_settings(SettingsFile& settings, WindowAccess& window) {
    load_form(settings, main_window_form(), window);
}

// Writes only the entries marked as stored, as one save, in table order.
void save_main_window_settings(SettingsFile& settings, WindowAccess& window) {
    save_form(settings, main_window_form(), window);
}

// Gives every control the initial content from the table, without reading the settings file.
void apply_main_window_initial_values(WindowAccess& window) { apply_initial_values(main_window_form(), window); }

// Returns the entry text for a combo position. For example, 1 gives the second entry and 4 the
// fifth. Any index outside the entries, such as -1 (no selection) or 5, gives an empty string.
const std::string& review_type_name(int index) {
    // entries belongs to the static table, so the returned reference stays valid after the call.
    const auto& entries = main_window_form().control(controls::review_type()).entries;
    // Static so that an out-of-range index still has a lasting string to refer to.
    static const std::string none;
    return index >= 0 && index < static_cast<int>(entries.size()) ? entries[index] : none;
}

}  // namespace qm
