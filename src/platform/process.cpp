#include "platform/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "session_detail.h"

namespace platform {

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
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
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
