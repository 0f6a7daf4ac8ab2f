// A whole run of the engine on any text as the data file: read, then fitted by
// the method and model the file names (Bayesian with either search, or
// LH-moments), with a small sample and replicate count, writing its report and
// sample file into a private folder.
//
// With NIVRA_FUZZ_STATS naming a file, each process adds one line to it at its
// end: how many inputs the reader took whole and so were fitted, by method and
// model, and how those fits ended; and to the file of that name and
// ".endings" a line "COUNT<tab>HOW<tab>TEXT" for each text they ended with
// (HOW: "message" or "stop" for a fit, "read stop" for an input the reader
// stopped on), digits and quoted names in the text folded.
//
// A fit that ends well must not hide a number: a report holding a field filled
// with asterisks (outside the titles, which are the file's own text) is a
// finding unless the run said so, as a batch fit then fails.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/importance_sampling.h"
#include "engine/read_nivra_data.h"
#include "engine/report_checks.h"
#include "engine/run_bayes_nivra.h"
#include "fuzz/fuzz_target.h"
#include "textio/host_path.h"

namespace {

constexpr int sampleCount = 40;  // importance samples or bootstrap replicates

// The run's folder, removed with everything in it when the process ends.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "nivra_fuzz_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("fuzz scratch folder");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const char* name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Fits by method (LH-moments, Bayesian quasi-Newton, Bayesian global search,
// Bayesian with no valid search) and model, and how they ended.
struct FitStatistics {
    std::array<std::array<long, 5>, 4> fits{};
    long results = 0, messages = 0, stops = 0, overflows = 0;
    std::map<std::string, long> endings;  // "HOW<tab>TEXT"

    // A text as it ends runs of many inputs: digits as "#", a quoted name as
    // "...", the scratch folder's path dropped, one line.
    void addEnding(const char* how, const std::string& text, const std::string& folder) {
        std::string folded;
        bool quoted = false;
        for (std::size_t i = 0; i < text.size() && folded.size() < 160; ++i) {
            if (text.compare(i, folder.size(), folder) == 0 && !folder.empty()) {
                folded += "DIR";
                i += folder.size() - 1;
                continue;
            }
            const char c = text[i];
            if (c == '"') {
                if (!quoted) folded += "\"...\"";
                quoted = !quoted;
            } else if (quoted) {
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                if (folded.empty() || folded.back() != '#') folded += '#';
            } else {
                folded += (c == '\n' || c == '\t') ? ' ' : c;
            }
        }
        ++endings[std::string(how) + '\t' + folded];
    }

    ~FitStatistics() {
        const char* path = std::getenv("NIVRA_FUZZ_STATS");
        if (path == nullptr || *path == '\0') return;
        if (!endings.empty()) {
            // One write to a file opened for appending: the forked runs' lines
            // never interleave.
            std::string text;
            for (const auto& ending : endings)
                text += std::to_string(ending.second) + '\t' + ending.first + '\n';
            const int fd = ::open((std::string(path) + ".endings").c_str(),
                                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd >= 0) {
                (void)::write(fd, text.data(), text.size());
                ::close(fd);
            }
        }
        if (results + messages + stops == 0) return;
        std::ostringstream line;
        line << "pid " << getpid();
        const char* methods[] = {"lh", "bayes_quasi_newton", "bayes_global", "bayes_no_search"};
        for (int m = 0; m < 4; ++m) {
            line << ' ' << methods[m] << '=';
            for (int model = 0; model < 5; ++model) line << (model ? "," : "") << fits[m][model];
        }
        line << " results=" << results << " messages=" << messages << " stops=" << stops
             << " overflows=" << overflows << '\n';
        std::ofstream(path, std::ios::app) << line.str();
    }
};

FitStatistics statistics;

// Whether a line of the report, other than one showing a title, holds a run
// of asterisks (a field of two columns or more that overflowed).
bool reportHidesANumber(const std::string& reportPath) {
    const auto& data = NIVRAINCMOD::analysisData;
    const std::string titles[] = {std::string(textio::trimRight(data.title1)),
                                  std::string(textio::trimRight(data.title2))};
    std::ifstream report(reportPath);
    for (std::string line; std::getline(report, line);) {
        if (line.find("**") == std::string::npos) continue;
        bool title = false;
        for (const std::string& t : titles) title = title || (!t.empty() && line.find(t) != std::string::npos);
        if (!title) return true;
    }
    return false;
}

}  // namespace

NIVRA_FUZZ_TARGET(whole_fit) {
    static const ScratchFolder folder;
    const std::string dataFile = folder.file("site.nvd");
    std::ofstream(dataFile, std::ios::binary | std::ios::trunc) << input;

    // The reader alone first, to tell a fit from a file refused at reading.
    bool fitted = false;
    try {
        GETCONSTANTS();
        std::istringstream in{std::string(input)};
        int status = 0;
        std::string message;
        READNIVRADATA(in, status, message);
        if (status == 0) {
            const auto& data = NIVRAINCMOD::analysisData;
            const int method = data.inferenceMethod == 2 ? 0
                               : data.searchMethod == 1  ? 1
                               : data.searchMethod == 2  ? 2
                                                         : 3;
            ++statistics.fits[method][data.model - 1];
            fitted = true;
        }
    } catch (const fuzzing::FatalStop& stop) {
        statistics.addEnding("read stop", stop.text, folder.file(""));
    }

    engine::detail::samplingThreads = 1;
    fuzzing::Outcome outcome;
    bool reportDone = false, samplingDone = false;
    try {
        RUNBAYESNIVRA(dataFile, 100000.0, outcome.status, reportDone, samplingDone, outcome.text,
                      folder.file("report.txt"), folder.file("pars.txt"), sampleCount);
    } catch (const fuzzing::FatalStop& stop) {
        if (fitted) {
            ++statistics.stops;
            statistics.addEnding("stop", stop.text, folder.file(""));
        }
        throw;
    }
    if (fitted) ++(outcome.status == 0 ? statistics.results : statistics.messages);
    if (fitted && outcome.status != 0)
        statistics.addEnding("message", outcome.text, folder.file(""));
    if (outcome.status == 0) {
        if (!engine_run::overflowedTables().empty()) {
            ++statistics.overflows;
        } else if (reportHidesANumber(folder.file("report.txt"))) {
            std::fprintf(stderr, "A report of a fit that ended well holds asterisks\n");
            std::abort();
        }
    }
    return outcome;
}
