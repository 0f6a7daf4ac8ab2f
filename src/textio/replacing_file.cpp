#include "textio/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace textio {

namespace {

// Mode for a new file as open(2) would give it: 0666 less the umask.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {
    const std::filesystem::path target(path_);
    if (path_.empty() || !target.has_filename()) {
        error_ = EISDIR;
        return;
    }
    struct stat existing {};
    const bool exists = ::stat(path_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        error_ = EISDIR;
        return;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe cannot be replaced (nor should it be: /dev/stdout
        // is a fair place for a report): the records go straight to it.
        direct_ = true;
        open_ = true;
        out_.open(path_, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!out_) error_ = errno != 0 ? errno : EIO;
        return;
    }
    // A hidden name in the same folder, so the rename never crosses file systems.
    const std::filesystem::path folder = target.parent_path();
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error_ = errno;
        return;
    }
    temporary_ = pattern;
    open_ = true;
    const mode_t mode =
        ::stat(path_.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode();
    ::fchmod(fd, mode);
    ::close(fd);
    out_.open(temporary_, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_) error_ = errno != 0 ? errno : EIO;
}

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::discard() {
    if (!open_) return;
    if (out_.is_open()) out_.close();
    if (!direct_) ::unlink(temporary_.c_str());
    open_ = false;
}

bool ReplacingFile::commit() {
    if (!open_) {
        if (error_ == 0) error_ = EBADF;
        return false;
    }
    out_.flush();
    if (!out_.good()) {
        if (error_ == 0) error_ = errno != 0 ? errno : EIO;
        discard();
        return false;
    }
    out_.close();
    if (direct_) {
        open_ = false;
        return true;
    }
    // The data must be on disk before the name points at it.
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        error_ = errno != 0 ? errno : EIO;
        if (fd >= 0) ::close(fd);
        discard();
        return false;
    }
    ::close(fd);
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error_ = errno;
        discard();
        return false;
    }
    open_ = false;
    return true;
}

}  // namespace textio
