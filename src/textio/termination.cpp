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

// The process of a temporary name of this host, or 0 for any other name.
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

void removeLeftTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int fd = ::dirfd(dir);
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = processOfTemporary(entry->d_name);
        if (pid <= 0 || pid == self) continue;
        // A process that is alive, or that may not be signalled (alive, of
        // another user), keeps its file.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace detail

}  // namespace textio
