/*
 * Tests how a form description moves control values between a ControlStore and the GBK settings
 * file, through save_form and load_form or the main-window wrappers. Each test first applies the
 * initial values, then saves, then loads into the same or a fresh store and compares. The fixture
 * supplies settings_, file() for the raw bytes written, and dir_ as a scratch folder. The tests
 * cover three behaviours: check boxes are keyed by their caption, a save killed partway leaves the
 * old file intact, and a path GBK cannot hold is reported and skipped while the rest of the form
 * is saved.
 */
#include "settings/form.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/main_window_settings.h"
#include "settings/settings_file.h"
#include "support/settings_file_fixture.h"
#include "text/gbk.h"
#include "window/control_store.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Keys, captions and file contents are GBK, so UTF-8 literals are converted before use.
std::string g(std::string_view utf8) { return utf8_to_gbk(utf8); }

using FormTest = SettingsFileFixture;

TEST_F(FormTest, CheckBoxesAreStoredUnderTheirCaption) {
    const Form form{.name = "w", .section = g("主窗口"),
                    .controls = {{.kind = ControlKind::check_box, .name = g("选择框过滤"), .initial = g("替 换："),
                                  .stored = Stored::check_box}}};
    ControlStore window;
    apply_initial_values(form, window);
    window.set_checked(g("选择框过滤"), true);
    save_form(settings_, form, window);
    // The key is the caption text "替 换：" applied from initial, not the control's name, and a
    // checked box is written as 真.
    EXPECT_EQ(gbk_to_utf8(file()), "[主窗口]\r\n替 换：=真\r\n");

    window.set_checked(g("选择框过滤"), false);
    load_form(settings_, form, window);
    EXPECT_TRUE(window.is_checked(g("选择框过滤")));

    // A renamed caption finds no key: the box keeps its current state.
    window.set_text(g("选择框过滤"), g("替换："));
    window.set_checked(g("选择框过滤"), false);
    load_form(settings_, form, window);
    EXPECT_FALSE(window.is_checked(g("选择框过滤")));
}

// Every stored value of the main window's form, to compare two windows.
std::vector<std::string> form_values(ControlStore& window) {
    // Values follow the form's control order, so two windows compare element by element, and
    // controls with Stored::no add nothing.
    std::vector<std::string> values;
    for (const FormControl& c : main_window_form().controls) {
        switch (c.stored) {
        case Stored::no:
            break;
        case Stored::text:
            values.push_back(window.text(c.name));
            break;
        case Stored::path:
            values.push_back(window.path(c.name).string());
            break;
        case Stored::number:
            // A number control is compared by its selected index written in decimal.
            values.push_back(std::to_string(window.selected_index(c.name)));
            break;
        case Stored::check_box:
            values.push_back(window.is_checked(c.name) ? "checked" : "not checked");
            break;
        }
    }
    return values;
}

TEST_F(FormTest, ASaveKilledMidwayLeavesTheOldFormOrTheNewNeverAMix) {
    ControlStore window;
    apply_main_window_initial_values(window);
    save_main_window_settings(settings_, window);
    const std::string old_file = file();
    ASSERT_FALSE(old_file.empty());

    // A new form whose keys before the template change a little and whose
    // template grows past what the file may grow by: the save dies there.
    window.set_path(controls::item_list_path(), dir_ / "items.txt");
    window.set_text(controls::output_extension(), "log");
    window.set_text(controls::match_list(), "a|b");
    window.set_text(controls::min_chars(), "9");
    window.set_selected_index(controls::review_type(), 3);
    window.set_text(controls::template_text(), std::string(4000, 'x'));
    window.set_checked(controls::title_shuffle(), true);
    window.set_text(controls::start_index(), "42");

    // The save runs in a forked child so the file-size signal kills only the child, not the test
    // process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A zero core limit keeps the killed child from leaving a core dump.
        struct rlimit limit = {0, 0};
        ::setrlimit(RLIMIT_CORE, &limit);
        // The limit is old size plus 1000 bytes, and the 4000-byte template cannot fit under it,
        // so the save is cut off while writing.
        limit.rlim_cur = limit.rlim_max = old_file.size() + 1000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // SIGXFSZ's default action ends the process, so a write past the limit kills the child
        // rather than just failing.
        std::signal(SIGXFSZ, SIG_DFL);
        save_main_window_settings(settings_, window);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    // The file is still the old one byte for byte, so the cut-off save left nothing of the new
    // form behind.
    EXPECT_EQ(file(), old_file);

    // Saved whole, the new form comes back whole.
    settings_.take_write_failures();
    // The earlier take_write_failures call cleared the count, so this zero covers only this save.
    save_main_window_settings(settings_, window);
    EXPECT_EQ(settings_.take_write_failures().count, 0);
    ControlStore restored;
    apply_main_window_initial_values(restored);
    load_main_window_settings(settings_, restored);
    EXPECT_EQ(form_values(restored), form_values(window));
}

TEST_F(FormTest, PathsStayPathsAndOnesGbkCannotHoldAreReportedWhenStored) {
    ControlStore window;
    apply_main_window_initial_values(window);
    const fs::path item_list = dir_ / fs::path(u8"采集") / fs::path(u8"商品.txt");
    const fs::path kept_output = window.path(controls::output_directory());
    window.set_path(controls::item_list_path(), item_list);
    // The ö in this folder name has no GBK form, while the Chinese item-list path does.
    window.set_path(controls::output_directory(), dir_ / fs::path(u8"jörg"));
    window.set_text(controls::start_index(), "5");
    settings_.take_write_failures();
    save_main_window_settings(settings_, window);

    // The rest of the form is saved; the folder is not, and the save says why.
    const WriteFailures failed = settings_.take_write_failures();
    EXPECT_EQ(failed.count, 1);
    // The reason shows the unstorable character as "?".
    EXPECT_NE(gbk_to_utf8(failed.reason).find("j?rg"), std::string::npos) << gbk_to_utf8(failed.reason);
    const std::string stored = gbk_to_utf8(file());
    EXPECT_NE(stored.find("宝贝文件=" + item_list.string() + "\r\n"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("保存目录"), std::string::npos) << stored;

    ControlStore restored;
    apply_main_window_initial_values(restored);
    load_main_window_settings(settings_, restored);
    EXPECT_EQ(restored.path(controls::item_list_path()), item_list);
    // The folder was never stored, so loading keeps the restored window's initial folder.
    EXPECT_EQ(restored.path(controls::output_directory()), kept_output);
    EXPECT_EQ(restored.text(controls::start_index()), "5");
}

}  // namespace
}  // namespace qm
