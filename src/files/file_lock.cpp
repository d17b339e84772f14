#include "files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qm {

FileLock::FileLock(std::string path, mode_t mode) : path_(std::move(path)) {
    for (;;) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, mode);
        if (fd_ < 0) break;
        int rc;
        do rc = ::flock(fd_, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        // The file locked must still be the one at the path: a holder that
        // finished removed it, and a newcomer may already lock its successor.
        struct stat held {}, now {};
        if (rc == 0 && ::fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &now) == 0 &&
            held.st_dev == now.st_dev && held.st_ino == now.st_ino)
            return;
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (rc != 0) {
            errno = error;
            break;
        }
    }
    error_ = errno;
}

FileLock::~FileLock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

}  // namespace qm
