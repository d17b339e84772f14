#pragma once

#include <string>

#include "settings/form.h"

namespace qm {

class SettingsFile;
class WindowAccess;

// The keyword window's form: every control with its initial content, and the
// six keys of the section "关键词采" in the order they are written.
const Form& keyword_window_form();

// Loading gives each stored control its stored value, its current value
// standing as the default; saving writes the same keys in the same order.
// The window applies its enabling rule for the second check box itself.
void load_keyword_window_settings(SettingsFile& settings, WindowAccess& window);
void save_keyword_window_settings(SettingsFile& settings, WindowAccess& window);
void apply_keyword_window_initial_values(WindowAccess& window);

// Names of the keyword window's controls that the harvest reads and writes (GBK).
namespace keyword_controls {
const std::string& window();        // 关键词窗口 (its title is the progress)
const std::string& sort_order();    // 组合框排序
const std::string& page_count();    // 编辑框页数
const std::string& keyword();       // 编辑框关键词
const std::string& output_path();   // 编辑框保存
const std::string& harvest_button();  // 按钮采集
const std::string& choose_button();   // 按钮选择
const std::string& mode2();           // 选择框模式2
const std::string& mode2_forced();    // 选择框模式2强制
}  // namespace keyword_controls

}  // namespace qm
