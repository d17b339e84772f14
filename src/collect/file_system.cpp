/*
 * Gives file access to paths held as GBK strings: every function turns the path into a
 * std::filesystem path through to_fs_path (GBK to UTF-8, then a char8_t string) before touching
 * the disk. Failures come back as false or an empty optional, not as exceptions. Writing goes
 * through replace_file.
 */
#include "collect/file_system.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "collect/collect_settings.h"
#include "files/replace_file.h"
#include "text/gbk.h"

namespace qm {

std::filesystem::path to_fs_path(std::string_view gbk_path) {
    // The path is built from UTF-8 held in a u8string, so characters GBK can hold reach the file
    // system as themselves.
    const std::string utf8 = gbk_to_utf8(gbk_path);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool path_exists(std::string_view gbk_path) {
    if (gbk_path.empty()) return false;
    std::error_code error;
    return std::filesystem::exists(to_fs_path(gbk_path), error);
}

bool create_parent_directories(std::string_view gbk_path) {
    // Each separator in turn cuts a longer prefix, so directories are made from the outermost
    // inward; e.g. "a/b/c.txt" checks "a", then "a/b", never "a/b/c.txt".
    for (size_t p = gbk_path.find(kPathSeparator); p != std::string_view::npos;
         p = gbk_path.find(kPathSeparator, p + 1)) {
        const std::string_view prefix = gbk_path.substr(0, p);
#ifdef _WIN32
        if (prefix.size() == 2) continue;  // a drive such as "C:"
#endif
        if (prefix.empty()) continue;  // the root of an absolute path
        if (path_exists(prefix)) continue;
        std::error_code error;
        // The first directory that cannot be made ends the walk with false; deeper ones are not
        // tried.
        if (!std::filesystem::create_directory(to_fs_path(prefix), error)) return false;
    }
    return true;
}

bool write_bytes(std::string_view gbk_path, std::string_view bytes, std::string* error) {
    WriteResult written = replace_file(to_fs_path(gbk_path), bytes);
    // The reason is moved out only on failure and only when a target was given.
    if (!written.ok && error) *error = std::move(written.reason);
    return written.ok;
}

std::optional<std::string> read_bytes(std::string_view gbk_path) {
    if (gbk_path.empty()) return std::nullopt;
    const auto path = to_fs_path(gbk_path);
    std::error_code error;
    // A directory gives nothing rather than an empty read.
    if (std::filesystem::is_directory(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qm
