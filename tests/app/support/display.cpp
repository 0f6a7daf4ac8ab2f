/*
 * Runs one Xvfb server for the whole test program and starts child programs for the display tests.
 * A global gtest environment, registered while the program loads, starts the server before any
 * test, points DISPLAY at it and removes it after the last test. Children are started with fork
 * and execvp, with no shell. They either run in the background (start, waitForExit, kill) or run
 * to the end with their standard output captured (run). Every wait polls through waitUntil, which
 * calls the caller's pump instead of sleeping, so a test that serves X requests keeps serving.
 * windowOf builds on run by calling xdotool.
 */
#include "app/support/display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "common/xvfb_server.h"

namespace display_support {

namespace {

using Clock = std::chrono::steady_clock;

// The server of the whole test program.
std::unique_ptr<testing_support::XvfbServer>& server() {
    // Set in XvfbEnvironment::SetUp and cleared in TearDown. It is null before the first test and
    // after the last, and displayName returns "" then.
    static std::unique_ptr<testing_support::XvfbServer> s;
    return s;
}

// The pointers point into the given strings, so arguments must outlive the returned vector. The
// final nullptr is the terminator that execvp needs.
std::vector<char*> argvOf(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

class XvfbEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        server() = std::make_unique<testing_support::XvfbServer>();
        // When the server did not start, its name is empty and the environment is left as it was;
        // tests see "" from displayName.
        if (server()->name().empty()) return;
        setenv("DISPLAY", server()->name().c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);            // no accessibility bus to wait for
        setenv("GSETTINGS_BACKEND", "memory", 1);  // no settings daemon either
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override { server().reset(); }
};

// Registered during static initialisation, so gtest runs SetUp before any test. gtest owns the
// environment and deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace

const std::string& displayName() {
    // A static empty string, so a reference can be returned when there is no server.
    static const std::string none;
    return server() ? server()->name() : none;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds deadline,
               const std::function<void()>& pump) {
    // With a pump the loop calls it back to back and never sleeps; without one it checks every 25
    // ms.
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        if (condition()) return true;
        if (pump)
            pump();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Checked once more after the deadline, so a condition that became true during the last pump
    // or sleep still counts.
    return condition();
}

Child start(const std::vector<std::string>& arguments, const std::string& folder,
            bool withoutDisplay) {
    std::vector<char*> argv = argvOf(arguments);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child ends with 126 when it cannot enter the folder and with 127 when exec fails,
        // the shell's codes for these cases. The parent sees them as ordinary exit statuses.
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        // Only the child's environment changes; the test program keeps its DISPLAY.
        if (withoutDisplay) unsetenv("DISPLAY");
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return Child{pid};
}

int waitForExit(Child& child, std::chrono::seconds deadline, const std::function<void()>& pump) {
    int status = 0;
    const bool ended = waitUntil(
        [&] { return child.pid <= 0 || waitpid(child.pid, &status, WNOHANG) == child.pid; },
        deadline, pump);
    if (!ended || child.pid <= 0) return -1;
    child.pid = -1;
    // A child killed by a signal gives 128 plus the signal number, for example 137 for SIGKILL
    // (9). The pid is cleared so a later kill or wait does nothing.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void expectNoGuiLibrary(const std::string& output) {
    // Asserted first: without the loader's file list in the output, the search below for GUI
    // libraries would pass with nothing checked.
    ASSERT_NE(output.find("file=libpellix.so"), std::string::npos) << "the loader listed nothing";
    for (const char* library : kGuiLibraries)
        EXPECT_EQ(output.find(library), std::string::npos) << library << " was loaded";
}

void kill(Child& child) {
    if (child.pid <= 0) return;
    ::kill(child.pid, SIGKILL);
    // The blocking waitpid reaps the killed child so no zombie is left.
    waitpid(child.pid, nullptr, 0);
    child.pid = -1;
}

CommandResult run(const std::vector<std::string>& arguments, const std::string& input,
                  std::chrono::seconds deadline, const std::function<void()>& pump) {
    int out[2], in[2];
    // O_CLOEXEC closes the child's copies of the unused pipe ends at exec; the descriptors made by
    // dup2 do not inherit the flag and stay open. If a pipe fails, the result keeps status -1.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return {};
    std::vector<char*> argv = argvOf(arguments);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    if (!input.empty()) (void)!write(in[1], input.data(), input.size());
    // Closing the write end gives the child end of file on stdin after the input.
    close(in[1]);
    // Non-blocking, so drain stops as soon as the pipe is empty and the wait loop keeps polling.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    CommandResult result;
    Child child{pid};
    auto drain = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
    };
    // The output is drained while waiting, so a child with a lot of output does not stall on a
    // full pipe.
    result.status = waitForExit(child, deadline, [&] {
        drain();
        if (pump)
            pump();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // On a timeout the child is killed and reaped; the last drain still collects what it wrote.
    if (result.status < 0) kill(child);
    drain();
    close(out[0]);
    return result;
}

std::string windowOf(int pid) {
    std::string id;
    waitUntil([&] {
        // xdotool prints matching window ids one per line; only the first is kept. When no visible
        // window appears within waitUntil's 60 seconds, id stays "".
        const auto r = run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
        if (r.status != 0 || r.output.empty()) return false;
        id = r.output.substr(0, r.output.find('\n'));
        return true;
    });
    return id;
}

}  // namespace display_support
