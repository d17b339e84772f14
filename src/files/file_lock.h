#pragma once

#include <string>
#include <sys/types.h>

namespace qm {

// An exclusive lock on a file of its own beside what it guards, held for one
// read-modify-write. The lock file is removed while still held; a process
// that was waiting on it finds it gone and locks a new one, so two never hold
// the lock at once. Never copied.
class FileLock {
public:
    // `mode` is that of a lock file this call creates.
    FileLock(std::string path, mode_t mode);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    int error() const { return error_; }  // errno when not held

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace qm
