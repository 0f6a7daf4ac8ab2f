// A computation that might never end, run in a child process with a
// deadline, so that its test fails instead of hanging: the child hands back
// its answer as text. Nothing comes back when the child was still running at
// the deadline (it is then killed) or ended without answering (a stop, a
// crash, an exception). The child does only what work does and leaves at
// once, so it writes no test result of its own.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace testing_support {

inline std::optional<std::string> answerWithin(std::chrono::seconds deadline,
                                               const std::function<std::string()>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string answer;
        try {
            answer = work();
        } catch (...) {
            ::_exit(2);
        }
        const char* next = answer.data();
        std::size_t left = answer.size();
        while (left > 0) {
            const ssize_t written = ::write(pipeEnds[1], next, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) ::_exit(3);
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string answer;
    bool answered = false;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd ready{pipeEnds[0], POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left < 1000 ? left : 1000)) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0) {
            answer.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            answered = true;  // the child closed its end: it is leaving
            break;
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    if (!answered) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!answered || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

}  // namespace testing_support
