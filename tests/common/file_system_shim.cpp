// A preload (LD_PRELOAD) for the tests of the program's temporary files,
// standing in for what a test cannot arrange otherwise; each part acts only
// when its variable is set:
//   NIVRA_SHIM_NO_O_TMPFILE        open(O_TMPFILE) fails with EOPNOTSUPP, as on
//                                  NFS, SMB or vfat;
//   NIVRA_SHIM_PAUSE_AT_FSYNC      the first fsync waits for good (the test
//                                  then kills the program while its named
//                                  temporaries exist);
//   NIVRA_SHIM_PAUSE_AT_FSYNC_UNTIL=PATH
//                                  the first fsync waits until PATH exists
//                                  (another run meanwhile writes beside it);
//   NIVRA_SHIM_NO_LOCKS            a lock (fcntl F_OFD_SETLK and the like)
//                                  fails with ENOLCK, as on a file system
//                                  without locks;
//   NIVRA_SHIM_TERM_AFTER_RENAME_TO=SUFFIX
//                                  SIGTERM right after the first rename onto
//                                  a name ending in SUFFIX.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <string_view>

namespace {

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool refused(int flags) {
    if (std::getenv("NIVRA_SHIM_NO_O_TMPFILE") == nullptr || (flags & O_TMPFILE) != O_TMPFILE)
        return false;
    errno = EOPNOTSUPP;
    return true;
}

bool lockRefused(int command) {
    const bool lock = command == F_OFD_SETLK || command == F_OFD_SETLKW || command == F_SETLK ||
                      command == F_SETLKW;
    if (!lock || std::getenv("NIVRA_SHIM_NO_LOCKS") == nullptr) return false;
    errno = ENOLCK;
    return true;
}

mode_t modeOf(int flags, va_list modes) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(modes, mode_t) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list modes;
    va_start(modes, flags);
    const mode_t mode = modeOf(flags, modes);
    va_end(modes);
    if (refused(flags)) return -1;
    return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list modes;
    va_start(modes, flags);
    const mode_t mode = modeOf(flags, modes);
    va_end(modes);
    if (refused(flags)) return -1;
    return next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list modes;
    va_start(modes, flags);
    const mode_t mode = modeOf(flags, modes);
    va_end(modes);
    if (refused(flags)) return -1;
    return next<int (*)(int, const char*, int, ...)>("openat")(folder, path, flags, mode);
}

int fsync(int fd) {
    if (std::getenv("NIVRA_SHIM_PAUSE_AT_FSYNC") != nullptr)
        for (;;) pause();
    static bool waited = false;
    const char* until = std::getenv("NIVRA_SHIM_PAUSE_AT_FSYNC_UNTIL");
    if (until != nullptr && !waited) {
        waited = true;
        const timespec aWhile{0, 10'000'000};
        while (access(until, F_OK) != 0) nanosleep(&aWhile, nullptr);
    }
    return next<int (*)(int)>("fsync")(fd);
}

int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (lockRefused(command)) return -1;
    return next<int (*)(int, int, ...)>("fcntl")(fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (lockRefused(command)) return -1;
    return next<int (*)(int, int, ...)>("fcntl64")(fd, command, argument);
}

int rename(const char* from, const char* to) {
    const int result = next<int (*)(const char*, const char*)>("rename")(from, to);
    static bool raised = false;
    const char* suffix = std::getenv("NIVRA_SHIM_TERM_AFTER_RENAME_TO");
    if (result == 0 && suffix != nullptr && !raised && std::string_view(to).ends_with(suffix)) {
        raised = true;
        raise(SIGTERM);
    }
    return result;
}
}
