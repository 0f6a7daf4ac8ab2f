#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "session_detail.h"

namespace platform {

namespace {

// In the child before exec: every signal this program handles takes its
// default action, as exec would give it, so that a signal arriving first (a
// SIGINT to the process group) ends the child as it ends the program
// started, and never runs this program's handler there (which would remove
// this program's temporary files). Ignored signals stay ignored.
void defaultHandledSignals() {
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) != 0) continue;
        if ((action.sa_flags & SA_SIGINFO) == 0 &&
            (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN))
            continue;
        action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

bool startProgram(const std::vector<std::string>& arguments, const std::string& folder, bool wait) {
    if (arguments.empty() || arguments.front().empty()) return false;
    if (detail::recordProgramStart(arguments, folder, wait)) return true;

    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The child reports a failed exec through a pipe that a successful exec
    // closes; a detached program runs in a grandchild of its own session, so
    // it is never left to us to reap.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    // Every signal waits from the fork until the child has given up this
    // program's handlers (and in this program until the fork is done).
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t child = fork();
    if (child != 0) pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        defaultHandledSignals();
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        close(report[0]);
        int error = 0;
        if (!wait) {
            setsid();
            const pid_t grandchild = fork();
            if (grandchild < 0) {
                error = errno;
                (void)!write(report[1], &error, sizeof error);
                _exit(127);
            }
            if (grandchild > 0) _exit(0);
        }
        if (!folder.empty() && chdir(folder.c_str()) != 0) {
            error = errno;
            (void)!write(report[1], &error, sizeof error);
            _exit(127);
        }
        execvp(argv[0], argv.data());
        error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return got != static_cast<ssize_t>(sizeof error);
}

}  // namespace platform
