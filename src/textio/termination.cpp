// The termination signals' handler, the holds and the registry of named
// temporary files. The handler may run on any thread, and a hold may begin or
// end while it runs: both sides first write their own atomic, then read the
// other's (sequentially consistent), so at least one of them sees the other
// and ends the program; nothing is lost between them.
#include "textio/termination.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace textio {

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::string_view kPrefix = ".nivra-";
constexpr std::size_t kRandomLetters = 8;
constexpr std::size_t kLongestHost = 64;

std::atomic<int> holdDepth{0};
std::atomic<int> pendingSignal{0};

// A named temporary: its folder (opened O_PATH, so a change of the current
// folder does not matter) and its name there. state: 0 free, 1 being filled
// or emptied, 2 registered.
struct Slot {
    std::atomic<int> state{0};
    int folder = -1;
    char name[kPrefix.size() + 24 + kLongestHost + 1 + kRandomLetters + 1] = {};
};
std::array<Slot, 16> slots;

[[noreturn]] void endBySignal(int signal) {
    removeNamedTemporaries();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);  // not reached: the signal's own end comes first
}

void onTermination(int signal) {
    int none = 0;
    pendingSignal.compare_exchange_strong(none, signal);
    if (holdDepth.load() > 0) return;  // the last hold to end ends the program
    endBySignal(pendingSignal.load());
}

void removeAtExit() {
    removeNamedTemporaries();
}

// This host's name as temporary names carry it: letters, digits, '.' and '-'.
const std::string& hostTag() {
    static const std::string tag = [] {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
            std::strcpy(host, "localhost");
        std::string text;
        for (const char* c = host; *c != '\0' && text.size() < kLongestHost; ++c) {
            const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                               (*c >= '0' && *c <= '9') || *c == '.' || *c == '-';
            text += plain ? *c : '_';
        }
        return text;
    }();
    return tag;
}

// The process of a temporary name of this host (".nivra-PID-HOST-XXXXXXXX"),
// or 0 for any other name.
pid_t processOfTemporary(std::string_view name) {
    if (!name.starts_with(kPrefix) || name.size() < kPrefix.size() + 3 + kRandomLetters) return 0;
    const std::string_view letters = name.substr(name.size() - kRandomLetters);
    for (char c : letters)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
    std::string_view rest =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kRandomLetters);  // "PID-HOST-"
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return 0;
    pid_t pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    if (rest.substr(dash + 1) != hostTag() + "-") return 0;
    return pid;
}

// Whether the process a temporary name carries has ended here. One that is
// alive, this one, or one that may not be signalled (alive, of another user)
// may still write its file: a run that takes no lock (an older build of the
// program) has nothing else to keep it.
bool hasEnded(pid_t pid) {
    return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A lock of the whole file, taken at once or not at all: 0, or why not. An
// open file description lock belongs to the opening, not to the process, so
// it holds across PID namespaces, and against another opening in this
// process.
int lockWholeFile(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary name in folder if no run holds it: if the sweep takes
// its lock at once, and the name still names the file locked (not one made
// under that name since the sweep opened it). A writer that created the file
// but has not yet locked it finds the name gone, or the lock taken, and takes
// another name (holdTemporary).
void removeUnheld(int folder, const char* name) {
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return;
    constexpr int kOpening = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    short type = F_WRLCK;
    int fd = ::openat(folder, name, O_WRONLY | kOpening);
    if (fd < 0 && errno == EACCES) {
        type = F_RDLCK;  // a read lock also waits for a writer's lock
        fd = ::openat(folder, name, O_RDONLY | kOpening);
    }
    if (fd < 0) return;
    struct stat held {};
    if (lockWholeFile(fd, type) == 0 && ::fstat(fd, &held) == 0 &&
        ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named))
        ::unlinkat(folder, name, 0);
    ::close(fd);  // the lock goes with the opening, after the name
}

}  // namespace

void removeTemporariesOnTermination() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = onTermination;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kTerminationSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kTerminationSignals) {
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        if (before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    std::atexit(removeAtExit);
}

HeldTermination::HeldTermination() {
    // A signal that came while no hold lived is ending the program already.
    if (holdDepth.fetch_add(1) == 0 && pendingSignal.load() != 0) endBySignal(pendingSignal.load());
}

HeldTermination::~HeldTermination() {
    if (holdDepth.fetch_sub(1) == 1 && pendingSignal.load() != 0) endBySignal(pendingSignal.load());
}

void removeNamedTemporaries() noexcept {
    for (Slot& slot : slots)
        if (slot.state.load() == 2) ::unlinkat(slot.folder, slot.name, 0);
}

namespace detail {

std::string temporaryName(const std::string& folder) {
    static std::mt19937 random{std::random_device{}()};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(kPrefix);
    name += std::to_string(::getpid()) + "-" + hostTag() + "-";
    for (std::size_t i = 0; i < kRandomLetters; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

int registerTemporary(const std::string& folder, std::string_view name) {
    const std::string_view leaf = name.substr(name.rfind('/') + 1);
    for (int k = 0; k < static_cast<int>(slots.size()); ++k) {
        Slot& slot = slots[k];
        if (leaf.size() >= sizeof slot.name) return -1;
        int free = 0;
        if (!slot.state.compare_exchange_strong(free, 1)) continue;
        slot.folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (slot.folder < 0) {
            slot.state.store(0);
            return -1;
        }
        leaf.copy(slot.name, leaf.size());
        slot.name[leaf.size()] = '\0';
        slot.state.store(2);
        return k;
    }
    return -1;
}

void forgetTemporary(int k) {
    if (k < 0) return;
    Slot& slot = slots[k];
    slot.state.store(1);
    ::close(slot.folder);
    slot.folder = -1;
    slot.state.store(0);
}

int lockTemporary(int fd) {
    return lockWholeFile(fd, F_WRLCK);
}

int holdTemporary(int fd, const std::string& name) {
    const int refused = lockTemporary(fd);
    if (refused == EAGAIN || refused == EACCES) return EAGAIN;  // a sweep holds it
    if (refused != 0) return refused;
    // A sweep that came between the file's creation and its lock took it:
    // the name is gone, or names another file by now.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::lstat(name.c_str(), &named) != 0 || !sameFile(held, named))
        return EAGAIN;
    return 0;
}

void removeLeftTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir))
        if (hasEnded(processOfTemporary(entry->d_name))) removeUnheld(fd, entry->d_name);
    ::closedir(dir);
}

}  // namespace detail

}  // namespace textio
