/*
 * Checks a harvest's ID-file path before any page is read, and later replaces that file whole
 * through replace_file.
 */
#include "harvest/id_file.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/path_text.h"

namespace qm {

bool file_can_be_created(std::string_view path) {
    namespace fs = std::filesystem;
    if (path.empty()) return false;
    std::error_code error;
    const fs::path file = to_fs_path(path);
    if (fs::exists(file, error)) {
        if (fs::is_directory(file, error)) return false;
        // Appending changes nothing until something is written.
        std::FILE* f = std::fopen(file.c_str(), "ab");
        if (!f) return false;
        std::fclose(f);
        return true;
    }
    // A bare file name has no parent, so the current folder is checked. The folder must allow both
    // writing and entering (W_OK | X_OK).
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    return !file.filename().empty() && fs::is_directory(folder, error) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

WriteResult write_id_file(std::string_view path, std::string_view ids) {
    // An empty path fails with no reason, so callers show "?".
    if (path.empty()) return {false, {}};
    return replace_file(to_fs_path(path), ids);
}

}  // namespace qm
