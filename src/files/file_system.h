#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

bool path_exists(const std::filesystem::path& path);

// Creates every missing folder on the way to a file (the last part is the
// file's name and is never created). False when something blocks the way.
bool create_parent_directories(const std::filesystem::path& file);

// The whole file, or nothing when it cannot be opened.
std::optional<std::string> read_bytes(const std::filesystem::path& path);

// A GBK text is no path (see to_fs_path): these would take its bytes as a name.
bool path_exists(std::string_view) = delete;
std::optional<std::string> read_bytes(std::string_view) = delete;

}  // namespace qm
