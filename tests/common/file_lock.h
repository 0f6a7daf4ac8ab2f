// A lock on the whole of a file, as a run holds its named temporary: an open
// file description lock, so that it holds against another opening in this
// process as against another process.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace testing_support {

// The opening that holds the lock while it stays open; -1 when the file
// cannot be opened or the lock cannot be taken at once.
inline int holdLock(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

}  // namespace testing_support
