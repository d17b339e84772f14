/*
 * Wraps std::filesystem and ifstream calls, using the std::error_code overloads so filesystem
 * errors come back as false or nullopt.
 */
#include "files/file_system.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace qm {

namespace fs = std::filesystem;

bool path_exists(const fs::path& path) {
    if (path.empty()) return false;
    std::error_code error;
    return fs::exists(path, error);
}

bool create_parent_directories(const fs::path& file) {
    const fs::path parent = file.parent_path();
    if (parent.empty()) return true;
    std::error_code error;
    fs::create_directories(parent, error);
    // create_directories returns false when the folders already existed, so success is judged by
    // the folder being there.
    return !error && fs::is_directory(parent, error);
}

std::optional<std::string> read_bytes(const fs::path& path) {
    if (path.empty()) return std::nullopt;
    std::error_code error;
    // A folder is refused before opening, so it never reaches the stream as a file.
    if (fs::is_directory(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qm
