// The LH-moment path end to end: RUNBAYESNIVRA on data files whose inference
// method is 2, the report and sample files it writes, and the fit's refusals
// and fatal stops.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/golden.h"
#include "engine/constants.h"
#include "engine/lh_moments.h"
#include "engine/random_numbers.h"
#include "engine/run_bayes_nivra.h"
#include "engine/support/scoped_temp_dir.h"
#include "engine/support/seam_recorder.h"
#include "textio/fixed_format.h"
#include "textio/free_format.h"

namespace {

using testing_support::ScopedEngineSeam;
using testing_support::ScopedTempDir;

std::vector<std::string> fixtureLines() {
    std::istringstream in(testing_support::readWholeFile(testing_support::testSourcePath("engine/data/lh_fixture.nvd")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The committed fixture (30 gauged flows and one excluded value) with the
// model and shift of the case, and optionally other gauged flows.
void writeDataFile(const std::string& path, int model, int shift, const std::vector<double>* flows = nullptr) {
    auto lines = fixtureLines();
    lines[3] = textio::format("(2I5,E15.7,3I5,E15.7)", {model, 1, 0.0, 2, shift, 0, 100.0});
    if (flows != nullptr) {
        const int oldCount = std::stoi(lines[7]);
        std::vector<std::string> values;
        for (std::size_t i = 0; i < flows->size(); ++i) {
            values.push_back(textio::format("(E14.7,2I5)", {(*flows)[i], 0, 1981 + static_cast<int>(i)}));
        }
        lines[7] = textio::format("(I5)", {static_cast<int>(flows->size())});
        lines.erase(lines.begin() + 8, lines.begin() + 8 + oldCount);
        lines.insert(lines.begin() + 8, values.begin(), values.end());
    }
    std::ofstream out(path);
    for (const auto& line : lines) out << line << "\n";
}

struct FitResult {
    int status = -7;
    std::string message;
};

FitResult runFile(const std::string& dataFile, const std::string& report, const std::string& sample,
            std::optional<int> count) {
    FitResult r;
    bool reportDone = false, samplingDone = false;
    RUNBAYESNIVRA(dataFile, 100000.0, r.status, reportDone, samplingDone, r.message, report, sample, count);
    return r;
}

// Whole reports and sample files. The expected files were written by this
// program (tools/update-golden.sh) and checked by hand against the layouts.
TEST(LhFit, ReportsAndSampleFilesOfEveryModelAndShift) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    struct Case {
        int model, shift;
        const char* name;
    };
    const Case cases[] = {
        {1, 0, "lognormal"},  {2, -1, "logpearson3"}, {3, 3, "gumbel"},     {5, 0, "gpareto"},
        {4, 0, "gev_shift0"}, {4, 1, "gev_shift1"},   {4, 2, "gev_shift2"}, {4, 3, "gev_shift3"},
        {4, 4, "gev_shift4"}, {4, -1, "gev_scan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = folder.file(std::string(c.name) + ".nvd");
        writeDataFile(data, c.model, c.shift);
        const std::string report = folder.file(std::string(c.name) + "_report.txt");
        const std::string sample = folder.file(std::string(c.name) + "_pars.txt");
        const FitResult r = runFile(data, report, sample, 40);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.message, "OK");
        EXPECT_MATCHES_GOLDEN(report, "engine/golden/lh/" + std::string(c.name) + "_report.txt");
        EXPECT_MATCHES_GOLDEN(sample, "engine/golden/lh/" + std::string(c.name) + "_pars.txt");
    }
}

}  // namespace
