// The program as a user meets it, one whole process an iteration, timed on
// the wall clock from its start: with no argument and no display until it
// ends; the batch fits without a display until the report and sample file are
// written and it ends (a Bayesian GEV fit with 20000 samples on 48 flows, the
// Bayesian log-Pearson III fit of the shipped Back Creek example with its
// historical record, an LH-moment GEV fit with 20000 bootstrap replicates on
// 48 flows); and on an Xvfb until its window shows its first frame (mapped,
// drawn, its middle pixel the white of the cleared screen), on a server that
// has served programs before and on a new server.
//   build/bin/program_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// NIVRA_PROGRAM in the environment times another build of the program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/xvfb_server.h"
#include "gev_series.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A run-time folder of the benchmark's own: the program and the libraries
// beside it copied in, so that the sample files it writes under Tools/ beside
// itself stay there; the data files in a work folder next to it.
class Sandbox {
  public:
    Sandbox() {
        const char* chosen = std::getenv("NIVRA_PROGRAM");
        const fs::path program = chosen && *chosen ? fs::path(chosen) : fs::path(NIVRA_PROGRAM);
        root_ = fs::temp_directory_path() / ("nivra_program_bench_" + std::to_string(getpid()));
        fs::create_directories(bin() / "Tools");
        fs::create_directories(work());
        fs::copy_file(program, this->program());
        for (const auto& entry : fs::directory_iterator(program.parent_path()))
            if (entry.path().extension() == ".so")
                fs::copy_file(entry.path(), bin() / entry.path().filename());
        fs::copy_file(program.parent_path() / "Examples" / "backcreek.nvd", work() / "lp3.nvd");
        writeGevDataFile(work() / "gev_bayes.nvd", 1);
        writeGevDataFile(work() / "gev_lh.nvd", 2);
    }
    ~Sandbox() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path bin() const { return root_ / "bin"; }
    fs::path work() const { return root_ / "work"; }
    fs::path program() const { return bin() / "VombraNivra"; }

  private:
    fs::path root_;
};

Sandbox& sandbox() {
    static Sandbox s;
    return s;
}

// The environment of this process with DISPLAY set to display, or without
// any display when it is empty.
std::vector<std::string> environmentFor(const std::string& display) {
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v)
        if (std::strncmp(*v, "DISPLAY=", 8) != 0 && std::strncmp(*v, "WAYLAND_DISPLAY=", 16) != 0)
            variables.emplace_back(*v);
    if (!display.empty()) variables.push_back("DISPLAY=" + display);
    return variables;
}

// Starts the program in the work folder, its output thrown away; -1 when it
// cannot be started.
pid_t startProgram(const std::vector<std::string>& arguments, const std::string& display) {
    std::vector<std::string> words{sandbox().program().string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environmentFor(display);
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, sandbox().work().c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

int waitForExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void wholeRun(benchmark::State& state, const std::vector<std::string>& arguments) {
    sandbox();
    for (auto _ : state) {
        const pid_t pid = startProgram(arguments, "");
        if (pid < 0 || waitForExit(pid) != 0) {
            state.SkipWithError("the program did not end with status 0");
            break;
        }
    }
}

BENCHMARK_CAPTURE(wholeRun, NoArgumentNoDisplay, std::vector<std::string>{})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(wholeRun, BayesGev20000Samples,
                  std::vector<std::string>{"gev_bayes.nvd", "gev_bayes_out.txt"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(wholeRun, BayesLogPearson3Historical,
                  std::vector<std::string>{"lp3.nvd", "lp3_out.txt"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(wholeRun, LhGev20000Replicates,
                  std::vector<std::string>{"gev_lh.nvd", "gev_lh_out.txt"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- on a display ---------------------------------------------------------------

int ignoreXError(Display*, XErrorEvent*) {
    return 0;  // a window that went away or is not yet viewable
}

struct FirstFrame {
    double mappedSeconds = 0, drawnSeconds = 0;
};

// Starts the program on the server and follows its window: created, mapped,
// drawn. The program is ended afterwards. Nothing when no frame came in 20 s.
std::optional<FirstFrame> runToFirstFrame(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return std::nullopt;
    XSetErrorHandler(&ignoreXError);
    int damageEvent = 0, damageError = 0;
    XDamageQueryExtension(x, &damageEvent, &damageError);
    const Window root = DefaultRootWindow(x);
    XSelectInput(x, root, SubstructureNotifyMask);
    XSync(x, False);

    const Clock::time_point start = Clock::now();
    const pid_t pid = startProgram({}, display);
    const auto seconds = [&start] {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    Window window = 0;
    std::optional<FirstFrame> frame;
    FirstFrame times;
    bool mapped = false;
    // The middle pixel, once the window can be read.
    auto drawn = [&] {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x, window, &a) || a.map_state != IsViewable) return false;
        XImage* image = XGetImage(x, window, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (!image) return false;
        const bool white = (XGetPixel(image, 0, 0) & 0xFFFFFFu) == 0xFFFFFFu;
        XDestroyImage(image);
        return white;
    };
    while (pid > 0 && !frame && seconds() < 20.0) {
        if (!XPending(x)) {
            pollfd p{ConnectionNumber(x), POLLIN, 0};
            poll(&p, 1, 2);
            // A frame drawn before the damage report was set up shows here.
            if (mapped && drawn()) {
                times.drawnSeconds = seconds();
                frame = times;
            }
            continue;
        }
        XEvent e;
        XNextEvent(x, &e);
        if (e.type == CreateNotify && window == 0) {
            XWindowAttributes a;
            if (e.xcreatewindow.override_redirect ||
                !XGetWindowAttributes(x, e.xcreatewindow.window, &a) || a.c_class != InputOutput)
                continue;
            window = e.xcreatewindow.window;
            XDamageCreate(x, window, XDamageReportNonEmpty);
        } else if (e.type == MapNotify && window != 0 && e.xmap.window == window) {
            mapped = true;
            times.mappedSeconds = seconds();
        } else if (e.type == damageEvent + XDamageNotify) {
            XDamageSubtract(x, reinterpret_cast<XDamageNotifyEvent&>(e).damage, None, None);
            if (mapped && drawn()) {
                times.drawnSeconds = seconds();
                frame = times;
            }
        }
    }
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        waitForExit(pid);
    }
    XCloseDisplay(x);
    return frame;
}

void recordFrame(benchmark::State& state, const std::optional<FirstFrame>& frame,
                 double& mappedTotal) {
    if (!frame) {
        state.SkipWithError("no window was drawn");
        return;
    }
    state.SetIterationTime(frame->drawnSeconds);
    mappedTotal += frame->mappedSeconds;
}

// On a server that has served programs before (a desktop's usual case).
void windowShownOnRunningServer(benchmark::State& state) {
    sandbox();
    const testing_support::XvfbServer server;
    if (server.name().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    runToFirstFrame(server.name());  // the server's own first client
    double mapped = 0;
    for (auto _ : state) {
        recordFrame(state, runToFirstFrame(server.name()), mapped);
        if (state.error_occurred()) break;
    }
    state.counters["mapped_ms"] =
        benchmark::Counter(mapped * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(windowShownOnRunningServer)->Unit(benchmark::kMillisecond)->UseManualTime();

// The server's first client, as the first program of a session.
void windowShownOnNewServer(benchmark::State& state) {
    sandbox();
    double mapped = 0;
    for (auto _ : state) {
        const testing_support::XvfbServer server;
        if (server.name().empty()) {
            state.SkipWithError("Xvfb did not start");
            break;
        }
        recordFrame(state, runToFirstFrame(server.name()), mapped);
        if (state.error_occurred()) break;
    }
    state.counters["mapped_ms"] =
        benchmark::Counter(mapped * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(windowShownOnNewServer)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
