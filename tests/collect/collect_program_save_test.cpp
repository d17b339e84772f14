// quillmere-collect when it cannot store where the next run starts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/settings_file.h"
#include "sim_harness.h"
#include "support/built_programs.h"

namespace qm {
namespace {

using test::item;
using test::SimHarness;

using test::slurp;

// Resolves the built quillmere-collect executable that the test runs.
std::filesystem::path program() { return test::built_program("quillmere-collect"); }

// The settings file is made read-only, so the program can collect the item but cannot write the
// next start index back. The run must then end with status 3, report the failure with the file's
// path, and leave the file unchanged.
TEST(CollectProgramSave, AStartIndexThatCannotBeStoredFailsTheRun) {
    sim::Fixture f;
    f.page_size = 5;
    f.items.push_back(item("50000031", sim::Market::Taobao, "只读", 2, "只读评论 "));
    SimHarness h(std::move(f));
    h.write_items("50000031\r\n");
    const std::filesystem::path ini = h.dir() / "settings.ini";
    SettingsFile settings;
    settings.open(ini, "主窗口"_gbk);
    settings.write_text("宝贝文件"_gbk, SimHarness::gbk(h.dir() / "items.txt"));
    settings.write_text("保存目录"_gbk, SimHarness::gbk(h.dir() / "out"));
    settings.write_text("组合模板"_gbk, "#评论#\r\n"_gbk);
    settings.write_text("最少字数"_gbk, "0");
    settings.write_number("评论类型"_gbk, 0);
    settings.write_bool("标题打乱"_gbk, false);
    settings.write_bool("内容打乱"_gbk, false);
    // The user made the settings file read-only.
    std::filesystem::permissions(ini, std::filesystem::perms::owner_read);
    // A byte-for-byte snapshot of the settings, compared after the run to show that nothing in the
    // file was changed.
    const std::string before = slurp(ini);

    const auto out = h.dir() / "stdout.txt";
    const auto err = h.dir() / "stderr.txt";
    // This goes through the shell: stdout and stderr are redirected to files, and stdin comes from
    // /dev/null so the program never waits on the terminal.
    const std::string command = program().string() + " --proxy " + h.sim().proxy() + " --settings " +
                                ini.string() + " >" + out.string() + " 2>" + err.string() + " </dev/null";
    // std::system returns a wait status, not the exit code, so WIFEXITED and WEXITSTATUS decode it
    // below.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // Status 3 comes only from the failed save, because the collection itself finished; the next
    // two checks show that.
    EXPECT_EQ(WEXITSTATUS(status), 3) << slurp(err);
    const std::string said = slurp(err);
    EXPECT_NE(said.find("采集完成！"), std::string::npos) << said;  // the run itself went through
    EXPECT_NE(said.find("保存失败"), std::string::npos) << said;
    EXPECT_NE(said.find(ini.string()), std::string::npos) << said;
    // The item's output file exists even though the settings could not be saved.
    EXPECT_TRUE(h.output("只读"));
    EXPECT_EQ(slurp(ini), before);
    // Gives the owner write permission back once the checks are done.
    std::filesystem::permissions(ini, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace qm
