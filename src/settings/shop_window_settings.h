#pragma once

#include <string>

#include "settings/form.h"

namespace qm {

class SettingsFile;
class WindowAccess;

// The shop window's form: its controls with their initial content, and the
// two keys of the section "店铺采" ("保存", then "店铺").
const Form& shop_window_form();

// Both set the section first. Loading gives each stored box its stored
// value, its current text standing as the default.
void load_shop_window_settings(SettingsFile& settings, WindowAccess& window);
void save_shop_window_settings(SettingsFile& settings, WindowAccess& window);

// Names of the shop window and of the controls its harvest reads and writes (GBK).
namespace shop_controls {
const std::string& window();          // the window itself: its title
const std::string& output_path();     // 编辑框数据包文件
const std::string& choose_file();     // 按钮选择
const std::string& shop_address();    // 编辑框店铺地址
const std::string& address_help();    // 按钮1
const std::string& count_button();    // 按钮查询宝贝数
const std::string& start_button();    // 按钮开始
const std::string& pane();            // 网页框
}  // namespace shop_controls

}  // namespace qm
