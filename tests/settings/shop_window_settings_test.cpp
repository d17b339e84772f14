/*
 * Checks how the shop window's settings move between a settings file and a control store. Initial
 * values are applied first and loading comes second, so any key the file lacks leaves the initial
 * text in place. A save is then read back byte for byte. A second store is then loaded from that
 * file, which shows that the saved values, an empty one included, replace the initial ones.
 */
#include "settings/shop_window_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/file_system.h"
#include "settings/settings_file.h"
#include "text/gbk.h"
#include "window/control_store.h"
#include "support/test_temp_path.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(ShopWindowSettings, TwoKeysOfTheirSectionRoundTripAndMissingOnesKeepTheInitialValues) {
    const fs::path dir = test::test_temp_path("qm_shop_window_settings");
    // Clearing the folder first means the settings file holds nothing from an earlier run, so the
    // first load must leave every initial value untouched.
    fs::remove_all(dir);
    fs::create_directories(dir);
    SettingsFile settings;
    settings.open(dir / "主配置文件.ini");

    ControlStore fresh;
    apply_initial_values(shop_window_form(), fresh);
    load_shop_window_settings(settings, fresh);
    EXPECT_EQ(gbk_to_utf8(fresh.text(shop_controls::window())), "采集商品ID_按店铺");
    EXPECT_EQ(fresh.text(shop_controls::output_path()), platform_initial_path("C:\\店铺商品ID.txt"_gbk));
    EXPECT_EQ(fresh.text(shop_controls::shop_address()), "http://huayang.tmall.com/");
    EXPECT_EQ(gbk_to_utf8(fresh.text(shop_controls::start_button())), "开始采集");

    fresh.set_text(shop_controls::output_path(), "/tmp/店铺.txt"_gbk);
    // An empty address is saved as a key with no value. It is not dropped.
    fresh.set_text(shop_controls::shop_address(), "");
    save_shop_window_settings(settings, fresh);
    // Only the output path and the shop address are written, under the section header and with
    // CRLF line ends. The window title and the button text are never saved.
    EXPECT_EQ(gbk_to_utf8(read_bytes(settings.path()).value_or("")),
              "[店铺采]\r\n保存=/tmp/店铺.txt\r\n店铺=\r\n");

    ControlStore restored;
    apply_initial_values(shop_window_form(), restored);
    load_shop_window_settings(settings, restored);
    EXPECT_EQ(restored.text(shop_controls::output_path()), "/tmp/店铺.txt"_gbk);
    // A key that is present but empty still overrides the initial value on load.
    EXPECT_EQ(restored.text(shop_controls::shop_address()), "");  // empty, not the initial text
    EXPECT_EQ(settings.section(), "店铺采"_gbk);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qm
