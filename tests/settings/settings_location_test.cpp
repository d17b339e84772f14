#include "settings/settings_location.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace qm {
namespace {

namespace fs = std::filesystem;

class SettingsLocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qm-location-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(SettingsLocationTest, BesideTheProgramWhenItsFolderCanBeWritten) {
    fs::create_directory(root_ / "program");
    EXPECT_EQ(settings_file_location(root_ / "program", root_ / "config"),
              root_ / "program" / fs::u8path(u8"主配置文件.ini"));
    // The probe leaves nothing behind, and the configuration folder is not made.
    EXPECT_TRUE(fs::is_empty(root_ / "program"));
    EXPECT_FALSE(fs::exists(root_ / "config"));
}

// A folder that cannot hold the file (here it is no folder at all, which
// holds for root as well) sends the settings to the configuration folder,
// created if missing.
TEST_F(SettingsLocationTest, TheConfigurationFolderOtherwise) {
    std::ofstream(root_ / "program") << "";
    EXPECT_EQ(settings_file_location(root_ / "program", root_ / "config" / "quillmere"),
              root_ / "config" / "quillmere" / fs::u8path(u8"主配置文件.ini"));
    EXPECT_TRUE(fs::is_directory(root_ / "config" / "quillmere"));
}

TEST_F(SettingsLocationTest, ThisProcessLooksBesideItsOwnProgramFirst) {
    // The test program's own folder is writable here, so the file goes beside it.
    EXPECT_EQ(settings_file_location().parent_path(), program_dir());
}

}  // namespace
}  // namespace qm
