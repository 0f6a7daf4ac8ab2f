#include "textio/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "textio/termination.h"

namespace textio {

namespace {

namespace fs = std::filesystem;

// Mode for a new file as open(2) would give it: 0666 less the umask.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The file a path names once its symbolic links are followed (it need not
// exist yet); empty, with error set, for a loop of links.
std::string followLinks(const std::string& path, int& error) {
    fs::path p(path);
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p.string();
        std::error_code ec;
        const fs::path link = fs::read_symlink(p, ec);
        if (ec) {
            error = ec.value();
            return {};
        }
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    error = ELOOP;
    return {};
}

// Whether a file is written where it is rather than replaced: a device, a
// pipe, anything but a regular file or a folder.
bool inPlace(const struct stat& st) {
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::string procPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

std::string systemReason(int error) {
    return std::strerror(error);
}

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {
    open(false);
}

ReplacingFile::ReplacingFile(std::string path, CheckOnly) : path_(std::move(path)) {
    open(true);
}

void ReplacingFile::open(bool checkOnly) {
    if (path_.empty() || !fs::path(path_).has_filename()) {
        error_ = EISDIR;
        return;
    }
    // A device or a pipe cannot be replaced (nor should it be: /dev/stdout is
    // a fair place for a report): the records go straight to it, by the name
    // given, as the system resolves it. Its links, read one by one, may lead
    // to no file: /dev/stdout to a pipe ends in "pipe:[N]".
    struct stat existing {};
    if (::stat(path_.c_str(), &existing) == 0 && inPlace(existing)) {
        openInPlace(path_, checkOnly);
        return;
    }
    target_ = followLinks(path_, error_);
    if (error_ != 0) return;
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        error_ = EISDIR;
        return;
    }
    if (exists && inPlace(existing)) {
        openInPlace(target_, checkOnly);
        return;
    }
    // In the same folder, so the rename never crosses file systems.
    fs::path folder = fs::path(target_).parent_path();
    if (folder.empty()) folder = ".";
    const mode_t mode = exists ? (existing.st_mode & 07777) : newFileMode();
    if (!checkOnly) detail::removeLeftTemporaries(folder.string());
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ < 0) {
        // A file system without unnamed files: a named one, removed unless committed.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error_ = errno;
            return;
        }
        if (!openNamedTemporary(folder.string(), mode)) return;
    } else {
        // Locked from the start, so the name it takes at commit is never
        // without its lock; a file system without locks writes it unlocked.
        (void)detail::lockTemporary(fd_);
        ::fchmod(fd_, mode);  // the mode given to open() passed through the umask
        // Opened again by name, as the target's own mode allows: a file its
        // owner made read-only is not replaced.
        out_.open(procPath(fd_), std::ios::out | std::ios::trunc | std::ios::binary);
    }
    open_ = true;
    if (!out_) error_ = errno != 0 ? errno : EIO;
}

void ReplacingFile::openInPlace(const std::string& name, bool checkOnly) {
    // A check never opens it: a pipe would wait for its reader.
    if (checkOnly) {
        if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) error_ = errno;
        return;
    }
    direct_ = true;
    open_ = true;
    out_.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_) error_ = errno != 0 ? errno : EIO;
}

bool ReplacingFile::openNamedTemporary(const std::string& folder, unsigned mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = detail::temporaryName(folder);
        // Registered before it exists and forgotten only once it is gone, so
        // a termination signal finds it whenever it is there.
        const HeldTermination held;
        const int slot = detail::registerTemporary(folder, name);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int reason = errno;
            detail::forgetTemporary(slot);
            if (reason == EEXIST) continue;
            error_ = reason;
            return false;
        }
        // Its lock keeps it from other runs' sweeps while the name exists; a
        // sweep that came first has it, and this name is left to that sweep.
        const int hold = detail::holdTemporary(fd, name);
        if (hold == EAGAIN) {
            ::close(fd);
            detail::forgetTemporary(slot);
            continue;
        }
        ::fchmod(fd, mode);
        if (hold == 0) {
            lock_ = fd;
        } else {
            ::close(fd);
        }
        temporary_ = std::move(name);
        slot_ = slot;
        out_.open(temporary_, std::ios::out | std::ios::trunc | std::ios::binary);
        return true;
    }
    error_ = EEXIST;
    return false;
}

int ReplacingFile::checkWritable(const std::string& path) {
    // The writer's own opening, dropped at once: whatever stops the writer
    // stops the check, and an unnamed file leaves nothing behind.
    const ReplacingFile probe(path, CheckOnly{});
    return probe.error_;
}

std::string ReplacingFile::targetOf(const std::string& path) {
    int error = 0;
    const std::string target = followLinks(path, error);
    if (error != 0 || target.empty()) return {};
    std::error_code ec;
    const fs::path whole = fs::absolute(target, ec);
    if (ec) return {};
    const fs::path resolved = fs::weakly_canonical(whole, ec);
    return ec ? std::string() : resolved.string();
}

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::discard() {
    if (out_.is_open()) out_.close();
    if (!temporary_.empty()) {
        const HeldTermination held;
        ::unlink(temporary_.c_str());
        detail::forgetTemporary(slot_);
        slot_ = -1;
    }
    temporary_.clear();
    // The locks go only after the name.
    if (fd_ >= 0) ::close(fd_);  // an unnamed file goes with its last descriptor
    fd_ = -1;
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
    open_ = false;
    finished_ = false;
}

bool ReplacingFile::finish() {
    if (finished_) return true;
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
    finished_ = true;
    if (direct_) return true;
    // The data must be on disk before the name points at it.
    const int fd = fd_ >= 0 ? fd_ : ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        error_ = errno != 0 ? errno : EIO;
        if (fd >= 0 && fd != fd_) ::close(fd);
        discard();
        return false;
    }
    if (fd != fd_) ::close(fd);
    return true;
}

bool ReplacingFile::commit() {
    if (!finish()) return false;
    if (direct_) {
        open_ = false;
        return true;
    }
    // From its name to the target's: a termination signal waits, so no name
    // is left between the two.
    const HeldTermination held;
    if (fd_ >= 0) {
        // An unnamed file takes a name only now, whole; the rename then puts
        // it in the target's place in one step.
        fs::path folder = fs::path(target_).parent_path();
        if (folder.empty()) folder = ".";
        for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
            std::string name = detail::temporaryName(folder.string());
            if (::linkat(AT_FDCWD, procPath(fd_).c_str(), AT_FDCWD, name.c_str(),
                         AT_SYMLINK_FOLLOW) == 0) {
                temporary_ = std::move(name);
            } else if (errno != EEXIST) {
                error_ = errno;
                discard();
                return false;
            }
        }
        if (temporary_.empty()) {
            error_ = EEXIST;
            discard();
            return false;
        }
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        discard();
        return false;
    }
    temporary_.clear();
    detail::forgetTemporary(slot_);
    slot_ = -1;
    discard();
    return true;
}

}  // namespace textio
