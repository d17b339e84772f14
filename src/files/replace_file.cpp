#include "files/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

#include "text/gbk.h"

namespace qm {

namespace fs = std::filesystem;

std::string system_error_text(int error) { return utf8_to_gbk(std::strerror(error)); }

namespace {

WriteResult failure(int error) { return {false, system_error_text(error)}; }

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

// The file a link finally names; the path itself when it is no link. A loop
// of links ends with ELOOP.
bool follow_links(fs::path& path, int& error) {
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return true;
        if (hops == 40) {
            error = ELOOP;
            return false;
        }
        fs::path next = fs::read_symlink(path, ec);
        if (ec) {
            error = ec.value();
            return false;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

// The temporary files of one target share a short prefix made from its name
// (the target's own name may already be as long as a name can be), so the
// next write finds what a killed one left.
std::string temp_prefix(const fs::path& target) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    const std::string name = target.filename().native();
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[32];
    std::snprintf(text, sizeof text, ".qm-%016llx-", static_cast<unsigned long long>(hash));
    return text;
}

// A writer holds a lock on its temporary file until it is renamed, so only
// files whose writer has died can be locked here. Plain readdir: an output
// folder may hold thousands of files, and this runs for every write.
void remove_leftovers(const fs::path& folder, const std::string& prefix) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dir_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        int fd = ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) fd = ::openat(dir_fd, entry->d_name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held, now;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::fstatat(dir_fd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == now.st_dev &&
            held.st_ino == now.st_ino)
            ::unlinkat(dir_fd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// A new temporary file, locked, whose name still names it (a clean-up of
// another writer may have taken it between creation and lock).
int make_temp(std::string& name, const std::string& pattern, int& error) {
    for (int tries = 0; tries < 8; ++tries) {
        name = pattern;
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            error = errno;
            return -1;
        }
        struct stat held;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && held.st_nlink > 0) return fd;
        ::close(fd);
    }
    error = EEXIST;
    return -1;
}

// Devices and pipes are written into, never replaced.
WriteResult write_into(const fs::path& target, std::string_view bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    bool ok = write_all(fd, bytes);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok ? WriteResult{true, {}} : failure(error);
}

}  // namespace

WriteResult replace_file(const fs::path& target_path, std::string_view bytes, std::optional<fs::perms> given) {
    if (target_path.empty()) return failure(ENOENT);
    fs::path target = target_path;
    int error = 0;
    if (!follow_links(target, error)) return failure(error);

    mode_t mode;
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) return failure(EISDIR);
        if (!S_ISREG(old.st_mode)) return write_into(target, bytes);
        mode = old.st_mode & 07777;
        // The user made it read-only; the superuser would pass the system's check.
        if ((mode & 0222) == 0) return failure(EACCES);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return failure(errno);
    } else if (errno != ENOENT) {
        return failure(errno);
    } else if (given) {
        mode = static_cast<mode_t>(*given) & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = temp_prefix(target);
    remove_leftovers(folder, prefix);

    std::string temp;
    const int fd = make_temp(temp, (folder / (prefix + "XXXXXX")).native(), error);
    if (fd < 0) return failure(error);
    // The owner stays too where the system allows it (the superuser saving a user's file).
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        [[maybe_unused]] const int kept = ::fchown(fd, old.st_uid, old.st_gid);
    }
    bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
    error = errno;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) ::unlink(temp.c_str());
    // Closed only now: the lock keeps other writers' clean-up away until the
    // rename. The bytes were synced before it, so closing can lose nothing.
    ::close(fd);
    if (!ok) return failure(error);
    // The rename itself lasts only once the folder is synced.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {true, {}};
}

}  // namespace qm
