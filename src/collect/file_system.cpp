#include "collect/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "collect/collect_settings.h"
#include "text/gbk.h"

namespace qm {

std::filesystem::path to_fs_path(std::string_view gbk_path) {
    const std::string utf8 = gbk_to_utf8(gbk_path);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool path_exists(std::string_view gbk_path) {
    if (gbk_path.empty()) return false;
    std::error_code error;
    return std::filesystem::exists(to_fs_path(gbk_path), error);
}

bool create_parent_directories(std::string_view gbk_path) {
    for (size_t p = gbk_path.find(kPathSeparator); p != std::string_view::npos;
         p = gbk_path.find(kPathSeparator, p + 1)) {
        const std::string_view prefix = gbk_path.substr(0, p);
#ifdef _WIN32
        if (prefix.size() == 2) continue;  // a drive such as "C:"
#endif
        if (prefix.empty()) continue;  // the root of an absolute path
        if (path_exists(prefix)) continue;
        std::error_code error;
        if (!std::filesystem::create_directory(to_fs_path(prefix), error)) return false;
    }
    return true;
}

namespace {

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The mode the file gets: that of the file it replaces, otherwise what a
// newly created file would get.
mode_t mode_for(const std::string& native_path) {
    struct stat old {};
    if (::stat(native_path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool write_bytes(std::string_view gbk_path, std::string_view bytes, std::string* error) {
    const std::filesystem::path path = to_fs_path(gbk_path);
    const std::string native = path.string();
    // A short name of its own: the final name may already be as long as a
    // name can be.
    std::string temp = (path.parent_path() / ".quillmere-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        if (error) *error = utf8_to_gbk(std::strerror(errno));
        return false;
    }
    bool ok = ::fchmod(fd, mode_for(native)) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
    int cause = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    if (ok && ::rename(temp.c_str(), native.c_str()) != 0) {
        ok = false;
        cause = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        if (error) *error = utf8_to_gbk(std::strerror(cause));
    }
    return ok;
}

std::optional<std::string> read_bytes(std::string_view gbk_path) {
    if (gbk_path.empty()) return std::nullopt;
    const auto path = to_fs_path(gbk_path);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qm
