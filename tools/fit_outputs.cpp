// Fits data files under every model and method and keeps every result file,
// so that two builds can be compared file for file (diff -r): a change that
// must not change behaviour leaves the two folders identical.
//
//   fit_outputs [--jobs N] [--threads N] OUTDIR DATAFILE...
//   fit_outputs --one DATAFILE THREADS VERBOSE [SAMPLES [REPLICATE [ERRORS]]]
//
// Each data file whose first record carries version 310 is written again with
// each model (1 to 5) and each of these settings, and each copy is fitted by
// the engine in a process of its own, OUTDIR/STEM/mMODEL-SETTING/ its current
// folder:
//   bayes-q-t1, bayes-q-tN    Bayesian, quasi-Newton search, 1 and N threads
//   bayes-g-t1, bayes-g-tN    Bayesian, global search, 1 and N threads
//   bayes-q-t1-verbose        the same with the long form of the report
//   lh-h0-t1, lh-h0-tN        LH-moments, shift 0, 1 and N threads
//   lh-best-t1, lh-best-tN    LH-moments, the best shift, 1 and N threads
// (N from --threads, 4 by default). A run folder keeps report.txt, the sample
// file samples.txt when the run wrote one, and console.txt: what the run
// printed, the engine's status and message, and how the process ended. The
// report's clock is fixed (1 January 2000, 12:00) and the fit names its data
// file as STEM.nvd, so nothing in a file depends on when or where it ran.
// Run it beside the program (build/bin), where the version reader finds it as
// a fit of the program does; to keep a build while the next one is made, run
// a copy of VombraNivra, libpellix.so and fit_outputs in a folder of its own.
#include <fcntl.h>
#include <fenv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/importance_sampling.h"
#include "engine/posterior_state.h"
#include "engine/run_bayes_nivra.h"
#include "engine/run_paths.h"
#include "engine/shared_work.h"
#include "engine/ui_seam.h"
#include "engine/verbose_report_format.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Setting {
    std::string label;
    int inferenceMethod, searchMethod, lhShift;
    bool severalThreads, verbose;
};

const std::vector<Setting>& settings() {
    static const std::vector<Setting> all = {
        {"bayes-q-t1", 1, 1, 0, false, false},  {"bayes-q-tN", 1, 1, 0, true, false},
        {"bayes-g-t1", 1, 2, 0, false, false},  {"bayes-g-tN", 1, 2, 0, true, false},
        {"bayes-q-t1-verbose", 1, 1, 0, false, true},
        {"lh-h0-t1", 2, 1, 0, false, false},    {"lh-h0-tN", 2, 1, 0, true, false},
        {"lh-best-t1", 2, 1, -1, false, false}, {"lh-best-tN", 2, 1, -1, true, false},
    };
    return all;
}

void fixedClock(int& month, int& day, int& year, int& hour, int& minute) {
    month = 1;
    day = 1;
    year = 2000;
    hour = 12;
    minute = 0;
}

void silentStatusLine(std::string_view, int&) {}

// One fit in this process: the child's side. Arguments: data file (in the
// current folder), threads, verbose (0 or 1), the number of parameter
// samples (0: the program's own), the replicate (engine_run::replicate; 0:
// the program's own random stream) and whether to print the sample's
// Monte Carlo error estimates (POSTERIORMOD::samplingSummary) after the fit,
// for tools/refined_sample_fits.py.
int fitOne(const std::string& dataFile, int threads, bool verbose, int samples,
           std::uint64_t replicate, bool errors) {
    engine_run::replicate = replicate;
    engine_seam::setClockHandler(fixedClock);
    engine_seam::setMessageHandler(silentStatusLine);
    engine::detail::samplingThreads = threads;
    VerboseReportFormat = verbose;
    // The program fits with these traps on: a fault they catch ends the run.
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
    int status = 0;
    bool reportDone = false, samplingDone = false;
    std::string message(256, ' ');
    RUNBAYESNIVRA(dataFile, 100000.0, status, reportDone, samplingDone, message, "report.txt",
                  "samples.txt", samples > 0 ? std::optional<int>(samples) : std::nullopt);
    std::printf("status %d\nmessage %s\nreport done %d\nsampling done %d\n", status,
                message.c_str(), reportDone ? 1 : 0, samplingDone ? 1 : 0);
    if (errors && samplingDone) {
        // The 1-in-100 row's columns (POSTERIORMOD::SampledColumn) as computed,
        // and their estimated errors.
        const auto& summary = POSTERIORMOD::samplingSummary;
        const auto& col = POSTERIORMOD::returnPeriodColumns;
        const int k = 11;  // 1 in 100
        std::printf("sampling values %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n",
                    col.QuantileAtPosteriorMean[k], col.LowerQuantileLimit[k],
                    col.UpperQuantileLimit[k], std::pow(10.0, col.MeanLog10Quantile[k]),
                    col.SdLog10Quantile[k], 1.0 - col.ExpectedProbability[k],
                    1.0 - col.ProbabilityLimits[1][k], 1.0 - col.ProbabilityLimits[0][k]);
        std::printf("sampling errors ess %.6g tail %.6g limit %.6g mean %.6g columns",
                    summary.effectiveSize, summary.tailShape, summary.limitError,
                    summary.meanQuantileError);
        for (double e : summary.columnError) std::printf(" %.6g", e);
        std::printf("\n");
        // The flood at the posterior mean and its limits as the warnings take
        // them: each one's Monte Carlo error, how far taking the soft ranges'
        // penalties out of the weights moves it and that move's error.
        using C = POSTERIORMOD::SampledColumn;
        const C row[] = {C::MeanQuantile, C::LowerLimit, C::UpperLimit};
        std::printf("result errors");
        for (C c : row) std::printf(" %.6g", POSTERIORMOD::resultError(summary, c));
        std::printf("\nsoft range moves");
        for (double m : summary.softRangeMove) std::printf(" %.6g", m);
        std::printf(" errors");
        for (double e : summary.softRangeMoveError) std::printf(" %.6g", e);
        std::printf("\n");
    }
    return 0;
}

bool hasVersion310(const fs::path& file) {
    std::ifstream in(file);
    std::string header;
    return std::getline(in, header) && header.size() >= 20 && header.substr(15, 5) == "  310";
}

// The data file's records with the fourth (model, search method, zero-flow
// threshold, inference method, LH shift, error model, ...) set for one run;
// every other item is kept as written.
std::string rewritten(const fs::path& file, int model, const Setting& s) {
    std::ifstream in(file);
    std::ostringstream out;
    std::string line;
    for (int record = 1; std::getline(in, line); ++record) {
        if (record == 4) {
            std::istringstream items(line);
            std::vector<std::string> item;
            for (std::string word; items >> word;) item.push_back(word);
            if (item.size() < 5) return {};
            item[0] = std::to_string(model);
            item[1] = std::to_string(s.searchMethod);
            item[3] = std::to_string(s.inferenceMethod);
            item[4] = std::to_string(s.lhShift);
            line.clear();
            for (const std::string& word : item) line += " " + word;
        }
        out << line << '\n';
    }
    return out.str();
}

struct Run {
    fs::path folder, dataFile;
    std::vector<std::string> arguments;
};

pid_t start(const std::string& self, const Run& run) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string console = (run.folder / "console.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, run.folder.c_str());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(self.c_str()));
    for (const std::string& a : run.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

void finish(const Run& run, int waitStatus) {
    std::ofstream console(run.folder / "console.txt", std::ios::app);
    if (WIFEXITED(waitStatus)) console << "exit " << WEXITSTATUS(waitStatus) << '\n';
    if (WIFSIGNALED(waitStatus)) console << "signal " << WTERMSIG(waitStatus) << '\n';
    std::error_code ignored;
    fs::remove(run.dataFile, ignored);
}

int usage() {
    std::fprintf(stderr, "usage: fit_outputs [--jobs N] [--threads N] OUTDIR DATAFILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && argc <= 8 && std::string(argv[1]) == "--one")
        return fitOne(argv[2], std::atoi(argv[3]), std::string(argv[4]) == "1",
                      argc >= 6 ? std::atoi(argv[5]) : 0,
                      argc >= 7 ? std::strtoull(argv[6], nullptr, 10) : 0,
                      argc == 8 && std::string(argv[7]) == "1");

    int jobs = 3, threads = 4, a = 1;
    for (; a + 1 < argc && std::string(argv[a]).rfind("--", 0) == 0; a += 2) {
        const std::string option = argv[a];
        if (option == "--jobs") {
            jobs = std::max(1, std::atoi(argv[a + 1]));
        } else if (option == "--threads") {
            threads = std::max(2, std::atoi(argv[a + 1]));
        } else {
            return usage();
        }
    }
    if (argc - a < 2) return usage();
    const fs::path out = argv[a++];
    std::error_code error;
    const std::string self = fs::read_symlink("/proc/self/exe", error).string();
    if (error) {
        std::fprintf(stderr, "fit_outputs: cannot find its own program\n");
        return 1;
    }

    std::vector<Run> runs;
    std::set<std::string> stems;
    int files = 0;
    for (; a < argc; ++a) {
        const fs::path data = argv[a];
        if (!hasVersion310(data)) {
            std::fprintf(stderr, "fit_outputs: %s is not a version 310 data file: skipped\n",
                         argv[a]);
            continue;
        }
        const std::string stem = data.stem().string();
        if (!stems.insert(stem).second) {
            std::fprintf(stderr, "fit_outputs: a second data file named %s\n", stem.c_str());
            return 1;
        }
        ++files;
        for (int model = 1; model <= 5; ++model) {
            for (const Setting& s : settings()) {
                Run run;
                run.folder = out / stem / ("m" + std::to_string(model) + "-" + s.label);
                fs::create_directories(run.folder);
                run.dataFile = run.folder / (stem + ".nvd");
                const std::string text = rewritten(data, model, s);
                if (text.empty()) {
                    std::fprintf(stderr, "fit_outputs: %s has no settings record\n", argv[a]);
                    return 1;
                }
                std::ofstream(run.dataFile) << text;
                run.arguments = {"--one", stem + ".nvd",
                                 std::to_string(s.severalThreads ? threads : 1),
                                 s.verbose ? "1" : "0"};
                runs.push_back(run);
            }
        }
    }

    std::map<pid_t, const Run*> running;
    std::size_t next = 0;
    while (next < runs.size() || !running.empty()) {
        while (next < runs.size() && static_cast<int>(running.size()) < jobs) {
            const pid_t pid = start(self, runs[next]);
            if (pid < 0) {
                std::fprintf(stderr, "fit_outputs: cannot start a fit\n");
                return 1;
            }
            running[pid] = &runs[next++];
        }
        int waitStatus = 0;
        const pid_t done = wait(&waitStatus);
        if (done < 0) break;
        if (auto it = running.find(done); it != running.end()) {
            finish(*it->second, waitStatus);
            running.erase(it);
        }
    }
    std::size_t written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file()) ++written;
    std::printf("%d data files, %zu runs, %zu files in %s\n", files, runs.size(), written,
                out.string().c_str());
    return 0;
}
