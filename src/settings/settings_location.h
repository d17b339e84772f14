#pragma once

#include <filesystem>

namespace qm {

// Where "主配置文件.ini" lives: beside the programs when that folder can be
// written (or the file there can), otherwise in the user's configuration
// folder (created if needed), so that settings are never silently lost.
std::filesystem::path settings_file_location(const std::filesystem::path& program_dir,
                                             const std::filesystem::path& config_dir);
// The same for this process: its own folder and the user's configuration
// folder ($XDG_CONFIG_HOME or ~/.config, then "quillmere").
std::filesystem::path settings_file_location();

// The user's configuration folder for the programs: $XDG_CONFIG_HOME or
// ~/.config, then "quillmere"; empty when neither is known.
std::filesystem::path user_config_dir();

// The folder of the running program.
std::filesystem::path program_dir();

}  // namespace qm
