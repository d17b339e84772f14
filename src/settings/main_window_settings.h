#pragma once

#include <string>

#include "settings/form.h"

namespace qm {

class SettingsFile;
class WindowAccess;

// The main window's form: every control with its initial content, and the
// sixteen keys of the section "主窗口" in the order they are written.
const Form& main_window_form();

// Loading gives each stored control its stored value, its current value
// standing as the default; saving writes the same keys in the same order.
// Both set the section first. The window applies its replace rule (enabling
// the pattern boxes) itself after loading.
void load_main_window_settings(SettingsFile& settings, WindowAccess& window);
void save_main_window_settings(SettingsFile& settings, WindowAccess& window);
void apply_main_window_initial_values(WindowAccess& window);

// The review types of "组合框类型", indexes 0 to 4 (GBK).
const std::string& review_type_name(int index);
constexpr int review_type_count = 5;

// Names of the main window's controls that the collection reads and writes (GBK).
namespace controls {
const std::string& start_button();        // 按钮采集
const std::string& item_list_path();      // 编辑框商品ID文件
const std::string& start_index();         // 编辑框序号
const std::string& min_chars();           // 编辑框字数
const std::string& page_limit();          // 编辑框页数
const std::string& preview_only();        // 选择框仅信息框
const std::string& output_directory();    // 编辑框保存目录
const std::string& output_extension();    // 编辑框扩展名
const std::string& review_type();         // 组合框类型
const std::string& template_text();       // 编辑框组合
const std::string& replace_enabled();     // 选择框过滤
const std::string& regex_mode();          // 选择框正则
const std::string& match_list();          // 编辑框匹配式
const std::string& replacement_list();    // 编辑框替换式
const std::string& content_shuffle();     // 选择框内容打乱
const std::string& title_shuffle();       // 选择框标题打乱
const std::string& only_new();            // 选择框只采新评论
}  // namespace controls

}  // namespace qm
