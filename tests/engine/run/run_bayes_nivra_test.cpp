#include "engine/run_bayes_nivra.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/address_limit.h"
#include "common/answer_within.h"
#include "common/file_size_limit.h"
#include "common/golden.h"
#include "common/help_words.h"
#include "common/ordinary_user.h"
#include "common/scoped_value.h"
#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/importance_sampling.h"
#include "engine/lh_moments.h"
#include "engine/log_posterior.h"
#include "engine/nivra_file_names.h"
#include "engine/posterior.h"
#include "engine/posterior_state.h"
#include "engine/probability_models.h"
#include "engine/random_numbers.h"
#include "engine/report_checks.h"
#include "engine/run_paths.h"
#include "engine/safe_arithmetic.h"
#include "engine/sampling_warnings.h"
#include "engine/shared_work.h"
#include "engine/support/bayes_fixture.h"
#include "engine/support/scoped_temp_dir.h"
#include "engine/support/seam_recorder.h"
#include "engine/ui_seam.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"

namespace {

using testing_support::ScopedEngineSeam;
using testing_support::ScopedTempDir;

struct RunResult {
    int status = -7;
    bool reportDone = false;
    bool samplingDone = false;
    std::string message;
};

RunResult run(const std::string& dataFileName) {
    RunResult r;
    RUNBAYESNIVRA(dataFileName, 100000.0, r.status, r.reportDone, r.samplingDone, r.message);
    return r;
}

// A fixture fitted with its samples on two threads, report and sample file in
// folder: for the tests of the status line, which the helpers never touch.
RunResult runOnTwoThreads(const char* fixture, int samples, const ScopedTempDir& folder) {
    const testing_support::ScopedValue<int> threads(engine::detail::samplingThreads, 2);
    RunResult r;
    RUNBAYESNIVRA(testing_support::fixturePath(fixture), 100000.0, r.status, r.reportDone,
                  r.samplingDone, r.message, folder.file("r.txt"), folder.file("s.txt"), samples);
    return r;
}

TEST(RunBayesNivra, MissingDataFileReturnsAnErrorAndWritesNothing) {
    ScopedEngineSeam seam;
    ScopedTempDir folder(true);
    const auto r = run("Examples\\no_such_file.nvd   ");
    EXPECT_GT(r.status, 0);
    // The name as given, then the system's reason.
    EXPECT_EQ(r.message,
              "Failed to open NIVRA file: Examples\\no_such_file.nvd: No such file or directory");
    EXPECT_FALSE(r.reportDone);
    EXPECT_FALSE(r.samplingDone);
    EXPECT_EQ(folder.listing(), "");

    const auto folderAsFile = run(folder.path().string());
    EXPECT_GT(folderAsFile.status, 0) << "a folder is no data file";
    EXPECT_EQ(folderAsFile.message,
              "Failed to open NIVRA file: " + folder.path().string() + ": Is a directory");

    const std::string longName = "/missing/" + std::string(300, 'n') + ".nvd";
    const auto cut = run(longName);
    EXPECT_EQ(
        cut.message,
        ("Failed to open NIVRA file: " + longName + ": No such file or directory").substr(0, 256))
        << "cut to 256 characters";
}

TEST(RunBayesNivra, Version309ReturnsTheVersionMessageAndWritesNothing) {
    ScopedEngineSeam seam;
    ScopedTempDir folder(true);
    const auto r = run(testing_support::testSourcePath("engine/data/version309.nvd"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, "NIVRA file must have a version number equal to   310");
    EXPECT_EQ(folder.listing(), "");
}

TEST(RunBayesNivra, StartsEveryCallWithTheRunTimeModelTableAndTheReseed) {
    ScopedEngineSeam seam;
    NIVRAMODELMOD::ProbabilityModelTable[0].name = "Log Normal";
    engine::reseedUniformStream(1, 2);
    UNIRAN();
    run("/no/such/file.nvd");
    EXPECT_EQ(textio::trimRight(NIVRAMODELMOD::ProbabilityModelTable[0].name),
              "2-parameter Log Normal");
    EXPECT_EQ(engine::uniformStreamState().s1, 15315353);
    EXPECT_EQ(engine::uniformStreamState().s2, 15315353);
}

TEST(RunBayesNivra, RequestTakesTheMethodsDefaultsOrTheCallersValues) {
    NIVRAFILENAMES::EngineOutputFiles = {};
    const std::string dataFile = std::string(70, 'd');
    const auto bayes =
        engine_run::makeRunRequest(1, dataFile, 1000.0, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(textio::hostPath(bayes.reportFileName), "Tools/nivra_Bayes_Out.txt");
    EXPECT_EQ(textio::hostPath(bayes.sampleFileName), "Tools/nivra_Bayes_Pars.txt");
    EXPECT_EQ(bayes.sampleCount, 20000);
    EXPECT_EQ(bayes.maxReturnPeriod, 1000.0);
    EXPECT_EQ(bayes.dataFileName, std::string(60, 'd'));

    for (int method : {0, 3}) {
        const auto other =
            engine_run::makeRunRequest(method, dataFile, 1000.0, std::nullopt, std::nullopt, 500);
        EXPECT_EQ(other.reportFileName, "Tools\\nivra_Bayes_Out.txt")
            << method << " takes the Bayesian path";
        EXPECT_EQ(other.sampleCount, 500);
    }

    const auto lh =
        engine_run::makeRunRequest(2, "x.nvd", 100000.0, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(textio::hostPath(lh.reportFileName), "Tools/nivra_LHMoments_Out.txt");
    EXPECT_EQ(textio::hostPath(lh.sampleFileName), "Tools/nivra_LHMoments_Pars.txt");
    EXPECT_EQ(lh.dataFileName, "x.nvd");

    const auto given =
        engine_run::makeRunRequest(2, "x.nvd", 100000.0, "out\\report.txt", "pars.txt", 25000);
    EXPECT_EQ(given.reportFileName, "out\\report.txt");
    EXPECT_EQ(given.sampleFileName, "pars.txt");
    EXPECT_EQ(given.sampleCount, 25000);

    NIVRAFILENAMES::ADDNIVRAEXEPATH("/opt/nivra/VombraNivra");
    const auto batch =
        engine_run::makeRunRequest(1, "x.nvd", 100000.0, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(textio::hostPath(batch.reportFileName), "/opt/nivra/Tools/nivra_Bayes_Out.txt");
    NIVRAFILENAMES::EngineOutputFiles = {};
}

// The example data files that ship with the program read and fit.
TEST(RunBayesNivra, FitsEveryShippedExample) {
    struct Example {
        const char* file;
        int model;
        int valueCount;
        int gaugedCount;
        int censoredCount;
    };
    const Example examples[] = {
        {"backcreek.nvd", 2, 56, 56, 4},
        {"orestimba.nvd", 2, 82, 82, 0},
        {"santacruz.nvd", 2, 65, 65, 1},
    };
    for (const auto& e : examples) {
        ScopedEngineSeam seam;
        ScopedTempDir folder(true);
        RunResult r;
        RUNBAYESNIVRA(std::string(NIVRA_SOURCE_DIR) + "/data/Examples/" + e.file, 100000.0,
                      r.status, r.reportDone, r.samplingDone, r.message, folder.file("report.txt"),
                      folder.file("pars.txt"));
        const auto& d = NIVRAINCMOD::analysisData;
        EXPECT_EQ(d.model, e.model) << e.file;
        EXPECT_EQ(d.valueCount, e.valueCount) << e.file;
        EXPECT_EQ(d.gaugedCount, e.gaugedCount) << e.file;
        EXPECT_EQ(d.censoredCount, e.censoredCount) << e.file;
        EXPECT_EQ(r.status, 0) << e.file << ": " << r.message;
        EXPECT_TRUE(std::filesystem::exists(folder.file("pars.txt"))) << e.file;
    }
}

// Without names the method's default files open under Tools/ of the current
// folder, and only that method's pair is written.
TEST(RunBayesNivra, DefaultOutputNamesOpenUnderTools) {
    ScopedEngineSeam seam;
    ScopedTempDir folder(true);
    NIVRAFILENAMES::EngineOutputFiles = {};
    std::filesystem::create_directory("Tools");
    RunResult lh;
    RUNBAYESNIVRA(testing_support::testSourcePath("engine/data/lh_fixture.nvd"), 100000.0,
                  lh.status, lh.reportDone, lh.samplingDone, lh.message, std::nullopt, std::nullopt,
                  2);
    EXPECT_EQ(lh.status, 0) << lh.message;
    EXPECT_EQ(folder.listing(),
              "Tools\nTools/nivra_LHMoments_Out.txt\nTools/nivra_LHMoments_Pars.txt\n");
    std::filesystem::remove_all("Tools/");
    std::filesystem::create_directory("Tools");
    RunResult bayes;
    RUNBAYESNIVRA(testing_support::fixturePath("portpirie.nvd"), 100000.0, bayes.status,
                  bayes.reportDone, bayes.samplingDone, bayes.message, std::nullopt, std::nullopt,
                  200);
    EXPECT_EQ(bayes.status, 0) << bayes.message;
    EXPECT_EQ(folder.listing(), "Tools\nTools/nivra_Bayes_Out.txt\nTools/nivra_Bayes_Pars.txt\n");
}

// A report or sample file that cannot be created fails the run before
// anything is fitted or written, whichever method; the name is shown as it is
// opened ("\" read as "/") with the system's reason, and an earlier report of
// the same name is kept whole.
TEST(RunBayesNivra, OutputThatCannotBeCreatedFailsTheRunFirst) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const std::string base = folder.path().string();
    std::filesystem::create_directory(base + "/folder");
    struct Case {
        const char* fixture;
        std::string report, sample, message;
    };
    const Case cases[] = {
        {"bayes_lognormal.nvd", base + "/no_such_folder\\report.txt", folder.file("pars.txt"),
         "Cannot write report file " + base +
             "/no_such_folder/report.txt: No such file or "
             "directory"},
        {"bayes_lognormal.nvd", folder.file("report.txt"), base + "/Tools\\nivra_Bayes_Pars.txt",
         "Cannot write sample file " + base +
             "/Tools/nivra_Bayes_Pars.txt: No such file or "
             "directory"},
        {"lh_fixture.nvd", folder.file("report.txt"), base + "/folder",
         "Cannot write sample file " + base + "/folder: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        testing_support::writeTextFile(folder.file("report.txt"), "an earlier complete report\n");
        RunResult r;
        RUNBAYESNIVRA(testing_support::fixturePath(c.fixture), 100000.0, r.status, r.reportDone,
                      r.samplingDone, r.message, c.report, c.sample);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.message, c.message);
        EXPECT_FALSE(r.reportDone);
        EXPECT_EQ(testing_support::readWholeFile(folder.file("report.txt")),
                  "an earlier complete report\n");
        EXPECT_EQ(folder.listing(), "folder\nreport.txt\n") << "nothing else written";
    }
}

// A read-only sample file or report in a writable folder, run as an ordinary
// user: the run fails before it fits, with what opening that file meets, and
// the earlier report and sample file stay byte for byte. (The check used to
// pass such a file; the run fitted, failed to open it, and replaced the
// complete report by one saying why.)
TEST(RunBayesNivra, ReadOnlyOutputFailsTheRunFirst) {
    ScopedEngineSeam seam;
    ScopedTempDir folder(true);
    NIVRAFILENAMES::EngineOutputFiles = {};
    struct Case {
        const char* fixture;
        std::string report, sample, readOnly, message;
    };
    const std::string bayesReport = "Tools/nivra_Bayes_Out.txt";
    const std::string bayesSample = "Tools/nivra_Bayes_Pars.txt";
    const std::string lhReport = "Tools/nivra_LHMoments_Out.txt";
    const std::string lhSample = "Tools/nivra_LHMoments_Pars.txt";
    const Case cases[] = {
        {"bayes_lognormal.nvd", bayesReport, bayesSample, bayesSample,
         "Cannot write sample file " + bayesSample + ": Permission denied"},
        {"lh_fixture.nvd", lhReport, lhSample, lhSample,
         "Cannot write sample file " + lhSample + ": Permission denied"},
        {"bayes_lognormal.nvd", bayesReport, bayesSample, bayesReport,
         "Cannot write report file " + bayesReport + ": Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::filesystem::remove_all("Tools");
        std::filesystem::create_directory("Tools");
        testing_support::writeTextFile(
            "site.nvd", testing_support::readWholeFile(testing_support::fixturePath(c.fixture)));
        testing_support::writeTextFile(c.report, "an earlier complete report\n");
        testing_support::writeTextFile(c.sample, "2 1\n 0.1E+01 0.2E+01 0.3E+01\n");
        std::filesystem::permissions(c.readOnly, std::filesystem::perms(0444));
        const std::string before = folder.listing();
        testing_support::OrdinaryUser::handOver(folder.path());
        RunResult r;
        {
            testing_support::OrdinaryUser user;
            if (!user.active()) GTEST_SKIP() << "cannot take an ordinary user's file access here";
            RUNBAYESNIVRA("site.nvd", 100000.0, r.status, r.reportDone, r.samplingDone, r.message,
                          std::nullopt, std::nullopt, 200);
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.message, c.message);
        EXPECT_FALSE(r.reportDone);
        EXPECT_EQ(testing_support::readWholeFile(c.report), "an earlier complete report\n");
        EXPECT_EQ(testing_support::readWholeFile(c.sample), "2 1\n 0.1E+01 0.2E+01 0.3E+01\n");
        EXPECT_EQ(folder.listing(), before) << "nothing else written";
    }
}

// A run that fails after it started (the disk fills while the sample file is
// written) leaves a report that ends saying why it stopped.
TEST(RunBayesNivra, AReportOfARunThatFailedSaysWhy) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    RunResult r;
    {
        testing_support::FileSizeLimit fullDisk(16384);  // the echo fits, 2000 samples do not
        RUNBAYESNIVRA(testing_support::fixturePath("bayes_lognormal.nvd"), 100000.0, r.status,
                      r.reportDone, r.samplingDone, r.message, folder.file("report.txt"),
                      folder.file("pars.txt"), 2000);
    }
    const std::string failure = "Error writing " + folder.file("pars.txt") + ": File too large";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, failure);
    const std::string report = testing_support::readWholeFile(folder.file("report.txt"));
    EXPECT_TRUE(report.ends_with("\n Run stopped before its results: " + failure + "\n")) << report;
    EXPECT_EQ(folder.listing(), "report.txt\n") << "no sample file";
}

// The generalised Pareto series of bayes_gp.nvd with one flow of 96 typed as
// 69000: the global search's approximation proposes, around its mode, only
// parameters the model cannot take. The run ends with a message that says so
// and what to try, its report ending with it, and no sample file. Before,
// "Importance resampling failed 50 times" stopped the program.
TEST(RunBayesNivra, ASampleThatCannotBeDrawnEndsWithAMessage) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    std::string data = testing_support::readWholeFile(testing_support::fixturePath("bayes_gp.nvd"));
    const std::string flow = " 0.9600000E+02    0 1964";
    ASSERT_NE(data.find(flow), std::string::npos);
    data.replace(data.find(flow), flow.size(), " 0.6900000E+05    0 1964");
    const std::string dataFile = folder.file("typo.nvd");
    testing_support::writeTextFile(dataFile, data);
    RunResult r;
    RUNBAYESNIVRA(dataFile, 100000.0, r.status, r.reportDone, r.samplingDone, r.message,
                  folder.file("r.txt"), folder.file("s.txt"), 40);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, POSTERIORMOD::kResamplingFailed);
    const std::string report = testing_support::readWholeFile(folder.file("r.txt"));
    EXPECT_TRUE(report.ends_with(
        "\n Run stopped before its results: Importance resampling failed 50 times: around the "
        "most probable parameters found, 50 draws in a row gave parameters the model cannot "
        "take.\n Try a different search method or change initial search parameters.\n"))
        << report;
    EXPECT_EQ(folder.listing(), "r.txt\ntypo.nvd\n") << "no sample file";
}

// A fit whose storage cannot be had ends with its message, status 1 and its
// report so far, ending with the message, which the batch fit recognises as
// one of memory: the importance sample of 999999 draws and its limits (about
// 500 MB), the bootstrap's 20 million replicates (480 MB), each with 64 MB
// left to the process; none ends the program. Run in a child process, whose
// address space the test caps.
TEST(RunBayesNivra, AFitShortOfMemoryEndsWithItsMessageAndReport) {
    if (!testing_support::kAllocationsCanFail)
        GTEST_SKIP() << "AddressSanitizer ends the program where an allocation would fail";
    struct Case {
        const char* name;
        std::string dataFile;
        int count;
        std::vector<std::string> messages;  // any of these
    };
    const Case cases[] = {
        {"importance sampling",
         testing_support::fixturePath("bayes_lognormal.nvd"),
         999999,
         {POSTERIORMOD::kNoLimitStorage, POSTERIORMOD::kNoSampleStorage}},
        {"LH moments bootstrap",
         testing_support::fixturePath("lh_fixture.nvd"),
         20000000,
         {GEVLHMOMENTS::kNoReplicateStorage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir folder;
        const auto answer = testing_support::answerWithin(std::chrono::seconds(120), [&] {
            ScopedEngineSeam seam;
            if (!testing_support::limitAddressSpace(64 << 20)) return std::string("no limit");
            RunResult r;
            RUNBAYESNIVRA(c.dataFile, 100000.0, r.status, r.reportDone, r.samplingDone, r.message,
                          folder.file("r.txt"), folder.file("s.txt"), c.count);
            return std::to_string(r.status) + (engine_run::stoppedShortOfMemory() ? "m" : "-") +
                   "\n" + r.message;
        });
        ASSERT_TRUE(answer.has_value()) << "the child stopped, crashed or ran past 120 s";
        const std::string message = answer->substr(answer->find('\n') + 1);
        EXPECT_EQ(answer->substr(0, 3), "1m\n") << *answer << " (m: stopped short of memory)";
        EXPECT_NE(std::find(c.messages.begin(), c.messages.end(), message), c.messages.end())
            << message;
        const std::string report = testing_support::readWholeFile(folder.file("r.txt"));
        EXPECT_TRUE(report.ends_with("\n Run stopped before its results: " + message + "\n"))
            << report;
        EXPECT_FALSE(std::filesystem::exists(folder.file("s.txt"))) << "no sample file";
    }
    // The next run, stopped for another reason, is not.
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    engine_run::noteShortOfMemory();
    const RunResult r = run(folder.file("none.nvd"));
    EXPECT_NE(r.status, 0) << r.message;
    EXPECT_FALSE(engine_run::stoppedShortOfMemory());
}

// A sample file takes its name only just before its report, once both are
// written whole: a run whose report cannot be written (the disk fills after
// the small sample file) leaves the earlier sample file beside the earlier
// report, by either method. Before, the new sample file had replaced the
// earlier one as sampling ended.
TEST(RunBayesNivra, AReportThatCannotBeWrittenKeepsTheEarlierSampleFile) {
    ScopedEngineSeam seam;
    struct Case {
        const char* fixture;
        int samples;
        rlim_t limit;         // the sample file fits, the report does not
        const char* stop;     // the fatal stop's text before the path, or none
        const char* failure;  // the status-1 message before the path, or none
    };
    const Case cases[] = {
        {"bayes_lognormal.nvd", 20, 2000, "Cannot write report file ", nullptr},
        {"lh_fixture.nvd", 2, 1000, nullptr, "Failed to write LH report file "},
    };
    for (const Case& c : cases) {
        ScopedTempDir folder;
        const std::string report = folder.file("r.txt"), sample = folder.file("s.txt");
        testing_support::writeTextFile(report, "an earlier report\n");
        testing_support::writeTextFile(sample, "an earlier sample file\n");
        RunResult r;
        std::string stop;
        try {
            testing_support::FileSizeLimit fullDisk(c.limit);
            RUNBAYESNIVRA(testing_support::fixturePath(c.fixture), 100000.0, r.status, r.reportDone,
                          r.samplingDone, r.message, report, sample, c.samples);
        } catch (const testing_support::FatalStop& s) {
            stop = s.what();
        }
        if (c.stop) {
            EXPECT_EQ(stop, c.stop + report + ": File too large") << c.fixture;
        }
        if (c.failure) {
            EXPECT_EQ(r.status, 1) << c.fixture;
            EXPECT_EQ(r.message, c.failure + report + ": File too large");
        }
        EXPECT_EQ(testing_support::readWholeFile(sample), "an earlier sample file\n") << c.fixture;
        EXPECT_EQ(testing_support::readWholeFile(report), "an earlier report\n") << c.fixture;
        EXPECT_EQ(folder.listing(), "r.txt\ns.txt\n") << c.fixture;
    }
}

// Every stop of a Bayesian run ends its report with the reason, in words true
// to what the report holds. The minimiser's warnings stop the run before its
// results (the report used to end at the input tables, saying nothing); a
// failed posterior approximation stops it after results written at the
// search's point without sampling (the report used to say it stopped before
// its results).
TEST(RunBayesNivra, EveryStopEndsTheReportWithItsReason) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const std::string lowerPoint =
        "\n Run stopped before its results: uncmnd warning -- info = 3: Cannot find lower point\n"
        " Try global probabilistic search.\n";
    const std::string approximation =
        ": NIVRA is unable to compute multinormal approximation to posterior distribution.\n"
        " As a result, further analysis is not possible.\n"
        " Try a different search method or change initial search parameters.\n";
    struct Case {
        const char* what;
        const char* fixture;
        std::vector<std::pair<std::string, std::string>> edits;  // from, to
        int status;
        std::string ending;
    };
    // Three flows as log-Pearson III leave the quasi-Newton search on the
    // support's edge, where the outcome turns on the data's last digits: with
    // 100, 95 and 80 the search ends and the approximation fails.
    const Case cases[] = {
        {"log-Pearson III, quasi-Newton",
         "portpirie.nvd",
         {{"    4    1  0.0", "    2    1  0.0"}},
         -1,
         lowerPoint},
        {"GEV with one flow of 0",
         "portpirie.nvd",
         {{" 0.3570000E+01    0 1941", " 0.0000000E+00    0 1941"}},
         -1,
         lowerPoint},
        {"GEV, global search",
         "bayes_gev_three_flows.nvd",
         {},
         1,
         "\n\n\n\n\n Run stopped before sampling; the results above are at the starting values" +
             approximation},
        {"log-Pearson III, quasi-Newton",
         "bayes_gev_three_flows.nvd",
         {{"    4    2  0.0", "    2    1  0.0"},
          {" 0.9000000E+02    0 1961", " 0.9500000E+02    0 1961"}},
         1,
         "\n\n\n\n\n Run stopped before sampling; the results above are at the search's last "
         "accepted point" +
             approximation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string data = testing_support::readWholeFile(testing_support::fixturePath(c.fixture));
        for (const auto& [from, to] : c.edits) {
            ASSERT_NE(data.find(from), std::string::npos);
            data.replace(data.find(from), from.size(), to);
        }
        testing_support::writeTextFile(folder.file("site.nvd"), data);
        RunResult r;
        RUNBAYESNIVRA(folder.file("site.nvd"), 100000.0, r.status, r.reportDone, r.samplingDone,
                      r.message, folder.file("report.txt"), folder.file("pars.txt"), 200);
        EXPECT_EQ(r.status, c.status) << r.message;
        const std::string report = testing_support::readWholeFile(folder.file("report.txt"));
        EXPECT_TRUE(report.ends_with(c.ending)) << report;
        EXPECT_EQ(report.find("Run stopped"), report.rfind("Run stopped")) << "one closing line";
    }
}

// A report that opens but cannot be written (a full disk) stops the run as
// one that cannot be created does, never passing as a success.
TEST(RunBayesNivra, ReportFileThatCannotBeWrittenStopsTheRun) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    RunResult r;
    EXPECT_FATAL(RUNBAYESNIVRA(testing_support::fixturePath("bayes_lognormal.nvd"), 100000.0,
                               r.status, r.reportDone, r.samplingDone, r.message,
                               std::string("/dev/full"), folder.file("pars.txt"), 200),
                 "Cannot write report file /dev/full: No space left on device");
}

// The LH fixture as "site.nvd", fitted by inference method "2" (LH-moments)
// or "1" (Bayesian); its text.
std::string writeSiteFittedBy(const std::string& original, const char* method) {
    std::string data = original;
    const std::string settings = "0.0000000E+00    2   -1";
    data.replace(data.find(settings), settings.size(),
                 std::string("0.0000000E+00    ") + method + "   -1");
    testing_support::writeTextFile("site.nvd", data);
    return data;
}

// An output that would overwrite the data file, or a report and a sample file
// of one name, is refused before anything is written: the data file stays as
// it was and no output appears.
TEST(RunBayesNivra, OutputsThatWouldOverwriteTheDataFileAreRefused) {
    ScopedEngineSeam seam;
    ScopedTempDir folder(true);
    const std::string original =
        testing_support::readWholeFile(testing_support::fixturePath("lh_fixture.nvd"));
    testing_support::writeTextFile("site.nvd", original);
    std::filesystem::create_hard_link("site.nvd", "also_site.nvd");
    std::filesystem::create_directory("sub");
    struct Case {
        std::string report, sample, message;
    };
    const Case cases[] = {
        {"site.nvd", "pars.txt", "Report file is the data file: site.nvd"},
        {"./sub/../site.nvd  ", "pars.txt", "Report file is the data file: ./sub/../site.nvd"},
        {"also_site.nvd", "pars.txt", "Report file is the data file: also_site.nvd"},
        {"out.txt", "sub\\..\\site.nvd", "Sample file is the data file: sub\\..\\site.nvd"},
        {"out.txt", "./out.txt", "Report file and sample file are the same file: out.txt"},
    };
    for (const auto& c : cases) {
        for (const char* method : {"2", "1"}) {  // LH-moments, Bayesian
            const std::string data = writeSiteFittedBy(original, method);
            RunResult r;
            RUNBAYESNIVRA("site.nvd", 100000.0, r.status, r.reportDone, r.samplingDone, r.message,
                          c.report, c.sample, 10);
            EXPECT_EQ(r.status, 1) << c.report << " " << method;
            EXPECT_EQ(r.message, c.message) << method;
            EXPECT_EQ(testing_support::readWholeFile("site.nvd"), data) << "the data file is kept";
            EXPECT_EQ(folder.listing(), "also_site.nvd\nsite.nvd\nsub\n") << c.report;
        }
    }
}

// A name that is a symbolic link to an output not yet written (so to no file)
// is that output: the writer follows its links and writes there. A report and
// a sample file that lead to one place, through links to files to come, links
// among the folders, or a chain of links, are refused before anything is
// written, as when the file is there, where the report would replace the
// sample file. A link that leads elsewhere is written through.
TEST(RunBayesNivra, ALinkToAnOutputNotYetWrittenIsThatOutput) {
    ScopedEngineSeam seam;
    ScopedTempDir folder(true);
    namespace fs = std::filesystem;
    const std::string original =
        testing_support::readWholeFile(testing_support::fixturePath("lh_fixture.nvd"));
    fs::create_directory("sub");
    fs::create_directory_symlink("sub", "sub_link");
    struct Case {
        std::string report, sample;
        std::vector<std::pair<std::string, std::string>> links;  // name, where it leads
        bool refused;
    };
    const Case cases[] = {
        {"r.txt", "pars.txt", {{"r.txt", "pars.txt"}}, true},  // the report to the sample file
        {"out.txt", "s.txt", {{"s.txt", "out.txt"}}, true},    // the sample file to the report
        {"r.txt", "pars.txt", {{"r.txt", "via.txt"}, {"via.txt", "pars.txt"}}, true},  // a chain
        {"r.txt", "sub/pars.txt", {{"r.txt", "sub_link/pars.txt"}}, true},   // by a folder's link
        {"sub/up.txt", "pars.txt", {{"sub/up.txt", "../pars.txt"}}, true},   // from a folder
        {"out.txt", "sub_link/s.txt", {{"sub/s.txt", "../out.txt"}}, true},  // in a linked folder
        {"r.txt", "pars.txt", {{"r.txt", "elsewhere.txt"}}, false},          // written through
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report + " " + c.sample);
        for (const auto& [name, target] : c.links) fs::create_symlink(target, name);
        for (const char* method : {"2", "1"}) {  // LH-moments, Bayesian
            const std::string data = writeSiteFittedBy(original, method);
            RunResult r;
            RUNBAYESNIVRA("site.nvd", 100000.0, r.status, r.reportDone, r.samplingDone, r.message,
                          c.report, c.sample, 10);
            if (!c.refused) {
                EXPECT_EQ(r.status, 0) << r.message;
                EXPECT_TRUE(fs::is_symlink("r.txt"));
                EXPECT_NE(testing_support::readWholeFile("elsewhere.txt").find("LH fixture"),
                          std::string::npos);
                EXPECT_TRUE(fs::is_regular_file("pars.txt"));
                fs::remove("elsewhere.txt");
                fs::remove("pars.txt");
                continue;
            }
            EXPECT_EQ(r.status, 1) << method;
            EXPECT_EQ(r.message, "Report file and sample file are the same file: " + c.report)
                << method;
            for (const auto& [name, target] : c.links)
                EXPECT_TRUE(fs::is_symlink(name) && !fs::exists(name)) << name << " still dangles";
            for (const std::string& output : {c.report, c.sample})
                EXPECT_FALSE(fs::exists(output)) << output;
        }
        for (const auto& [name, target] : c.links) fs::remove(name);
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"site.nvd", "sub", "sub_link"}));
    EXPECT_TRUE(fs::is_empty("sub"));
}

// A report to a pipe, by one of the process's own descriptors (as
// /dev/stdout is when standard output is a pipe), is written there in place,
// whole; a pipe whose reader has gone fails the run with its reason, the
// earlier sample file kept. The same pipe under two names is one file.
TEST(RunBayesNivra, AReportToAPipeIsWrittenInPlace) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const std::string data = testing_support::fixturePath("lh_fixture.nvd");
    const std::string sample = folder.file("pars.txt");
    const auto fit = [&](const std::string& report, const std::string& sampleName) {
        RunResult r;
        RUNBAYESNIVRA(data, 100000.0, r.status, r.reportDone, r.samplingDone, r.message, report,
                      sampleName, 10);
        return r;
    };
    ASSERT_EQ(fit(folder.file("report.txt"), sample).status, 0);
    const std::string asFile = testing_support::readWholeFile(folder.file("report.txt"));
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string descriptor = std::to_string(ends[1]);
    for (const std::string& name : {"/proc/self/fd/" + descriptor, "/dev/fd/" + descriptor}) {
        SCOPED_TRACE(name);
        const RunResult r = fit(name, sample);
        EXPECT_EQ(r.status, 0) << r.message;
        std::string piped;
        char block[4096];
        for (ssize_t got; (got = ::read(ends[0], block, sizeof block)) > 0;)
            piped.append(block, got);
        EXPECT_EQ(piped, asFile);
    }
    RunResult r = fit("/dev/fd/" + descriptor, "/proc/self/fd/" + descriptor);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, "Report file and sample file are the same file: /dev/fd/" + descriptor);

    testing_support::writeTextFile(sample, "an earlier sample file\n");
    ::close(ends[0]);
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
    r = fit("/proc/self/fd/" + descriptor, sample);
    ::sigaction(SIGPIPE, &before, nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message,
              "Failed to write LH report file /proc/self/fd/" + descriptor + ": Broken pipe");
    EXPECT_EQ(testing_support::readWholeFile(sample), "an earlier sample file\n");
    ::close(ends[1]);
}

// An output that would replace one of the program's own files, under any name
// (a path through other folders, a link), is refused as one over the data
// file is: the program that wrote it would no longer start.
TEST(RunBayesNivra, OutputsThatWouldReplaceTheProgramsOwnFilesAreRefused) {
    ScopedEngineSeam seam;
    ScopedTempDir folder(true);
    namespace fs = std::filesystem;
    fs::create_directories("bin/Tools");
    for (const char* own : {"bin/VombraNivra", "bin/libpellix.so", "bin/Tools/nivraForms.frm"})
        testing_support::writeTextFile(own, own);
    fs::create_symlink("bin/libpellix.so", "link.so");
    testing_support::writeTextFile(
        "site.nvd", testing_support::readWholeFile(testing_support::fixturePath("lh_fixture.nvd")));
    const testing_support::ScopedValue<std::vector<std::string>> own(
        NIVRAFILENAMES::ProgramFiles,
        {"bin/VombraNivra", fs::absolute("bin/libpellix.so").string(), "bin/Tools/nivraForms.frm"});
    struct Case {
        std::string report, sample, message;
    };
    const Case cases[] = {
        {"bin/libpellix.so", "pars.txt", "Report file is the program's own file: bin/libpellix.so"},
        {"./bin/../bin/libpellix.so", "pars.txt",
         "Report file is the program's own file: ./bin/../bin/libpellix.so"},
        {"link.so", "pars.txt", "Report file is the program's own file: link.so"},
        {"bin\\VombraNivra", "pars.txt", "Report file is the program's own file: bin\\VombraNivra"},
        {"out.txt", "bin\\Tools\\nivraForms.frm",
         "Sample file is the program's own file: bin\\Tools\\nivraForms.frm"},
    };
    for (const auto& c : cases) {
        RunResult r;
        RUNBAYESNIVRA("site.nvd", 100000.0, r.status, r.reportDone, r.samplingDone, r.message,
                      c.report, c.sample, 10);
        EXPECT_EQ(r.status, 1) << c.report;
        EXPECT_EQ(r.message, c.message);
        for (const char* file : {"bin/VombraNivra", "bin/libpellix.so", "bin/Tools/nivraForms.frm"})
            EXPECT_EQ(testing_support::readWholeFile(file), file) << "the program's file is kept";
        EXPECT_FALSE(fs::exists("out.txt") || fs::exists("pars.txt")) << c.report;
    }
}

// A GEV quasi-Newton search from a narrow series with one low flow passes
// through scales near e^400, where the bound penalty 10 (a - 1e10)^2 would
// overflow: those points are infeasible and the search goes on to a fit.
TEST(RunBayesNivra, GevSearchPassesOverScalesWhosePenaltyWouldOverflow) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    std::string data =
        testing_support::readWholeFile(testing_support::fixturePath("bayes_portpirie.nvd"));
    const std::string lowest = " 0.3570000E+01    0 1941";
    ASSERT_NE(data.find(lowest), std::string::npos);
    data.replace(data.find(lowest), lowest.size(), " 0.3000000E+01    0 1941");
    const std::string dataFile = folder.file("low_flow.nvd");
    testing_support::writeTextFile(dataFile, data);
    RunResult r;
    RUNBAYESNIVRA(dataFile, 100000.0, r.status, r.reportDone, r.samplingDone, r.message,
                  folder.file("r.txt"), folder.file("s.txt"), 200);
    EXPECT_EQ(r.status, 0) << r.message;
    EXPECT_TRUE(r.samplingDone);
}

// Back Creek's flows and thresholds times 1000 (flows in other units): the GEV
// fit with the global search reaches scales past a million and ends as the
// fit of the flows as gauged does, every quantile and limit times 1000. The
// tolerance is the search's: the two searches stop at points within their
// tolerance of the mode, and the far tail (1 in 1e6) magnifies that to 4 %.
// Before, the fit stopped on a division by zero, or with a scale held at a
// million gave quantiles 40 % low.
TEST(RunBayesNivra, GevGlobalFitInOtherUnitsScalesItsQuantiles) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const auto fit = [&](const std::string& fixture) {
        RunResult r;
        RUNBAYESNIVRA(testing_support::fixturePath(fixture), 100000.0, r.status, r.reportDone,
                      r.samplingDone, r.message, folder.file("r.txt"), folder.file("s.txt"));
        EXPECT_EQ(r.status, 0) << fixture << ": " << r.message;
        return POSTERIORMOD::returnPeriodColumns;
    };
    const auto gauged = fit("backcreek_gev.nvd");
    const auto litres = fit("backcreek_gev_x1000.nvd");
    for (int k = 0; k < CONSTANTSMOD::ReturnPeriodCount; ++k) {
        EXPECT_NEAR(litres.ExpectedQuantile[k] / 1000.0, gauged.ExpectedQuantile[k],
                    0.05 * gauged.ExpectedQuantile[k])
            << "1 in " << CONSTANTSMOD::returnPeriods[k];
        EXPECT_NEAR(litres.UpperQuantileLimit[k] / 1000.0, gauged.UpperQuantileLimit[k],
                    0.05 * gauged.UpperQuantileLimit[k])
            << "1 in " << CONSTANTSMOD::returnPeriods[k];
        EXPECT_NEAR(litres.ExpectedProbability[k], gauged.ExpectedProbability[k], 0.002)
            << "1 in " << CONSTANTSMOD::returnPeriods[k];
    }
}

// Back Creek times 1e-7 as log-Pearson III (flows 0.00016 to 0.00224) has a
// most probable mean of ln flow below -5: the warning names a unit 10000
// times smaller, in which the largest flow is at least 10 above the smallest
// (100 times would bring the mean inside its range, the flows 0.21 apart, and
// the quantiles printed with two digits), for every value in flow units. In
// that unit, Back Creek times 1e-3 (its four censored thresholds too), the fit
// is the fit of the flows as gauged, without a warning, every quantile and
// limit times 1e-3; the tolerance is the Monte Carlo error of
// 20000 samples of two fits that differ only in the search's stopping point.
TEST(RunBayesNivra, ASoftRangesUnitGivesTheFitOfTheFlowsAsGauged) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    RunResult warned;
    RUNBAYESNIVRA(testing_support::fixturePath("backcreek_lp3_x1e-7.nvd"), 100000.0, warned.status,
                  warned.reportDone, warned.samplingDone, warned.message, folder.file("r.txt"),
                  folder.file("s.txt"));
    EXPECT_EQ(warned.status, -1);
    EXPECT_EQ(textio::trimRight(warned.message),
              "The most probable mean of ln flow,&-7.195, is below -5, where a soft range&pulls "
              "the fit: the results are biased.&Enter the flows and every other value in "
              "flow&units (censored and zero thresholds, anchor&flow, prior) in a unit 10000 "
              "times smaller.");
    EXPECT_TRUE(engine_run::warnedOfResultsOnly());
    // The help quotes the advice and says what moves with the unit.
    const std::string help = testing_support::helpWords();
    EXPECT_NE(help.find("\"Enter the flows and every other value in flow units (censored and zero "
                        "thresholds, anchor flow, prior) in a unit 10000 times smaller.\""),
              std::string::npos);
    EXPECT_NE(help.find("the gauged values, the censored records' thresholds, the zero threshold, "
                        "the anchor flow (the rated lower bound of error group 2) and the prior."),
              std::string::npos);
    const auto fit = [&](const std::string& dataFile) {
        RunResult r;
        RUNBAYESNIVRA(dataFile, 100000.0, r.status, r.reportDone, r.samplingDone, r.message,
                      folder.file("r.txt"), folder.file("s.txt"));
        EXPECT_EQ(r.status, 0) << dataFile << ": " << r.message;
        return POSTERIORMOD::returnPeriodColumns;
    };
    const auto advised = fit(testing_support::fixturePath("backcreek_lp3_x1e-3.nvd"));
    const auto gauged = fit(std::string(NIVRA_SOURCE_DIR) + "/data/Examples/backcreek.nvd");
    const int k100 = 11;  // 1 in 100
    ASSERT_EQ(CONSTANTSMOD::returnPeriods[k100], 100.0);
    EXPECT_NEAR(advised.QuantileAtPosteriorMean[k100] * 1000.0,
                gauged.QuantileAtPosteriorMean[k100], 0.01 * gauged.QuantileAtPosteriorMean[k100]);
    EXPECT_NEAR(advised.LowerQuantileLimit[k100] * 1000.0, gauged.LowerQuantileLimit[k100],
                0.02 * gauged.LowerQuantileLimit[k100]);
    EXPECT_NEAR(advised.UpperQuantileLimit[k100] * 1000.0, gauged.UpperQuantileLimit[k100],
                0.03 * gauged.UpperQuantileLimit[k100]);
    // Printed with four significant digits or more.
    EXPECT_GT(advised.LowerQuantileLimit[k100], 10.0);
}

// The 20 flows of bayes_lognormal.nvd fitted as Gumbel and as generalised
// Pareto by the global search, as gauged and times a million: in the far
// units the fit ends as the fit as gauged does, its quantiles a million times
// as large. The two fits sample from proposals that agree only to the
// searches' tolerance (and the generalised Pareto's fallback covariance), so
// the expected quantiles agree within four of their Monte Carlo standard
// errors. Before, the Gumbel fit stopped on "Importance weight inconsistency"
// and the generalised Pareto fit on "Importance resampling failed 50 times",
// the likelihood holding the scale at a million.
TEST(RunBayesNivra, GlobalFitsInOtherUnitsScaleTheirQuantiles) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const std::string gauged =
        testing_support::readWholeFile(testing_support::fixturePath("bayes_lognormal.nvd"));
    // The data file with the model and the global search set and every flow
    // (records 9 to 28, "(E14.7,2I5)") times factor.
    const auto variant = [&](int model, double factor) {
        std::istringstream in(gauged);
        std::string text, line;
        for (int record = 1; std::getline(in, line); ++record) {
            if (record == 4)
                line = textio::fieldI(model, 5) + textio::fieldI(2, 5) + line.substr(10);
            if (record >= 9 && record <= 28)
                line =
                    textio::fieldE(std::stod(line.substr(0, 14)) * factor, 14, 7) + line.substr(14);
            text += line + '\n';
        }
        const std::string name = folder.file("m" + std::to_string(model) + ".nvd");
        testing_support::writeTextFile(name, text);
        return name;
    };
    const auto fit = [&](int model, double factor) {
        RunResult r;
        RUNBAYESNIVRA(variant(model, factor), 100000.0, r.status, r.reportDone, r.samplingDone,
                      r.message, folder.file("r.txt"), folder.file("s.txt"));
        EXPECT_EQ(r.status, 0) << "model " << model << " x" << factor << ": " << r.message;
        return POSTERIORMOD::returnPeriodColumns;
    };
    for (const int model : {3, 5}) {
        const auto asGauged = fit(model, 1.0);
        const auto far = fit(model, 1e6);
        for (int k = 0; k < CONSTANTSMOD::ReturnPeriodCount; ++k) {
            const double error =
                std::hypot(far.ExpectedQuantileError[k] / 1e6, asGauged.ExpectedQuantileError[k]);
            EXPECT_NEAR(far.ExpectedQuantile[k] / 1e6, asGauged.ExpectedQuantile[k], 4 * error)
                << "model " << model << ", 1 in " << CONSTANTSMOD::returnPeriods[k];
            EXPECT_NEAR(far.ExpectedProbability[k], asGauged.ExpectedProbability[k], 0.002)
                << "model " << model << ", 1 in " << CONSTANTSMOD::returnPeriods[k];
        }
    }
}

// The data file of the fixture with the model and the search method of
// record 4 set.
std::string withModelAndSearch(const ScopedTempDir& folder, const std::string& dataFile, int model,
                               int search) {
    std::istringstream in(testing_support::readWholeFile(dataFile));
    std::string text, line;
    for (int record = 1; std::getline(in, line); ++record) {
        if (record == 4)
            line = textio::fieldI(model, 5) + textio::fieldI(search, 5) + line.substr(10);
        text += line + '\n';
    }
    const std::string name =
        folder.file("m" + std::to_string(model) + "s" + std::to_string(search) + ".nvd");
    testing_support::writeTextFile(name, text);
    return name;
}

// Samples that drive a spread of the refining, or a ratio of the error
// estimates, to 0 or below end the fit with its results or its message,
// never with a floating-point stop:
// - Orestimba's flows times 1000 as a GEV by the global search: the second
//   refining round's chains barely move about a location near -3.4e7, where
//   the spread of their means taken as a mean of squares less a squared mean
//   cancels to -286 (its potential scale reduction the square root of
//   -1.8e7). That round's passes are weighted over seven proposals, the
//   first round's four and three of its own (more than one round has: the
//   sanitizer preset sees a write past a buffer of one round's). The first
//   round's chains walk on, and of its 75 effective draws and the second's
//   one the first is kept, not the two pooled (5 together): the results carry
//   the warning of a thin sample. As gauged (the first row) the weight lies
//   in a handful of draws.
// - Port Pirie with every level negated and one rating-error group of CV 0.2
//   as a GEV: every sampled 1-in-100 flood is negative, so no group of draws
//   left out leaves a positive one for the log statistics (0 / 0). The
//   results are those of the whole sample's columns with no positive
//   quantile (a mean log10 of 0, an sd of 0) without every group as with
//   all: the log columns' errors are 0, the others' estimated. The same
//   levels with a rating-error group of CV 0.01 as a Gumbel end so too.
TEST(RunBayesNivra, SamplesThatDriveASpreadOrARatioToZeroEndWithoutAStop) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const std::string collapsed = POSTERIORMOD::weightInTooFewDraws(20000);
    const std::string thin = "The results rest on an effective sample of";
    struct Case {
        std::string dataFile;
        int model, search;
        const std::string* message;  // the run's failure, or none
        const std::string* warning;  // the start of the run's warning, or none
    };
    const Case cases[] = {
        {std::string(NIVRA_SOURCE_DIR) + "/data/Examples/orestimba.nvd", 4, 2, &collapsed, nullptr},
        {testing_support::fixturePath("orestimba_gev_x1000.nvd"), 4, 2, nullptr, &thin},
        {testing_support::fixturePath("gev_rating_negative_flows.nvd"), 4, 1, nullptr, nullptr},
        {testing_support::fixturePath("gev_all_negative.nvd"), 3, 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataFile);
        RunResult r;
        RUNBAYESNIVRA(withModelAndSearch(folder, c.dataFile, c.model, c.search), 100000.0, r.status,
                      r.reportDone, r.samplingDone, r.message, folder.file("r.txt"),
                      folder.file("s.txt"));
        if (c.message) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.message, *c.message);
            continue;
        }
        if (c.warning) {
            EXPECT_EQ(r.status, -1);
            std::string flat = r.message;  // its lines run together
            std::replace(flat.begin(), flat.end(), '&', ' ');
            EXPECT_EQ(flat.rfind(*c.warning, 0), 0u) << r.message;
            // The first round's 75 effective draws, not pooled with the
            // second's one (5 together).
            EXPECT_GT(POSTERIORMOD::samplingSummary.effectiveSize, 50.0);
            continue;
        }
        // What a batch fit makes of a quantile table without a row is its own.
        EXPECT_TRUE(r.samplingDone);
        using C = POSTERIORMOD::SampledColumn;
        const auto& error = POSTERIORMOD::samplingSummary.columnError;
        // Ten equal values, whose mean rounds.
        EXPECT_NEAR(error[static_cast<int>(C::MeanLog)], 0.0, 1e-15);
        EXPECT_NEAR(error[static_cast<int>(C::SdLog)], 0.0, 1e-15);
        EXPECT_GT(error[static_cast<int>(C::MeanQuantile)], 0.0);
        EXPECT_LT(error[static_cast<int>(C::MeanQuantile)], kLargestLimitError);
    }
}

// The warning of a soft range follows results sampled about the most
// probable parameters, as one warning for the range with the largest penalty
// (the run's message holds 256 characters), in the even lines of an alert;
// results at the starting values
// after a failed approximation, which no range pulled, carry none. Two files
// of the fuzz corpus: extreme flows whose mode lies beyond the ranges of ln s
// (5.878, a penalty of 7.7) and the skew (5.182, 0.33); tiny flows whose mode
// has a mean of ln flow of -5.869, where the approximation fails.
TEST(RunBayesNivra, ASoftRangeWarningFollowsSampledResultsOnly) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const std::string corpus = NIVRA_TEST_SOURCE_DIR "/fuzz/corpus/whole_fit/";
    struct Case {
        const char* file;
        int model, search, status;
        std::string message;
    };
    const Case cases[] = {
        {"lp3_lh_log10_quantile_past_308.nvd", 2, 1, -1,
         "The most probable ln of the standard&deviation of ln flow, 5.878, is&above 5, where a "
         "soft range pulls&the fit: the results are biased.&No unit changes it: check the data."},
        {"gp_global_search_late_find.nvd", 2, 2, 1,
         "NIVRA is unable to compute multinormal approximation to posterior distribution.&As a "
         "result, further analysis is not possible.&Try a different search method or change "
         "initial search parameters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Record 4's items, as free format reads them, set to the model, the
        // search and Bayesian inference (the files' own came from fuzzing).
        std::istringstream in(testing_support::readWholeFile(corpus + c.file));
        std::string text, line;
        for (int record = 1; std::getline(in, line); ++record) {
            if (record == 4) {
                std::istringstream items(line);
                std::vector<std::string> item;
                for (std::string word; items >> word;) item.push_back(word);
                ASSERT_GE(item.size(), 5u);
                item[0] = std::to_string(c.model);
                item[1] = std::to_string(c.search);
                item[3] = "1";
                item[4] = "0";
                line.clear();
                for (const std::string& word : item) line += " " + word;
            }
            text += line + '\n';
        }
        const std::string data = folder.file("site.nvd");
        testing_support::writeTextFile(data, text);
        RunResult r;
        RUNBAYESNIVRA(data, 100000.0, r.status, r.reportDone, r.samplingDone, r.message,
                      folder.file("report.txt"), folder.file("pars.txt"), 2000);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(textio::trimRight(r.message), c.message);
        const std::string report = testing_support::readWholeFile(folder.file("report.txt"));
        const std::size_t warning = report.find(" WARNING: The most probable");
        EXPECT_EQ(warning, report.rfind(" WARNING: ")) << "one warning at most";
        EXPECT_EQ(warning != std::string::npos, c.status == -1) << report;
    }
}

// The Big Sandy series as log-Pearson III with its 37 years below 18000 ft3/s
// in one, three and four censored records (one likelihood), by both searches:
// every fit ends, and the 1-in-100 flood at the posterior mean and its 90 %
// limits agree with the flat-prior posterior integrated on a grid
// (tools/reference/big_sandy_lp3_posterior.py: 25273, 18845 to 38075) and
// with one another within the Monte Carlo error of 20000 samples (a few
// tenths of a percent; 2 % and 3 % allowed). Before, the mode's skew near 0
// left the Hessian to the objective's rounding: three records gave 23365
// (18068 to 32610) by the global search and the quasi-Newton search stopped
// with "Cannot find lower point".
TEST(RunBayesNivra, LogPearson3NearZeroSkewIsTheSameForEveryLayout) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const int k100 = 11;  // 1 in 100
    GETCONSTANTS();
    ASSERT_EQ(CONSTANTSMOD::returnPeriods[k100], 100.0);
    for (const int search : {1, 2}) {
        double first = 0;
        for (const char* fixture : {"big_sandy_one_record.nvd", "big_sandy_three_records.nvd",
                                    "big_sandy_four_records.nvd"}) {
            RunResult r;
            RUNBAYESNIVRA(
                withModelAndSearch(folder, testing_support::fixturePath(fixture), 2, search),
                100000.0, r.status, r.reportDone, r.samplingDone, r.message, folder.file("r.txt"),
                folder.file("s.txt"));
            ASSERT_EQ(r.status, 0) << fixture << ", search " << search << ": " << r.message;
            const auto& col = POSTERIORMOD::returnPeriodColumns;
            const double q100 = col.QuantileAtPosteriorMean[k100];
            if (first == 0) first = q100;
            EXPECT_NEAR(q100, first, 0.02 * first) << fixture << ", search " << search;
            EXPECT_NEAR(q100, 25273.0, 0.02 * 25273.0) << fixture << ", search " << search;
            EXPECT_NEAR(col.LowerQuantileLimit[k100], 18845.0, 0.03 * 18845.0)
                << fixture << ", search " << search;
            EXPECT_NEAR(col.UpperQuantileLimit[k100], 38075.0, 0.03 * 38075.0)
                << fixture << ", search " << search;
        }
    }
}

// Log-Pearson III with zero flows (threshold 0) and a positive skew of ln q.
// A zero flow's term is ln p0, which says nothing of where the distribution
// starts, so its support is not tested: a test there (of LOGE's floor,
// -354.2) would put a wall at a skew of about 2 s / (m + 354.3) and hold the
// 34 flows' mode on it (705.5 (514.7-1056), posterior skew 0.00; Port Pirie
// 4.561 (4.466-4.677)). The posterior (tools/reference/
// zero_flow_lp3_posterior.py, and posterior_grid.py within 0.2 %) has skews
// of 0.72 and 0.35: 992.6 (570.7-2296) and 4.642 (4.505-4.820). Each fit
// agrees with it, every posterior standard deviation within 20 % and the
// 1-in-100 flood within 3 % (limits 8 %); the ten flows (one below the
// threshold) are refined to an effective sample of about 5000 of 20000.
// The ten flows' 1-in-1.1 flood (about 200) lies above the threshold and
// below where 14 % of the posterior starts: a sample that starts above a
// flood gives it p0, so that its expected probability is k/n + (1 - k/n)
// E[F(x)] (the same script), 0.13658 at 200, and 0.0139 less where such a
// sample gives 0.
TEST(RunBayesNivra, LogPearson3WithZeroFlowsAgreesWithTheIntegration) {
    struct Case {
        const char* fixture;
        bool warns;
        std::array<double, 4> sd;  // m, ln s, g, logit p0
        double q100, lower, upper;
        double zeroShare;  // k/n
        // The expected probability of floods about the 1-in-1.1 row's.
        std::vector<std::pair<double, double>> expectedNearRow1;
    };
    const Case cases[] = {
        {"lp3_wall_ten_flows.nvd",
         false,
         {0.15416, 0.31643, 0.86712, 1.32757},
         1102.0,
         700.5,
         3170.0,
         1.0 / 10.0,
         {{190.0, 0.13041},
          {195.0, 0.13335},
          {200.0, 0.13658},
          {205.0, 0.14012},
          {210.0, 0.14402}}},
        {"lp3_wall_four_zeros.nvd",
         false,
         {0.12209, 0.15453, 0.35294, 0.56366},
         992.6,
         570.7,
         2296.0,
         4.0 / 34.0,
         {}},
        {"lp3_wall_portpirie_zero.nvd",
         false,
         {0.00759, 0.09361, 0.19235, 1.28867},
         4.642,
         4.505,
         4.82,
         1.0 / 65.0,
         {}},
    };
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const int k100 = 11;  // 1 in 100
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        RunResult r;
        RUNBAYESNIVRA(testing_support::fixturePath(c.fixture), 100000.0, r.status, r.reportDone,
                      r.samplingDone, r.message, folder.file("r.txt"), folder.file("s.txt"));
        ASSERT_TRUE(r.samplingDone) << r.message;
        EXPECT_EQ(r.status, c.warns ? -1 : 0) << r.message;
        EXPECT_FALSE(POSTERIORMOD::posteriorApproximation.conservative);
        ASSERT_EQ(CONSTANTSMOD::returnPeriods[k100], 100.0);
        // After sampling the covariance is the weighted posterior covariance.
        const auto& sigma = POSTERIORMOD::posteriorApproximation.covariance;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(std::sqrt(sigma[i + i * POSTERIORMOD::ld]), c.sd[i], 0.2 * c.sd[i])
                << "parameter " << i + 1;
        const auto& col = POSTERIORMOD::returnPeriodColumns;
        EXPECT_NEAR(col.QuantileAtPosteriorMean[k100], c.q100, 0.03 * c.q100);
        EXPECT_NEAR(col.LowerQuantileLimit[k100], c.lower, 0.08 * c.lower);
        EXPECT_NEAR(col.UpperQuantileLimit[k100], c.upper, 0.08 * c.upper);
        // A flood at the threshold (the 1-in-1.01 quantile where p0 exceeds
        // 0.0099) has the probability p0 in every sample, also where the
        // distribution above starts above it: the expected probability is
        // the posterior mean of p0, k/n of the Beta(k, n - k) (closed form).
        if (col.QuantileAtPosteriorMean[0] <= 0.0) {
            EXPECT_NEAR(col.ExpectedProbability[0], c.zeroShare, 0.01);
        }
        if (c.expectedNearRow1.empty()) continue;
        // Interpolated at the row's flood; within 0.005 (six streams lie
        // within 0.002 of it).
        ASSERT_EQ(CONSTANTSMOD::returnPeriods[1], 1.1);
        const double flood = col.QuantileAtPosteriorMean[1];
        const auto& table = c.expectedNearRow1;
        ASSERT_GE(flood, table.front().first);
        ASSERT_LE(flood, table.back().first);
        std::size_t i = 1;
        while (table[i].first < flood) ++i;
        const auto& [x0, p0] = table[i - 1];
        const auto& [x1, p1] = table[i];
        EXPECT_NEAR(col.ExpectedProbability[1], p0 + (p1 - p0) * (flood - x0) / (x1 - x0), 0.005)
            << "at " << flood;
    }
}

// First samples too small for their limits, refined, against the grid
// integration of the posterior (tools/reference/posterior_grid.py through
// tools/refined_sample_fits.py, settled to 0.6 % or better):
// - Santa Cruz as generalised Pareto (147 effective draws) and the GEV fuzz
//   file with a rating error and a prior (5, one draw holding 39 % of the
//   weight), whose first samples gave upper limits far too low;
// - that fuzz file with one flow changed by 1.4 %, whose first sample's
//   weight lies in one draw (it ended with that message) (the rating-error
//   nodes of these two that put a flow below the GEV's lower bound add
//   nothing to the integral);
// - log-Pearson III with 54 of 158 flows at or below a positive zero-flow
//   threshold: the mean of ln flow runs along a ridge (a posterior standard
//   deviation of 1.9) down to its soft range at -5, and a sample that missed
//   the ridge put the 1-in-100 flood at the posterior mean too high. The
//   traced ridge reaches the range: the fit warns that the range sets the
//   flood at the posterior mean (without it the posterior has no bound).
// Each agrees with the integration within the Monte Carlo error of its
// limits, a few per cent. A fit whose 1-in-100 limits carry a Monte
// Carlo error above 4 % (gev_thin_limits: 15 flows, a shape near -0.4, a first
// sample large enough) ends with the warning naming its effective size, after
// its printed results.
TEST(RunBayesNivra, ThinSamplesAreRefinedOrWarnedOf) {
    struct Case {
        const char* what;
        std::string dataFile;
        int model, search;
        double q100, lower, upper;  // 0: not compared
        double meanTolerance;
        // The warning's start, or none.
        const char* warning;
    };
    const Case cases[] = {
        {"Santa Cruz as generalised Pareto",
         std::string(NIVRA_SOURCE_DIR) + "/data/Examples/santacruz.nvd", 5, 2, 11818.5, 8269.5,
         19754.1, 0.03, ""},
        {"the GEV fuzz file",
         std::string(NIVRA_SOURCE_DIR) +
             "/tests/fuzz/corpus/whole_fit/gev_line_search_cubic_overflow_2.nvd",
         4, 2, 3664.8, 1961.6, 7635.1, 0.03, ""},
        {"a collapsed first sample", testing_support::fixturePath("gev_rating_prior_collapsed.nvd"),
         4, 2, 3668.9, 1963.7, 7643.7, 0.03, ""},
        {"a ridge", testing_support::fixturePath("lp3_zero_ridge.nvd"), 2, 1, 1670.9, 1521.7,
         2837.3, 0.03,
         "Without the soft range of the mean of ln flow (below -5), the 1-in-100 flood at the "
         "posterior mean moves -"},
        {"limits with a large error", testing_support::fixturePath("gev_thin_limits.nvd"), 4, 1, 0,
         0, 0, 0, "The results rest on an effective sample of "},
    };
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const int k100 = 11;  // 1 in 100
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r;
        RUNBAYESNIVRA(withModelAndSearch(folder, c.dataFile, c.model, c.search), 100000.0, r.status,
                      r.reportDone, r.samplingDone, r.message, folder.file("r.txt"),
                      folder.file("s.txt"));
        const auto& summary = POSTERIORMOD::samplingSummary;
        const std::string report = testing_support::readWholeFile(folder.file("r.txt"));
        EXPECT_NE(report.find(" Effective sample size"), std::string::npos);
        if (*c.warning) {
            EXPECT_EQ(r.status, -1);
            std::string flat = r.message;  // its lines ("&" between them) run together
            std::replace(flat.begin(), flat.end(), '&', ' ');
            EXPECT_NE(flat.find(c.warning), std::string::npos) << r.message;
            EXPECT_NE(report.find("\n WARNING: "), std::string::npos);
            if (c.q100 == 0) {
                EXPECT_GT(summary.limitError, kLargestLimitError);
                continue;
            }
        } else {
            ASSERT_EQ(r.status, 0) << r.message;
            EXPECT_EQ(report.find("WARNING"), std::string::npos);
        }
        EXPECT_EQ(summary.proposal, POSTERIORMOD::ProposalSource::Refined);
        EXPECT_GT(summary.effectiveSize, 2000.0);
        const auto& col = POSTERIORMOD::returnPeriodColumns;
        EXPECT_NEAR(col.QuantileAtPosteriorMean[k100], c.q100, c.meanTolerance * c.q100);
        EXPECT_NEAR(col.LowerQuantileLimit[k100], c.lower, 0.05 * c.lower);
        EXPECT_NEAR(col.UpperQuantileLimit[k100], c.upper, 0.10 * c.upper);
    }
}

// Log-Pearson III ridges whose refining chains have not mixed after four
// stages (lp3_ridge_two_rounds, lp3_ridge_unsettled, lp3_ridge_settled:
// tools/make_bayes_fixtures.py, series of tools/campaign_common.ridge_kinds,
// global search but the last): the traced ridge joins the proposals in place
// of a walk on, and none warns that its chains did not settle. Against the
// grid integrations:
// - lp3_ridge_two_rounds (tools/refined_sample_fits.py; its quantiles move
//   1.5 % between grids, its importance check gives 181.6 for the flood at
//   the posterior mean) within 5 %; the posterior runs on to the soft range
//   of the mean of ln flow (-5), which the warning of the soft range says;
// - lp3_ridge_unsettled at 2000 samples (tools/reference/posterior_grid.py
//   --mix-p0, 140^3 points, 2 % from 100^3: 122.06) within 10 %; chains
//   that walked on by population steps did not settle in twelve stages of
//   200 steps and left it 10 % high;
// - lp3_ridge_settled (tools/refined_sample_fits.py, 44^4 points, its
//   quantiles moving 0.1 % from 36^4) within 2 %.
// A GEV whose chains walk on (gev_walk_on: the campaign's gev_bound_7, shape
// -0.3, 10 flows, global search): at 2000 samples its chains, still apart
// after twelve stages of 200 steps, were still moving, and the fit warns that
// the flood at the posterior mean may be off by more than its sampling error,
// advising 100000 samples; at 20000 they mix in ten stages.
TEST(RunBayesNivra, RidgesWhoseChainsDoNotMixAreTracedOrWarnedOf) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const int k100 = 11;  // 1 in 100
    struct Case {
        const char* fixture;
        int samples;
        double q100, lower, upper, tolerance;
        const char* warning;  // the start of the soft range's, or empty
    };
    const Case cases[] = {
        {"lp3_ridge_two_rounds.nvd", 0, 186.12, 204.44, 333.53, 0.05,
         "Without the soft range of the mean of&ln flow (below -5), the 1-in-100 flood&at the "
         "posterior mean moves -"},
        {"lp3_ridge_unsettled.nvd", 2000, 122.06, 126.75, 153.49, 0.10, ""},
        {"lp3_ridge_settled.nvd", 0, 205.72, 189.87, 235.33, 0.02, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        RunResult r;
        RUNBAYESNIVRA(testing_support::fixturePath(c.fixture), 100000.0, r.status, r.reportDone,
                      r.samplingDone, r.message, folder.file("r.txt"), folder.file("s.txt"),
                      c.samples > 0 ? std::optional<int>(c.samples) : std::nullopt);
        ASSERT_TRUE(r.samplingDone) << r.message;
        if (*c.warning) {
            EXPECT_EQ(r.status, -1);
            EXPECT_EQ(r.message.rfind(c.warning, 0), 0u) << r.message;
        }
        const auto& summary = POSTERIORMOD::samplingSummary;
        EXPECT_EQ(summary.proposal, POSTERIORMOD::ProposalSource::Refined);
        EXPECT_FALSE(summary.chainsUnsettled);
        const auto& col = POSTERIORMOD::returnPeriodColumns;
        EXPECT_NEAR(col.QuantileAtPosteriorMean[k100], c.q100, c.tolerance * c.q100);
        EXPECT_NEAR(col.LowerQuantileLimit[k100], c.lower, c.tolerance * c.lower);
        EXPECT_NEAR(col.UpperQuantileLimit[k100], c.upper, c.tolerance * c.upper);
    }
    for (const int samples : {2000, 20000}) {
        SCOPED_TRACE(samples);
        RunResult r;
        RUNBAYESNIVRA(testing_support::fixturePath("gev_walk_on.nvd"), 100000.0, r.status,
                      r.reportDone, r.samplingDone, r.message, folder.file("r.txt"),
                      folder.file("s.txt"), samples);
        ASSERT_TRUE(r.samplingDone) << r.message;
        const std::string report = testing_support::readWholeFile(folder.file("r.txt"));
        const bool unsettled = samples == 2000;
        EXPECT_EQ(POSTERIORMOD::samplingSummary.chainsUnsettled, unsettled);
        const std::string warning =
            unsettledChainsWarning(POSTERIORMOD::samplingSummary, samples, true);
        EXPECT_EQ(warning.empty(), !unsettled);
        if (!unsettled) continue;
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(warning,
                  "The sampling did not settle on the posterior's ridge: the 1-in-100 flood at "
                  "the posterior mean may be off by more than its sampling error.&Fit again with "
                  "100000 parameter samples (Edit data, General page).");
        EXPECT_LE(warning.size(), 216u);
        EXPECT_NE(report.find(" WARNING: The sampling did not settle"), std::string::npos);
    }
}

// Chains that walked on along a ridge have seen more of it than the passes'
// weighted draws show, which shrink back toward the mode: the proposal fitted
// to the chains is kept as half of every proposal after them. Log-Pearson III
// with 54 of 158 flows at or below a positive zero-flow threshold
// (lp3_zero_ridge_reach: tools/make_bayes_fixtures.py, series lp3_zero_158_11
// of tools/campaign_common.series_table, quasi-Newton), whose chains walk on
// and mix in nine stages, on the stream of replicate 3: against the grid
// integration of tools/refined_sample_fits.py (tools/reference/
// posterior_grid.py, 110^3 points, its quantiles moving 0.5 % from 80^3; its
// importance check 620.8) within 5 %, and within three times its own error
// estimate (1.9 %). Proposals fitted to the weighted draws alone put the flood
// at the posterior mean 11.8 % high with an error estimate of 1.1 % and a
// larger effective size (3455 against 2056). On the four ridge series of
// tools/refined_sample_fits.py that the refining fits worst, over four streams
// each, they left 3 of 16 fits more than 5 % off (the worst 11.8 %), the
// chains' part none (the worst 4.9 %); over the 78 of its ridge fits whose
// chains walk on and whose integrations are sure (one stream each) the two do
// alike (a mean error of 1.2 %).
TEST(RunBayesNivra, ARidgesReachSeenByTheChainsIsKeptInTheProposals) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const testing_support::ScopedValue stream(engine_run::replicate, std::uint64_t{3});
    RunResult r;
    RUNBAYESNIVRA(testing_support::fixturePath("lp3_zero_ridge_reach.nvd"), 100000.0, r.status,
                  r.reportDone, r.samplingDone, r.message, folder.file("r.txt"),
                  folder.file("s.txt"));
    ASSERT_TRUE(r.samplingDone) << r.message;
    const auto& summary = POSTERIORMOD::samplingSummary;
    EXPECT_EQ(summary.proposal, POSTERIORMOD::ProposalSource::Refined);
    const int k100 = 11;  // 1 in 100
    const double mean = POSTERIORMOD::returnPeriodColumns.QuantileAtPosteriorMean[k100];
    const double grid = 616.01;
    EXPECT_NEAR(mean, grid, 0.05 * grid);
    EXPECT_LE(std::fabs(mean / grid - 1.0), 3.0 * summary.meanQuantileError + 0.005)
        << "own error estimate " << summary.meanQuantileError;
    const auto& col = POSTERIORMOD::returnPeriodColumns;
    EXPECT_NEAR(col.LowerQuantileLimit[k100], 698.30, 0.05 * 698.30);
    EXPECT_NEAR(col.UpperQuantileLimit[k100], 1136.65, 0.05 * 1136.65);
}

// Each column of the 1-in-100 row carries a Monte Carlo error estimated by
// leaving out a tenth of the draws at a time. Over eight independent samples
// of 5000 draws (engine_run::replicate) the spread of each column, relative
// to its mean, lies within a factor 3 of the root mean square of its estimate
// (4 for the expected probability's limits, weighted percentiles of
// probabilities near 1): an ordinary fit (log-normal, 50 flows), one with
// heavy weights (generalised Pareto, a refined sample, tail shape about 0.5)
// and a ridge (log-Pearson III with 54 of 158 flows at or below the
// threshold). Eight spreads of seven degrees of freedom lie within 0.45 and
// 1.55 of the true one 95 times in 100. An estimate that leaves out the
// flood's own move from the expected probability is ten times too small on
// the ridge.
TEST(RunBayesNivra, EveryColumnsErrorEstimateHoldsOverIndependentSamples) {
    using C = POSTERIORMOD::SampledColumn;
    struct Case {
        const char* fixture;
    };
    const Case cases[] = {{"bayes_lognormal50.nvd"}, {"bayes_gp.nvd"}, {"lp3_zero_ridge.nvd"}};
    constexpr int replicates = 8;
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const int k = 11;  // 1 in 100
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::array<std::vector<double>, POSTERIORMOD::sampledColumnCount> value, error;
        for (int r = 0; r < replicates; ++r) {
            const testing_support::ScopedValue replicate(engine_run::replicate,
                                                         static_cast<std::uint64_t>(r));
            RunResult run;
            RUNBAYESNIVRA(testing_support::fixturePath(c.fixture), 100000.0, run.status,
                          run.reportDone, run.samplingDone, run.message, folder.file("r.txt"),
                          folder.file("s.txt"), 5000);
            ASSERT_TRUE(run.samplingDone) << run.message;
            const auto& col = POSTERIORMOD::returnPeriodColumns;
            const double row[] = {col.QuantileAtPosteriorMean[k],
                                  col.LowerQuantileLimit[k],
                                  col.UpperQuantileLimit[k],
                                  std::pow(10.0, col.MeanLog10Quantile[k]),
                                  col.SdLog10Quantile[k],
                                  1.0 - col.ExpectedProbability[k],
                                  1.0 - col.ProbabilityLimits[1][k],
                                  1.0 - col.ProbabilityLimits[0][k]};
            for (int i = 0; i < POSTERIORMOD::sampledColumnCount; ++i) {
                value[i].push_back(row[i]);
                error[i].push_back(POSTERIORMOD::samplingSummary.columnError[i]);
            }
        }
        for (int i = 0; i < POSTERIORMOD::sampledColumnCount; ++i) {
            SCOPED_TRACE("column " + std::to_string(i));
            double mean = 0, squares = 0, estimate = 0;
            for (int r = 0; r < replicates; ++r) mean += value[i][r] / replicates;
            for (int r = 0; r < replicates; ++r) {
                squares += (value[i][r] - mean) * (value[i][r] - mean);
                estimate += error[i][r] * error[i][r] / replicates;
            }
            // An expected probability's limit of 1 leaves an AEP of 0: no error.
            if (!(mean > 0)) continue;
            const double seen = std::sqrt(squares / (replicates - 1)) / mean;
            const double ratio = seen / std::sqrt(estimate);
            const double factor =
                i == static_cast<int>(C::LowerAep) || i == static_cast<int>(C::UpperAep) ? 4.0
                                                                                         : 3.0;
            EXPECT_GT(ratio, 1.0 / factor) << seen;
            EXPECT_LT(ratio, factor) << seen;
        }
    }
}

// A long fit shows its progress in every phase: the bar of each phase that
// takes a while (the first sample, the exploration, each refined pass, the
// quantiles, the sample file, the expected probabilities) moves while its
// work is done, not after it, and the passes over the whole sample between
// the bars (the Monte Carlo errors, the check of the soft ranges) name
// themselves. Log-Pearson III with 54 of 158 flows at or below the
// threshold, refined, 20000 samples on two threads: no stretch between the
// bar's updates (or its start and the next phase) takes half of the
// processor time of a phase of 50 ms or more and 0.1 s itself (processor
// time, so that a machine busy with other work does not stretch one).
// Expected probabilities worked out on the helpers before their sums move
// the bar would show nothing for nine tenths of their phase.
TEST(RunBayesNivra, TheBarMovesThroughEveryPhaseOfALongFit) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const RunResult r = runOnTwoThreads("lp3_zero_ridge.nvd", 20000, folder);
    ASSERT_TRUE(r.samplingDone) << r.message;
    const auto& calls = seam.calls();
    std::vector<std::string> phases;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].progress != 0) continue;  // a bar starts
        std::size_t end = i + 1;
        std::vector<double> times{0.0};
        for (; end < calls.size() && calls[end].text == calls[i].text && calls[end].progress > 0;
             ++end)
            times.push_back(calls[end].cpu - calls[i].cpu);
        if (end == calls.size()) break;
        const double duration = calls[end].cpu - calls[i].cpu;
        times.push_back(duration);
        phases.push_back(calls[i].text);
        if (duration < 0.05) continue;
        double longest = 0;
        for (std::size_t t = 1; t < times.size(); ++t)
            longest = std::max(longest, times[t] - times[t - 1]);
        // A stretch under 0.1 s is not seen to stand still, whatever its
        // share of a short phase (a loaded machine stretches those: a
        // refined pass of 0.13 s waits 0.055 s for its proposal).
        EXPECT_LT(longest, std::max(0.5 * duration, 0.1))
            << calls[i].text << ": " << duration << " s";
    }
    for (const char* phase : {"Exploring the posterior", "Computing flood quantiles",
                              "Writing the parameter samples", "Expected prob"})
        EXPECT_NE(std::find(phases.begin(), phases.end(), phase), phases.end()) << phase;
    EXPECT_GE(std::count(phases.begin(), phases.end(),
                         "Importance sampling from a refined proposal"),
              2);
    for (const char* text : {"Estimating Monte Carlo errors", "Checking the soft ranges"})
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const auto& call) {
            return call.text == text && call.progress == -1;
        })) << text;
}

// The last stretch of a long fit moves the bar too: from the start of the
// expected probabilities to the report's first line, ranking every column for
// the limits (at more than 65536 samples the longest part) has its bar, moved
// as the sorts' passes end on both threads, and the Monte Carlo errors worked
// out after the expected probabilities name themselves. Log-normal, 100000
// samples: between the status line's calls no stretch takes a quarter of that
// stretch's processor time (processor time, so that a machine busy with other
// work does not stretch one); with the ranking shown as a text alone, the
// ranking was 85 % of it. The ranking's bar passes nearly every percent:
// moved only as each of its 2 x 24 columns is ranked, it moved 23 times on two
// threads (a column at a time on each, the two often ending together).
TEST(RunBayesNivra, TheBarMovesToTheEndOfALongFit) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const RunResult r = runOnTwoThreads("bayes_lognormal.nvd", 100000, folder);
    ASSERT_TRUE(r.samplingDone) << r.message;
    const auto& calls = seam.calls();
    const auto callOf = [&](const char* text, int progress) {
        return std::find_if(calls.begin(), calls.end(), [&](const auto& call) {
            return call.text == text && call.progress == progress;
        });
    };
    const auto first = callOf("Expected prob", 0);
    const auto last = callOf("Writing to output file", -1);
    ASSERT_NE(first, calls.end());
    ASSERT_NE(last, calls.end());
    ASSERT_LT(first, last);
    const double stretch = last->cpu - first->cpu;
    double longest = 0;
    std::string after;
    for (auto call = first; call != last; ++call) {
        if ((call + 1)->cpu - call->cpu <= longest) continue;
        longest = (call + 1)->cpu - call->cpu;
        after = call->text + " " + std::to_string(call->progress);
    }
    EXPECT_LT(longest, 0.25 * stretch) << "after " << after << " of " << stretch << " s";
    const std::vector<std::string> shown = testing_support::statusLineShown(calls);
    const std::vector<std::string> end = {"Expected prob 0-100", "Estimating Monte Carlo errors -1",
                                          "Ranking to get confidence limits 0-100",
                                          "Writing to output file -1"};
    ASSERT_GE(shown.size(), end.size());
    EXPECT_EQ(std::vector<std::string>(shown.end() - static_cast<long>(end.size()), shown.end()),
              end);
    std::set<int> percents;
    for (const auto& call : calls)
        if (call.text == "Ranking to get confidence limits" && call.progress > 0)
            percents.insert(call.progress);
    EXPECT_GE(percents.size(), 75u);
}

// Log-Pearson III, 50 flows, 10 at or below a positive zero-flow threshold,
// the flows above it few and flat (lp3_soft_range.nvd): only they inform the
// distribution, and the posterior runs along the mean of ln flow into its
// soft range at -5, where the range and not the data decides the results
// (the mode itself lies inside the range): taking the range's penalties out
// of the weights raises both limits by more than 10 %, one of them at least
// by more than twice its error. The fit warns of it, with advice; its results
// stand.
TEST(RunBayesNivra, APosteriorRunningIntoASoftRangeWarnsOfIt) {
    using C = POSTERIORMOD::SampledColumn;
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    RunResult r;
    RUNBAYESNIVRA(testing_support::fixturePath("lp3_soft_range.nvd"), 100000.0, r.status,
                  r.reportDone, r.samplingDone, r.message, folder.file("r.txt"),
                  folder.file("s.txt"));
    ASSERT_TRUE(r.samplingDone);
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(engine_run::warnedOfResultsOnly());
    const auto& summary = POSTERIORMOD::samplingSummary;
    int set = 0;
    for (C c : {C::LowerLimit, C::UpperLimit}) {
        const int i = static_cast<int>(c);
        EXPECT_GT(summary.softRangeMove[i], 0.1) << i;
        set += summary.softRangeMove[i] > 2.0 * summary.softRangeMoveError[i];
    }
    EXPECT_GE(set, 1);
    std::string flat = r.message;  // its lines ("&" between them) run together
    std::replace(flat.begin(), flat.end(), '&', ' ');
    EXPECT_TRUE(flat.starts_with("Without the soft range of the mean of ln flow (below -5), the "
                                 "1-in-100 "))
        << r.message;
    EXPECT_NE(flat.find("%. Try an informative prior on it, or a lower zero-flow threshold with "
                        "fewer flows below it."),
              std::string::npos)
        << r.message;
    const std::string report = testing_support::readWholeFile(folder.file("r.txt"));
    EXPECT_NE(report.find("\n WARNING: "), std::string::npos);
    EXPECT_NE(report.find("  AEP 1 in Y    Exp parameter"), std::string::npos);
}

// The soft ranges are penalties on the log-posterior, so taking them out of
// the weights predicts the posterior without them. Back Creek times 1e-7 as
// log-Pearson III, whose mean of ln flow the range at -5 pulls up from where
// the data put it: the moves of the 1-in-100 flood at the posterior mean and
// its limits against those of the posterior integrated on a grid with and
// without the ranges (tools/reference/posterior_grid.py, with and without
// --no-soft-ranges: 0.00286466 (0.00210395-0.00467834) and 0.00214973
// (0.00175137-0.00281337)). The moves' own paired errors are about 0.5, 1 and
// 1.5 %: 2, 3 and 5 percentage points allowed.
TEST(RunBayesNivra, TakingTheSoftRangesOutPredictsThePosteriorWithoutThem) {
    using C = POSTERIORMOD::SampledColumn;
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    RunResult r;
    RUNBAYESNIVRA(testing_support::fixturePath("backcreek_lp3_x1e-7.nvd"), 100000.0, r.status,
                  r.reportDone, r.samplingDone, r.message, folder.file("r.txt"),
                  folder.file("s.txt"));
    ASSERT_TRUE(r.samplingDone) << r.message;
    struct Row {
        C column;
        double with, without, tolerance;
    };
    const Row rows[] = {
        {C::MeanQuantile, 0.00286466, 0.00214973, 0.02},
        {C::LowerLimit, 0.00210395, 0.00175137, 0.03},
        {C::UpperLimit, 0.00467834, 0.00281337, 0.05},
    };
    const auto& summary = POSTERIORMOD::samplingSummary;
    for (const Row& row : rows) {
        const int i = static_cast<int>(row.column);
        SCOPED_TRACE(i);
        EXPECT_NEAR(summary.softRangeMove[i], row.without / row.with - 1.0, row.tolerance);
        EXPECT_LT(summary.softRangeMoveError[i], row.tolerance / 2);
    }
}

// A field of the sample file (15 characters, E15.7; a three-digit exponent
// loses its "E", as in 0.4901255-135).
double sampleField(const std::string& field) {
    std::string text = field;
    if (text.find('E') == std::string::npos) {
        const std::size_t sign = text.find_last_of("+-");
        if (sign != std::string::npos && sign > text.find_first_not_of(' ') + 1)
            text.insert(sign, "e");
    }
    return std::strtod(text.c_str(), nullptr);
}

// The soft-range warning follows what taking the ranges' penalties out of the
// weights does to the 1-in-100 row, not how much weight lies beyond an end:
//  - lp3_negative_floods (log-Pearson III, negative skew, 58 flows, 8 at or
//    below the zero-flow threshold, three historical floods): the flood at
//    the posterior mean moves by about -12 % (-6 to -31 % over 20 samples),
//    the limits hardly; it warns on every sample. Without the cap on the
//    weights (truncated importance sampling) the move follows the few draws
//    furthest beyond the end, and these four samples did not warn;
//  - lp3_zero_ridge (log-Pearson III, 158 flows, 54 at or below the
//    threshold), whose chains walk on along the ridge: integrated on a grid
//    (tools/reference/posterior_grid.py, 110^3 points, with and without
//    --no-soft-ranges) the range of the mean of ln flow sets the flood at the
//    posterior mean (1670.9 with it, 2.6e9 without) but hardly the limits
//    (1521.7-2837.3 with, 1533.1-2907.9 without). The sample sees the first
//    (-0.7 to -8.9 % over 12 samples) and on some, as on this one, warns of
//    it, never of the limits (their moves under 1 %);
//  - lp3_soft_range (the posterior runs on into the range) in a sample of
//    2000 draws, whose groups of 200 draws still give the moves an error;
//  - lp3_zero_flat_tail as log-normal (25 flows, 7 at or below the
//    threshold): the posterior runs on along the mean of ln flow into its
//    range at -50, with ln s rising; taking the range out raises the upper
//    limit by 8 to 15 %, and the posterior integrated on a grid without the
//    ranges by 29 % (tools/reference/posterior_grid.py with model 1, with
//    and without --no-soft-ranges: 168.8-6015 and 169.8-7777);
//  - lp3_soft_range_edge (100 flows of sd 0.05 in ln q, mean of ln flow -5,
//    the range's end): half the weight beyond the end, hardly any of it
//    where the penalty is above 0.01, which moves nothing.
TEST(RunBayesNivra, ASoftRangeWarningFollowsWhatTheRangeDoesToTheResults) {
    struct Case {
        const char* fixture;
        int model;  // 0: the file's, with its search
        std::vector<std::uint64_t> replicates;
        const char* warning;  // its start, or empty: no warning
        std::optional<int> samples;  // none: the program's own count
    };
    const Case cases[] = {
        {"lp3_negative_floods.nvd", 0, {1, 3, 4, 8},
         "Without the soft range of the mean of ln flow (below -5), the 1-in-100 flood at the "
         "posterior mean moves -",
         std::nullopt},
        {"lp3_zero_ridge.nvd", 0, {10},
         "Without the soft range of the mean of ln flow (below -5), the 1-in-100 flood at the "
         "posterior mean moves -",
         std::nullopt},
        {"lp3_soft_range.nvd", 0, {0},
         "Without the soft range of the mean of ln flow (below -5), ", 2000},
        {"lp3_zero_flat_tail.nvd", 1, {0},
         "Without the soft range of the mean of ln flow (below -50), the 1-in-100 upper limit "
         "moves +",
         std::nullopt},
        {"lp3_soft_range_edge.nvd", 0, {0}, "", std::nullopt},
    };
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    for (const Case& c : cases) {
        for (const std::uint64_t replicate : c.replicates) {
            SCOPED_TRACE(std::string(c.fixture) + ", replicate " + std::to_string(replicate));
            const testing_support::ScopedValue stream(engine_run::replicate, replicate);
            RunResult r;
            const std::string data =
                c.model == 0
                    ? testing_support::fixturePath(c.fixture)
                    : withModelAndSearch(folder, testing_support::fixturePath(c.fixture), c.model,
                                         1);
            RUNBAYESNIVRA(data, 100000.0, r.status, r.reportDone, r.samplingDone, r.message,
                          folder.file("r.txt"), folder.file("s.txt"), c.samples);
            ASSERT_TRUE(r.samplingDone) << r.message;
            std::string flat = r.message;  // its lines ("&" between them) run together
            std::replace(flat.begin(), flat.end(), '&', ' ');
            if (*c.warning) {
                EXPECT_EQ(r.status, -1);
                EXPECT_TRUE(flat.starts_with(c.warning)) << r.message;
            } else {
                EXPECT_EQ(r.status, 0) << r.message;
            }
        }
    }
    // The edge's sample: the weight beyond -5, and the weight where its
    // penalty, 10 d^2, is more than negligible.
    std::istringstream samples(testing_support::readWholeFile(folder.file("s.txt")));
    std::string line;
    std::getline(samples, line);
    double weight = 0, beyond = 0, penalised = 0;
    while (std::getline(samples, line)) {
        const double w = sampleField(line.substr(0, 15)), mean = sampleField(line.substr(15, 15));
        weight += w;
        if (mean < -5.0) beyond += w;
        if (10.0 * (-5.0 - mean) * (-5.0 - mean) > kNegligibleSoftRangePenalty && mean < -5.0)
            penalised += w;
    }
    EXPECT_GT(beyond, 0.4 * weight);
    EXPECT_LT(penalised, 1e-6 * weight);
}

// Generalised Pareto by the global search, its threshold against the
// smallest flow, the support's wall: the conservative covariance gives every
// parameter spread, here above 1 % of its posterior mean (Hessian attempts
// whose differences take the wall's 1e10 give the threshold a standard
// deviation of 7e-8 to 7e-12 of it, which would draw every sample at one
// value). Under a rating error the threshold is no wall: the multipliers that
// put the smallest flow below it add nothing, and the nodes are placed on the
// others. The GEV fixture with a rating group then takes the Hessian's
// approximation and agrees with the integration (posterior_grid.py, 81
// nodes; 41 within 0.05 %): 617.5 (499.1-794.1), within 3 % (limits 5 %).
TEST(RunBayesNivra, AHessianThroughTheWallLeavesNoParameterWithoutSpread) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    RunResult r;
    const std::string wall = testing_support::fixturePath("bayes_gumbel_censored.nvd");
    RUNBAYESNIVRA(withModelAndSearch(folder, wall, 5, 2), 100000.0, r.status, r.reportDone,
                  r.samplingDone, r.message, folder.file("r.txt"), folder.file("s.txt"));
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.message, POSTERIORMOD::kBootstrapWarning);
    EXPECT_TRUE(POSTERIORMOD::posteriorApproximation.conservative);
    const auto& sigma = POSTERIORMOD::posteriorApproximation.covariance;
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(std::sqrt(sigma[i + i * POSTERIORMOD::ld]),
                  0.01 * std::fabs(POSTERIORMOD::PosteriorMean[i]))
            << "parameter " << i + 1;

    const std::string rating = testing_support::fixturePath("bayes_gev_rating_prior.nvd");
    RUNBAYESNIVRA(withModelAndSearch(folder, rating, 5, 2), 100000.0, r.status, r.reportDone,
                  r.samplingDone, r.message, folder.file("r.txt"), folder.file("s.txt"));
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_FALSE(POSTERIORMOD::posteriorApproximation.conservative);
    const int k100 = 11;  // 1 in 100
    const auto& col = POSTERIORMOD::returnPeriodColumns;
    EXPECT_NEAR(col.QuantileAtPosteriorMean[k100], 617.5, 0.03 * 617.5);
    EXPECT_NEAR(col.LowerQuantileLimit[k100], 499.1, 0.05 * 499.1);
    EXPECT_NEAR(col.UpperQuantileLimit[k100], 794.1, 0.05 * 794.1);
}

// A thin log-Pearson III series, 7 of its 25 flows at or below a zero-flow
// threshold: draws of the sample with the threshold far in the upper tail (F
// there clamped to 1 - 1e-9) put the mixture's p of a far return period within
// 1e-15 of 1, where the gamma quantile's search ended on a point whose
// residual is exactly 0 and the program stopped ("f-froot/Root must be
// bracketed for false position"). The fit ends with its results: every
// column of the quantile table is there, in order, with probabilities in
// [0, 1] (a warning of a thin sample may follow them).
TEST(RunBayesNivra, ASampleInTheGammaQuantilesFlatTailFits) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    RunResult r;
    RUNBAYESNIVRA(testing_support::fixturePath("lp3_zero_flat_tail.nvd"), 100000.0, r.status,
                  r.reportDone, r.samplingDone, r.message, folder.file("r.txt"),
                  folder.file("s.txt"));
    ASSERT_LE(r.status, 0) << r.message;
    EXPECT_TRUE(r.reportDone);
    EXPECT_TRUE(r.samplingDone);
    const std::string report = testing_support::readWholeFile(folder.file("r.txt"));
    EXPECT_EQ(report.find("Run stopped"), std::string::npos);
    EXPECT_NE(report.find("Summary of Posterior Moments from Importance Sampling"),
              std::string::npos);
    const auto& col = POSTERIORMOD::returnPeriodColumns;
    const double threshold = 10.05;
    for (int k = 0; k < CONSTANTSMOD::ReturnPeriodCount; ++k) {
        SCOPED_TRACE(::testing::Message() << "1 in " << CONSTANTSMOD::returnPeriods[k]);
        EXPECT_GE(col.QuantileAtPosteriorMean[k], threshold);
        EXPECT_LT(col.QuantileAtPosteriorMean[k], 1e10);
        EXPECT_GE(col.LowerQuantileLimit[k], threshold);
        EXPECT_LE(col.LowerQuantileLimit[k], col.UpperQuantileLimit[k]);
        EXPECT_GE(col.ExpectedProbability[k], 0.0);
        EXPECT_LE(col.ExpectedProbability[k], 1.0);
        if (k > 0) {
            EXPECT_GE(col.QuantileAtPosteriorMean[k], col.QuantileAtPosteriorMean[k - 1]);
        }
    }
}

// Log-Pearson III by the quasi-Newton search with a rating-error group of CV
// 0.05: two flows just above the zero-flow threshold of 10, four below. The
// threshold is a reading: the zero flows are the four read below it at every
// node, so the likelihood holds p0^4 (1 - p0)^2 whatever the multiplier, and
// the zero-flow probability's posterior is Beta(4, 2) (flat in its logit).
// Taking as zero flows those whose true flow falls below the threshold, each
// weighed by 1/e, would put every flow below it at the largest node and take
// p0 to 1. The quasi-Newton search stops short of the mode of these two
// flows' log-Pearson III (its advice is the global search), and the global
// search fits: the logit of p0 has the posterior
// mean psi(4) - psi(2) = 0.8333 and standard deviation
// sqrt(psi'(4) + psi'(2)) = 0.9637 (closed form; SciPy 1.10), within the
// Monte Carlo error of its sample. Two flows leave the skew free: its soft
// range sets the results, which the fit warns of.
TEST(RunBayesNivra, ZeroFlowsUnderARatingErrorAreTheFlowsReadAtOrBelowTheThreshold) {
    const auto answer = testing_support::answerWithin(std::chrono::seconds(120), [] {
        ScopedEngineSeam seam;
        ScopedTempDir folder;
        RunResult r;
        RUNBAYESNIVRA(testing_support::fixturePath("lp3_zero_probability_one.nvd"), 100000.0,
                      r.status, r.reportDone, r.samplingDone, r.message, folder.file("r.txt"),
                      folder.file("s.txt"));
        return std::to_string(r.status) + "\n" + r.message;
    });
    ASSERT_TRUE(answer.has_value()) << "no end within 120 s";
    EXPECT_EQ(*answer,
              "-1\nuncmnd warning -- info = 3: Cannot find lower point&Try global probabilistic "
              "search.");

    ScopedEngineSeam seam;
    ScopedTempDir folder;
    RunResult r;
    RUNBAYESNIVRA(withModelAndSearch(
                      folder, testing_support::fixturePath("lp3_zero_probability_one.nvd"), 2, 2),
                  100000.0, r.status, r.reportDone, r.samplingDone, r.message, folder.file("r.txt"),
                  folder.file("s.txt"));
    EXPECT_TRUE(r.samplingDone);
    std::string flat = r.message;  // its lines ("&" between them) run together
    std::replace(flat.begin(), flat.end(), '&', ' ');
    EXPECT_TRUE(flat.starts_with("Without the soft range of the skew of ln flow (above 5), the "
                                 "1-in-100 "))
        << r.message;
    const double logitMean = POSTERIORMOD::PosteriorMean[3];
    const double logitSd =
        std::sqrt(POSTERIORMOD::posteriorApproximation.covariance[3 + 3 * POSTERIORMOD::ld]);
    EXPECT_NEAR(logitMean, 0.8333333333333331, 0.1);
    EXPECT_NEAR(logitSd, 0.9637204068532231, 0.1);
}

// Rating-error fits against the accurate integral of their posterior,
// tools/reference/posterior_grid.py with the 81-point rule (the 41-point rule
// agrees within the figure given; tools/rating_error_fits.py runs the
// campaign these come from), each within the Monte Carlo error of the fit's
// limits, a few per cent.
//  - rating_comb_lp3: 45 flows of sd 0.1 in ln q and one group of CV 0.3,
//    which 11 nodes do not resolve (the integrand's standard deviation in
//    ln e is 0.05 of their spacing): the 11-point rule made the posterior a
//    comb, and the sample sat on one of its teeth: 73.69 (70.87 to 77.5), the
//    90 % limits 11 times too narrow. The group takes a finer rule, and the
//    1-in-100 row agrees with the integral, 69.17 (41.86 to 114.49; 41
//    nodes: within 0.45 %), within its Monte Carlo error.
//  - orestimba_rating_cv03: Orestimba Creek (13 flows at or below 10 ft3/s
//    as zero flows) with one group of CV 0.3 over all flows. The zero flows
//    are the flows read at or below the threshold at every node, and the
//    logit of p0 has the Beta(13, 69) posterior: mean psi(13) - psi(69) =
//    -1.7008, standard deviation sqrt(psi'(13) + psi'(69)) = 0.3075 (closed
//    form). A multiplier that puts the largest flow above the log-Pearson
//    III's upper bound adds nothing to the integral; requiring every node
//    inside the support would need that bound above the largest flow divided
//    by the lowest multiplier, 0.34, and give 20157 (12433-32618).
//  - orestimba_two_groups: Orestimba with group 1 of CV 0.1 and group 2 of CV
//    0.3 from its 80th percentile, 4340 (31 nodes; 41 within 0.01 %): the
//    zero-flow threshold's true flow is read through group 1, whose range
//    holds it, for both groups' flows (read through group 2 it gives 11929
//    (8667-17363)).
//  - gp_rating_cv02: a generalised Pareto of 60 flows from 40.0 to 56.5 with
//    one group of CV 0.2: the multipliers that put the smallest flow below
//    the location add nothing (were each to lie inside the support, the
//    1-in-100 flood would be 34.26 (30.69-41.2), below every flow).
//  - lp3_drought_cv03: log-Pearson III, 44 flows of sd 0.2 in ln q and six
//    drought years recorded at 1.1 to 4 below the zero-flow threshold 5, CV
//    0.3. The moment start takes the drought flows too: its scale is 3.6
//    times the mode's, where 11 nodes resolve the integrand (ratio 0.80) and
//    at the mode do not (0.095). The rules are measured again at the mode,
//    and the fit goes on under the finer rule there.
//  - bayes_gev_two_groups: two groups that 11 nodes resolve keep them.
TEST(RunBayesNivra, RatingErrorFitsAgreeWithTheAccurateIntegral) {
    struct Case {
        const char* fixture;
        bool finer;
        double q100, lower, upper;
        double tolerance;  // relative, of each: the Monte Carlo error of the limits
    };
    const Case cases[] = {
        {"rating_comb_lp3.nvd", true, 69.16766648924673, 41.85830058850911, 114.48527829293688,
         0.04},
        {"orestimba_rating_cv03.nvd", true, 12606.3, 7500.51, 22001.1, 0.05},
        {"orestimba_two_groups.nvd", false, 13614.3, 9802.76, 21327.2, 0.05},
        {"gp_rating_cv02.nvd", true, 65.648, 45.9611, 91.1869, 0.05},
        {"lp3_drought_cv03.nvd", true, 405.904, 246.459, 673.298, 0.05},
    };
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const int k100 = 11;  // 1 in 100
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        RunResult r;
        RUNBAYESNIVRA(testing_support::fixturePath(c.fixture), 100000.0, r.status, r.reportDone,
                      r.samplingDone, r.message, folder.file("r.txt"), folder.file("s.txt"));
        ASSERT_EQ(r.status, 0) << r.message;
        ASSERT_EQ(CONSTANTSMOD::returnPeriods[k100], 100.0);
        EXPECT_EQ(NIVRACONMOD::errorRules.finer, c.finer);
        const auto& col = POSTERIORMOD::returnPeriodColumns;
        EXPECT_NEAR(col.QuantileAtPosteriorMean[k100], c.q100, c.tolerance * c.q100);
        EXPECT_NEAR(col.LowerQuantileLimit[k100], c.lower, c.tolerance * c.lower);
        EXPECT_NEAR(col.UpperQuantileLimit[k100], c.upper, c.tolerance * c.upper);
        if (!std::string(c.fixture).starts_with("orestimba")) continue;
        // Orestimba's zero-flow probability.
        EXPECT_NEAR(POSTERIORMOD::PosteriorMean[3], -1.7008476115184918, 0.02);
        EXPECT_NEAR(
            std::sqrt(POSTERIORMOD::posteriorApproximation.covariance[3 + 3 * POSTERIORMOD::ld]),
            0.3074991208536477, 0.03);
    }

    RunResult r;
    RUNBAYESNIVRA(testing_support::fixturePath("bayes_gev_two_groups.nvd"), 100000.0, r.status,
                  r.reportDone, r.samplingDone, r.message, folder.file("r.txt"),
                  folder.file("s.txt"));
    EXPECT_FALSE(NIVRACONMOD::errorRules.finer);
    for (int g = 0; g < 2; ++g) EXPECT_GE(NIVRACONMOD::errorRules.spacingRatio[g], 0.6) << g;
}

// Orestimba Creek (data/Examples) as GEV by the global search: one of the
// 20000 samples carries the whole weight (its shape -3, its 1-in-100 flood
// 2.8e8 ft3/s), from the Hessian's approximation and from the conservative
// covariance tried after it. That is no result: the run ends with a message
// that says so and what to try, its report ending with it, and the earlier
// sample file stays. Before, it was reported as a fit with standard
// deviations of 0.
TEST(RunBayesNivra, ASampleWhoseWeightLiesInOneDrawIsNoResult) {
    ScopedEngineSeam seam;
    ScopedTempDir folder;
    const std::string dataFile = withModelAndSearch(
        folder, std::string(NIVRA_SOURCE_DIR) + "/data/Examples/orestimba.nvd", 4, 2);
    testing_support::writeTextFile(folder.file("s.txt"), "earlier\n");
    RunResult r;
    RUNBAYESNIVRA(dataFile, 100000.0, r.status, r.reportDone, r.samplingDone, r.message,
                  folder.file("r.txt"), folder.file("s.txt"));
    EXPECT_EQ(r.status, 1);
    const std::string expected =
        "Importance sampling failed: the weight of the 20000 samples lies in fewer than 5 of "
        "them: too few for quantiles and limits.&Try a different search method, change initial "
        "search parameters or choose another flood model.";
    EXPECT_EQ(r.message, expected);
    EXPECT_EQ(POSTERIORMOD::weightInTooFewDraws(20000), expected);
    const std::string report = testing_support::readWholeFile(folder.file("r.txt"));
    EXPECT_TRUE(report.ends_with(
        "\n Run stopped before its results: Importance sampling failed: the weight of the 20000 "
        "samples lies in fewer than 5 of them: too few for quantiles and limits.\n Try a different "
        "search method, change initial search parameters or choose another flood model.\n"))
        << report;
    EXPECT_EQ(testing_support::readWholeFile(folder.file("s.txt")), "earlier\n");
}

// A fatal stop after the input echo (every gauged flow at or below the
// zero-flow threshold) ends the process; the echo written before it stays in
// the report file.
TEST(RunBayesNivraDeathTest, ReportKeepsTheEchoWhenTheProgramStops) {
    ScopedTempDir folder;
    std::ifstream in(testing_support::fixturePath("bayes_lognormal.nvd"));
    std::stringstream text;
    text << in.rdbuf();
    std::string data = text.str();
    const std::string settings = "    1    1  0.0000000E+00";
    ASSERT_NE(data.find(settings), std::string::npos);
    data.replace(data.find(settings), settings.size(), "    1    1  0.1000000E+05");
    const std::string dataFile = folder.file("all_zero.nvd");
    std::ofstream(dataFile) << data;
    const std::string report = folder.file("r.txt");
    EXPECT_EXIT(
        {
            int status = -7;
            bool reportDone = false;
            bool samplingDone = false;
            std::string message;
            RUNBAYESNIVRA(dataFile, 100000.0, status, reportDone, samplingDone, message, report,
                          folder.file("s.txt"));
        },
        ::testing::ExitedWithCode(1),
        "f-bintran/Binomial transformation  on value outside range \\(0,1\\)");
    std::ifstream written(report);
    std::stringstream echo;
    echo << written.rdbuf();
    EXPECT_NE(echo.str().find("Log-normal sample of 20 flows"), std::string::npos) << echo.str();
}

// A trap after sampling (made here by the status line as the run ranks its
// limits) ends the process without a word to the result files: the earlier
// report and sample file both stay. Before, the new sample file had replaced
// the earlier one as sampling ended, beside the earlier report.
TEST(RunBayesNivraDeathTest, ATrapAfterSamplingKeepsTheEarlierFiles) {
    ScopedTempDir folder;
    const std::string report = folder.file("r.txt"), sample = folder.file("s.txt");
    testing_support::writeTextFile(report, "an earlier report\n");
    testing_support::writeTextFile(sample, "an earlier sample file\n");
    EXPECT_EXIT(
        {
            engine_seam::setMessageHandler([](std::string_view text, int&) {
                if (text == "Ranking to get confidence limits") std::raise(SIGFPE);
            });
            RunResult r;
            RUNBAYESNIVRA(testing_support::fixturePath("bayes_lognormal.nvd"), 100000.0, r.status,
                          r.reportDone, r.samplingDone, r.message, report, sample, 200);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGFPE), "");
    EXPECT_EQ(testing_support::readWholeFile(report), "an earlier report\n");
    EXPECT_EQ(testing_support::readWholeFile(sample), "an earlier sample file\n");
    EXPECT_EQ(folder.listing(), "r.txt\ns.txt\n");
}

}  // namespace
