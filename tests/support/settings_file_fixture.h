#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "settings/settings_file.h"
#include "text/gbk.h"

namespace qm {

// A settings file of its own in a fresh temporary folder for each test.
class SettingsFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        disk_path_ = dir_ / "主配置文件.ini";
        settings_.open(disk_path_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The file's bytes as they are on disk.
    std::string file() const {
        std::ifstream in(disk_path_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    void put_file(std::string_view utf8_text) const {
        std::ofstream(disk_path_, std::ios::binary) << utf8_to_gbk(utf8_text);
    }

    std::filesystem::path dir_;
    std::filesystem::path disk_path_;
    SettingsFile settings_;
};

}  // namespace qm
