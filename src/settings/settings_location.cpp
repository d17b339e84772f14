/*
 * Picks where the settings file lives: the running program's folder when something can be written
 * there, otherwise the user's configuration folder, which is created on the way. The
 * one-argument-free form reads the environment and /proc, then hands both folders to the
 * two-argument form.
 */
#include "settings/settings_location.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qm {

namespace fs = std::filesystem;

namespace {

const fs::path& file_name() {
    static const fs::path name = fs::u8path(u8"主配置文件.ini");
    return name;
}

// Permission bits do not tell everything (root, read-only mounts, ACLs):
// an existing file is asked, a folder is tried with a probe file.
bool can_write_in(const fs::path& dir) {
    std::error_code error;
    const fs::path existing = dir / file_name();
    // An existing file decides alone: a writable folder does not help if the file in it cannot be
    // written.
    if (fs::exists(existing, error)) return ::access(existing.c_str(), W_OK) == 0;
    if (!fs::is_directory(dir, error)) return false;
    std::string probe = (dir / "qm-probe-XXXXXX").string();
    // mkstemp rewrites the six X's in place, so probe must be a writable copy; the probe file is
    // removed at once.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace

fs::path user_config_dir() {
    // Only an absolute $XDG_CONFIG_HOME is used; a relative or empty one falls through to $HOME.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return fs::path(xdg) / "quillmere";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return fs::path(home) / ".config" / "quillmere";
    return {};
}

fs::path program_dir() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path(error) : exe.parent_path();
}

fs::path settings_file_location(const fs::path& program_dir, const fs::path& config_dir) {
    if (!program_dir.empty() && can_write_in(program_dir)) return program_dir / file_name();
    if (config_dir.empty()) return program_dir / file_name();
    std::error_code error;
    fs::create_directories(config_dir, error);
    return config_dir / file_name();
}

fs::path settings_file_location() {
    return settings_file_location(program_dir(), user_config_dir());
}

}  // namespace qm
