#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// Paths stay paths: what the system, a file dialog or the command line gives
// goes back to the system unchanged. Only the settings file and the windows'
// texts hold paths as GBK, and these are the crossings.

// The path a GBK text names (a typed path, a name made from a title).
std::filesystem::path to_fs_path(std::string_view gbk);

// The path as GBK text, or nothing when GBK cannot hold one of its
// characters (or its bytes are no text): such a path cannot be stored in a
// GBK file without becoming another path.
std::optional<std::string> path_to_gbk(const std::filesystem::path& path);

// The path for a message (GBK): "?" stands for what GBK cannot show.
std::string path_display_text(const std::filesystem::path& path);

}  // namespace qm
