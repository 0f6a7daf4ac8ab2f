// "VombraNivra data.nvd report.txt": the batch fit of the program, with and
// without a display. The program runs from a copy in a folder of its own (with
// the libraries it ships with), so that the parameter-sample file it writes
// beside itself lands there. Without a display it loads no GUI library: the
// loader's own list of what it loads (LD_DEBUG=files) names none.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/address_limit.h"
#include "common/display_driver.h"
#include "common/file_lock.h"

namespace {

namespace ds = display_support;
namespace fs = std::filesystem;

class BatchRun : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("batch_run_" + std::to_string(random()));
        const fs::path programFolder = fs::path(NIVRA_PROGRAM).parent_path();
        fs::create_directories(root_ / "bin" / "Tools");
        fs::create_directories(root_ / "work");
        fs::copy_file(NIVRA_PROGRAM, program());
        for (const char* library : {"libpellix.so", "libplatform_gtk.so"})
            fs::copy_file(programFolder / library, root_ / "bin" / library);
        fs::copy_file(NIVRA_TEST_SOURCE_DIR "/engine/data/lh_fixture.nvd", work() / "data.nvd");
    }
    void TearDown() override {
        ds::kill(child_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path program() const { return root_ / "bin" / "VombraNivra"; }
    fs::path work() const { return root_ / "work"; }
    fs::path sampleFile() const { return root_ / "bin" / "Tools" / "nivra_LHMoments_Pars.txt"; }

    fs::path root_;
    ds::Child child_;
};

// The program run without a display in the work folder, with what it writes
// on standard error and the loader's list of the libraries it loads.
ds::CommandResult runWithoutDisplay(const fs::path& program, const fs::path& work,
                                    const std::string& data) {
    return ds::run(
        {"sh", "-c", "cd \"$1\" && env -u DISPLAY LD_DEBUG=files \"$0\" \"$2\" report.txt 2>&1",
         program.string(), work.string(), data},
        "", std::chrono::seconds(300));
}

std::string wholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(BatchRun, WithoutADisplayFitsAndEndsWithZero) {
    const auto r = runWithoutDisplay(program(), work(), "data.nvd");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(work() / "report.txt"));
    EXPECT_TRUE(fs::exists(sampleFile()));
    ds::expectNoGuiLibrary(r.output);
}

TEST_F(BatchRun, AFailedFitWithoutADisplayReportsOnStandardErrorAndFails) {
    const auto r = runWithoutDisplay(program(), work(), "missing.nvd");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Failed to open NIVRA file: missing.nvd"), std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(work() / "report.txt"));
    ds::expectNoGuiLibrary(r.output);
}

// A report named as one of the program's own files, under any name, is
// refused as the data file is: the program, its libraries and its form file
// stay as they were, and the program still starts and fits.
TEST_F(BatchRun, WithoutADisplayTheProgramsOwnFilesAreNoReport) {
    fs::create_directories(work() / "Tools");
    for (const fs::path& form :
         {work() / "Tools" / "nivraForms.frm", root_ / "bin" / "Tools" / "nivraForms.frm"})
        std::ofstream(form) << "Form manager file\n";
    fs::create_symlink(root_ / "bin" / "libpellix.so", work() / "link.so");
    const auto contents = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::vector<fs::path> own = {
        program(), root_ / "bin" / "libpellix.so", root_ / "bin" / "libplatform_gtk.so",
        work() / "Tools" / "nivraForms.frm", root_ / "bin" / "Tools" / "nivraForms.frm"};
    std::vector<std::string> before;
    for (const fs::path& file : own) before.push_back(contents(file));
    for (const char* report :
         {"../bin/libpellix.so", "./../bin/VombraNivra", "../bin/libplatform_gtk.so", "link.so",
          "Tools/nivraForms.frm", "../bin/Tools/nivraForms.frm"}) {
        SCOPED_TRACE(report);
        const auto r =
            ds::run({"sh", "-c", "cd \"$1\" && env -u DISPLAY \"$0\" data.nvd \"$2\" 2>&1",
                     program().string(), work().string(), report});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(std::string("Report file is the program's own file: ") + report),
                  std::string::npos)
            << r.output;
    }
    for (std::size_t k = 0; k < own.size(); ++k)
        EXPECT_TRUE(contents(own[k]) == before[k]) << own[k] << " was replaced";
    const auto r = runWithoutDisplay(program(), work(), "data.nvd");
    EXPECT_EQ(r.status, 0) << r.output;
}

// What ./run.sh does without a display: it says the windows need one, fits
// the shipped example in batch instead, and shows where the report went and
// the first rows of its quantile table.
TEST_F(BatchRun, RunWithoutADisplayFitsTheExampleAndShowsItsQuantiles) {
    fs::create_directories(root_ / "bin" / "Examples");
    fs::copy_file(NIVRA_SOURCE_DIR "/data/Examples/backcreek.nvd",
                  root_ / "bin" / "Examples" / "backcreek.nvd");
    const fs::path report = work() / "backcreek-report.txt";
    const auto r = ds::run({"env", "-u", "DISPLAY", NIVRA_SOURCE_DIR "/tools/batch-example.sh",
                            (root_ / "bin").string(), report.string()},
                           "", std::chrono::seconds(300));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("windows need an X display"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Report: " + report.string() + "\n"), std::string::npos) << r.output;
    // The Bayesian table's header, then its first row, 1 in 1.01.
    const std::size_t header = r.output.find("  AEP 1 in Y    Exp parameter");
    ASSERT_NE(header, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n      1.010 ", header), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(report));
}

// The same for a fit that ends with a warning (exit status 1, its report
// whole): it says so and shows the report's path and table as after a clean
// fit. A failed fit and a refusal write no whole report: they are failures,
// also where an earlier fit's report stands at the same path.
TEST_F(BatchRun, RunWithoutADisplayTellsAWarnedFitFromAFailedOne) {
    const fs::path report = work() / "site-report.txt";
    struct Case {
        const char* what;
        const char* fixture;  // of tests/engine/data; "" for a file that is not there
        bool warned;
    };
    const Case cases[] = {
        {"a thin sample's limits", "gev_thin_limits.nvd", true},
        {"a refusal: three flows", "bayes_gev_three_flows.nvd", false},
        {"a data file that is not there", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = work() / "site.nvd";
        fs::remove(data);
        if (*c.fixture)
            fs::copy_file(fs::path(NIVRA_TEST_SOURCE_DIR "/engine/data") / c.fixture, data);
        const auto r = ds::run({"sh", "-c", "env -u DISPLAY \"$0\" \"$1\" \"$2\" \"$3\" 2>&1",
                                NIVRA_SOURCE_DIR "/tools/batch-example.sh",
                                (root_ / "bin").string(), report.string(), data.string()},
                               "", std::chrono::seconds(300));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(r.output.find("The fit failed; see the message above.") != std::string::npos,
                  !c.warned)
            << r.output;
        const std::size_t warned = r.output.find(
            "The fit ended with a warning; see the message above.\n"
            "Report: " +
            report.string() + "\n");
        EXPECT_EQ(warned != std::string::npos, c.warned) << r.output;
        EXPECT_EQ(r.output.find("  AEP 1 in Y    Exp parameter") != std::string::npos, c.warned)
            << r.output;
        if (c.warned) {
            EXPECT_NE(r.output.find("\n      1.010 ", warned), std::string::npos) << r.output;
        }
    }
    EXPECT_TRUE(fs::exists(report)) << "the warned fit's report stays after the refusals";
}

// Under an address limit (ulimit -v), a batch fit short of memory ends with
// its message on standard error and exit status 1: no alert is drawn, whose
// box and saved screen would take memory (and std::bad_alloc would end the
// program, exit 134), and at every limit
// the program ends with 0 or 1. gev_thin_limits (a GEV fit of 20000 samples
// whose limits warn) and the LH fixture (its bootstrap of 20000 replicates),
// at each limit from 10 to 60 MB, where the program starts and where the
// sample's storage, the bootstrap's or the threads run out; at least one
// Bayesian run meets the sample's message, its report ending with it.
TEST_F(BatchRun, AFitShortOfMemoryEndsWithItsMessageAndOne) {
    if (!testing_support::kAllocationsCanFail)
        GTEST_SKIP() << "AddressSanitizer ends the program where an allocation would fail";
    fs::copy_file(NIVRA_TEST_SOURCE_DIR "/engine/data/gev_thin_limits.nvd", work() / "thin.nvd");
    const std::string shortOfMemory = "Unable to allocate memory for sampled parameters";
    int messages = 0;
    for (const char* data : {"thin.nvd", "data.nvd"}) {
        for (int megabytes = 10; megabytes <= 60; ++megabytes) {
            SCOPED_TRACE(std::string(data) + " under " + std::to_string(megabytes) + " MB");
            fs::remove(work() / "report.txt");
            const auto r = ds::run(
                {"sh", "-c",
                 "cd \"$1\" && ulimit -v $2 && exec env -u DISPLAY \"$0\" "
                 "\"$3\" report.txt 2>&1",
                 program().string(), work().string(), std::to_string(megabytes * 1024), data},
                "", std::chrono::seconds(300));
            // Too little to load the program's libraries is no fit.
            if (r.output.find("error while loading shared libraries") != std::string::npos)
                continue;
            EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << "\n" << r.output;
            if (r.output.find(shortOfMemory) == std::string::npos) continue;
            ++messages;
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.output, shortOfMemory + "\n");
            EXPECT_TRUE(wholeFile(work() / "report.txt")
                            .ends_with(" Run stopped before its results: " + shortOfMemory + "\n"));
        }
    }
    EXPECT_GT(messages, 0) << "no limit left the sample short of memory";
}

TEST_F(BatchRun, OnADisplayAFitEndsWithZero) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    child_ = ds::start({program().string(), "data.nvd", "report.txt"}, work().string());
    EXPECT_EQ(ds::waitForExit(child_, std::chrono::seconds(300)), 0);
    EXPECT_TRUE(fs::exists(work() / "report.txt"));
    EXPECT_TRUE(fs::exists(sampleFile()));
}

TEST_F(BatchRun, OnADisplayAFailedFitWaitsForOkAndFails) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    const std::string marks = (work() / "idle_marks.txt").string();
    child_ = ds::start({program().string(), "missing.nvd", "report.txt"}, work().string(), false,
                       marks);
    ds::Driver x;
    const ds::WindowId window = x.windowOf(child_.pid);
    ASSERT_NE(window, 0u) << "no window appeared";
    // The alert waits: the program comes to wait for input, and is there.
    ASSERT_TRUE(x.settle(window, marks));
    EXPECT_EQ(ds::waitForExit(child_, std::chrono::seconds(0)), -1);
    x.focus(window);
    x.key("Return");
    EXPECT_EQ(ds::waitForExit(child_, std::chrono::seconds(60)), 1);
}

// A desktop whose language writes numbers with a decimal comma: the program
// still reads its data and writes the report it writes in the C locale. The
// locale is built into a folder of the test's own, so the machine needs only
// the locale sources, not a generated de_DE.
TEST_F(BatchRun, OnADisplayADecimalCommaLocaleChangesNoNumber) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    const fs::path locales = root_ / "locale";
    fs::create_directories(locales);
    const auto made = ds::run({"sh", "-c", "localedef -c -i de_DE -f UTF-8 \"$0\" 2>&1",
                               (locales / "de_DE.UTF-8").string()});
    ASSERT_TRUE(fs::exists(locales / "de_DE.UTF-8" / "LC_NUMERIC")) << made.output;
    ASSERT_EQ(ds::run({"env", "LOCPATH=" + locales.string(), "LC_ALL=de_DE.UTF-8", "locale",
                       "decimal_point"})
                  .output,
              ",\n");

    const auto fitAndRead = [&](const std::vector<std::string>& environment) {
        std::vector<std::string> arguments{"env"};
        arguments.insert(arguments.end(), environment.begin(), environment.end());
        arguments.insert(arguments.end(), {program().string(), "data.nvd", "report.txt"});
        child_ = ds::start(arguments, work().string());
        EXPECT_EQ(ds::waitForExit(child_, std::chrono::seconds(60)), 0);
        ds::kill(child_);  // one still waiting at an alert
        std::ifstream in(work() / "report.txt", std::ios::binary);
        std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(work() / "report.txt");
        return report.substr(std::min(report.size(), report.find('\n')));  // not the creation time
    };
    const std::string plain = fitAndRead({"LC_ALL=C"});
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(fitAndRead({"LOCPATH=" + locales.string(), "LC_ALL=de_DE.UTF-8"}), plain);
}

// Two fits started at once from one program folder both write the sample file
// beside the program: it ends whole, from one run or the other, never spliced
// from both, and no temporary file is left.
TEST_F(BatchRun, TwoFitsAtOnceLeaveAWholeSampleFileFromOneOfThem) {
    std::string other = wholeFile(work() / "data.nvd");
    const std::string gev = "    4    1  0.0000000E+00    2";
    ASSERT_NE(other.find(gev), std::string::npos);
    other.replace(other.find(gev), gev.size(), "    3    1  0.0000000E+00    2");  // Gumbel
    std::ofstream(work() / "other.nvd", std::ios::binary) << other;

    const auto fit = [&](const char* data, const char* report) {
        return ds::start({program().string(), data, report}, work().string(), true);
    };
    std::string alone[2];
    const char* data[2] = {"data.nvd", "other.nvd"};
    for (int i = 0; i < 2; ++i) {
        child_ = fit(data[i], "report.txt");
        ASSERT_EQ(ds::waitForExit(child_, std::chrono::seconds(300)), 0);
        alone[i] = wholeFile(sampleFile());
    }
    ASSERT_NE(alone[0], alone[1]);
    for (int round = 0; round < 3; ++round) {
        ds::Child first = fit(data[0], "report0.txt");
        child_ = fit(data[1], "report1.txt");
        EXPECT_EQ(ds::waitForExit(first, std::chrono::seconds(300)), 0);
        EXPECT_EQ(ds::waitForExit(child_, std::chrono::seconds(300)), 0);
        const std::string both = wholeFile(sampleFile());
        EXPECT_TRUE(both == alone[0] || both == alone[1]) << "round " << round;
        EXPECT_EQ(std::distance(fs::directory_iterator(sampleFile().parent_path()), {}), 1);
    }
}

// A file-size limit fails the write that passes it, which the program says
// as it says a full disk, and fails; the earlier sample file stays. (The
// limit's signal used to end the program without a word.)
TEST_F(BatchRun, AFileSizeLimitIsSaidAsAFullDiskIs) {
    std::ofstream(sampleFile()) << "an earlier sample file\n";
    const auto r = ds::run(
        {"sh", "-c", "cd \"$1\" && ulimit -f 4 && env -u DISPLAY \"$0\" data.nvd report.txt 2>&1",
         program().string(), work().string()},
        "", std::chrono::seconds(300));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Failed to write LH sample file " + sampleFile().string()),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
    EXPECT_EQ(wholeFile(sampleFile()), "an earlier sample file\n");
}

// The data file named as the report: refused before anything is written.
TEST_F(BatchRun, ReportNamedAsTheDataFileIsRefusedAndTheDataKept) {
    const std::string before = wholeFile(work() / "data.nvd");
    const auto r =
        ds::run({"sh", "-c", "cd \"$1\" && env -u DISPLAY \"$0\" data.nvd ./data.nvd 2>&1",
                 program().string(), work().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Report file is the data file: ./data.nvd"), std::string::npos)
        << r.output;
    EXPECT_EQ(wholeFile(work() / "data.nvd"), before);
    EXPECT_FALSE(fs::exists(sampleFile()));
}

// A report named as a link to the sample file not yet written (beside the
// program) is refused as one to the sample file there is: no sample file and
// no report are written, where the report would take the sample file's place.
TEST_F(BatchRun, AReportLinkedToTheSampleFileToComeIsRefused) {
    fs::create_symlink(sampleFile(), work() / "report.txt");
    const auto r =
        ds::run({"sh", "-c", "cd \"$1\" && env -u DISPLAY \"$0\" data.nvd report.txt 2>&1",
                 program().string(), work().string()});
    EXPECT_EQ(r.status, 1);
    std::string said = r.output;  // the alert's lines are wrapped
    std::replace(said.begin(), said.end(), '\n', ' ');
    EXPECT_NE(said.find("Report file and sample file are the same file: report.txt"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(sampleFile()));
    EXPECT_TRUE(fs::is_symlink(work() / "report.txt"));
}

// A report to /dev/stdout when standard output is a pipe goes down the pipe,
// the same report as a file gets, although the pipe has no name to write a
// temporary beside.
TEST_F(BatchRun, AReportToStandardOutputThatIsAPipeGoesDownThePipe) {
    const auto fit = [&](const char* report) {
        return ds::run({"sh", "-c", "cd \"$1\" && env -u DISPLAY \"$0\" data.nvd \"$2\"",
                        program().string(), work().string(), report},
                       "", std::chrono::seconds(300));
    };
    const auto toFile = fit("report.txt");
    ASSERT_EQ(toFile.status, 0) << toFile.output;
    const auto piped = fit("/dev/stdout");
    EXPECT_EQ(piped.status, 0) << piped.output;
    EXPECT_EQ(piped.output, toFile.output + wholeFile(work() / "report.txt"));
}

// What the program's temporary files a run can leave: their names, in the
// folder of the report and the Tools folder of the sample file.
std::vector<std::string> temporaries(const std::vector<fs::path>& folders) {
    std::vector<std::string> names;
    for (const fs::path& folder : folders)
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(".nivra"))
                names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Where a process and those it started stand: number, name and state, and
// for each thread the kernel's wait channel and the system call it is in (as
// /proc shows them), for a test's message when a run does not go on.
std::string whereTheyStand(pid_t top) {
    if (top <= 0) return {};
    const auto field = [](const fs::path& file) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        return line;
    };
    std::map<pid_t, std::vector<pid_t>> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = field(entry.path() / "stat");  // "pid (comm) S ppid ..."
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        children[parent].push_back(std::stoi(name));
    }
    std::string text;
    std::vector<pid_t> left = {top};
    while (!left.empty()) {
        const pid_t pid = left.back();
        left.pop_back();
        const fs::path folder = "/proc/" + std::to_string(pid);
        const std::string stat = field(folder / "stat");
        text += "  " + stat.substr(0, stat.find(')') + 4) + "\n";
        std::error_code none;
        for (const auto& task : fs::directory_iterator(folder / "task", none))
            text += "    thread " + task.path().filename().string() + ": wchan " +
                    field(task.path() / "wchan") + ", syscall " + field(task.path() / "syscall") +
                    "\n";
        for (pid_t child : children[pid]) left.push_back(child);
    }
    return text;
}

// The program run with the test preload and its settings (NAME=value).
ds::Child startWithShim(const fs::path& program, const fs::path& work,
                        const std::vector<std::string>& settings, const std::string& data) {
    std::vector<std::string> arguments = {"env", "LD_PRELOAD=" NIVRA_FILE_SYSTEM_SHIM};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    arguments.insert(arguments.end(), {program.string(), data, "report.txt"});
    return ds::start(arguments, work.string(), true);
}

// A termination signal that comes after the sample file has taken its name
// waits until the report has taken its own: the two files left are both the
// run's (before, the new sample file stood beside the earlier report).
TEST_F(BatchRun, ATerminationAsTheResultsTakeTheirNamesWaitsForBoth) {
    fs::copy_file(NIVRA_SOURCE_DIR "/data/Examples/backcreek.nvd", work() / "bayes.nvd");
    const struct {
        const char* data;
        const char* sampleFile;
        const char* lastTable;  // the report is whole
    } fits[] = {{"data.nvd", "nivra_LHMoments_Pars.txt", "AEP 1 in Y Quantile"},
                {"bayes.nvd", "nivra_Bayes_Pars.txt", "Flood        Expected"}};
    for (const auto& fit : fits) {
        SCOPED_TRACE(fit.data);
        const fs::path sample = root_ / "bin" / "Tools" / fit.sampleFile;
        std::ofstream(sample) << "an earlier sample file\n";
        std::ofstream(work() / "report.txt") << "an earlier report\n";
        child_ = startWithShim(program(), work(),
                               {std::string("NIVRA_SHIM_TERM_AFTER_RENAME_TO=/") + fit.sampleFile},
                               fit.data);
        EXPECT_EQ(ds::waitForExit(child_, std::chrono::seconds(300)), 128 + SIGTERM);
        EXPECT_NE(wholeFile(sample), "an earlier sample file\n");
        EXPECT_NE(wholeFile(work() / "report.txt").find(fit.lastTable), std::string::npos);
        EXPECT_TRUE(temporaries({work(), root_ / "bin" / "Tools"}).empty());
    }
}

// On a file system without unnamed files the results are written to named
// temporary files from the start: a termination signal in the middle of the
// fit removes them, and the earlier files stay. (Before, two were left.)
TEST_F(BatchRun, WithoutUnnamedFilesATerminationSignalLeavesNoTemporary) {
    fs::copy_file(NIVRA_SOURCE_DIR "/data/Examples/backcreek.nvd", work() / "bayes.nvd");
    const fs::path sample = root_ / "bin" / "Tools" / "nivra_Bayes_Pars.txt";
    const std::vector<fs::path> folders = {work(), sample.parent_path()};
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        std::ofstream(sample) << "an earlier sample file\n";
        std::ofstream(work() / "report.txt") << "an earlier report\n";
        // The fit waits as its sample file is written out, the report's and
        // the sample file's temporaries both there.
        child_ = startWithShim(program(), work(),
                               {"NIVRA_SHIM_NO_O_TMPFILE=1", "NIVRA_SHIM_PAUSE_AT_FSYNC=1"},
                               "bayes.nvd");
        ASSERT_TRUE(ds::waitUntil([&] { return temporaries(folders).size() == 2; },
                                  std::chrono::seconds(300)));
        ::kill(child_.pid, signal);
        EXPECT_EQ(ds::waitForExit(child_, std::chrono::seconds(60)), 128 + signal);
        EXPECT_TRUE(temporaries(folders).empty());
        EXPECT_EQ(wholeFile(sample), "an earlier sample file\n");
        EXPECT_EQ(wholeFile(work() / "report.txt"), "an earlier report\n");
    }
}

using testing_support::holdLock;

// A kill that nothing can catch leaves the temporaries; the next fit that
// writes into their folders removes them, as their process has ended and no
// run holds them any more. One a live run holds stays though its name carries
// the ended process (a run of another PID namespace), as does one of a live
// process that nobody holds (a run of an older build, which takes no lock),
// and those of another host or of another name; on a file system that refuses
// locks, the fit still ends well and every temporary stays.
TEST_F(BatchRun, ATemporaryLeftByAKillGoesWithTheNextFit) {
    fs::copy_file(NIVRA_SOURCE_DIR "/data/Examples/backcreek.nvd", work() / "bayes.nvd");
    const std::vector<fs::path> folders = {work(), root_ / "bin" / "Tools"};
    child_ =
        startWithShim(program(), work(),
                      {"NIVRA_SHIM_NO_O_TMPFILE=1", "NIVRA_SHIM_PAUSE_AT_FSYNC=1"}, "bayes.nvd");
    const std::string pid = std::to_string(child_.pid);
    ASSERT_TRUE(
        ds::waitUntil([&] { return temporaries(folders).size() == 2; }, std::chrono::seconds(300)));
    ::kill(child_.pid, SIGKILL);
    EXPECT_EQ(ds::waitForExit(child_, std::chrono::seconds(60)), 128 + SIGKILL);
    std::vector<std::string> left = temporaries(folders);
    ASSERT_EQ(left.size(), 2u);
    // ".nivra-PID-HOST-XXXXXXXX"
    const std::string prefix = ".nivra-" + pid + "-";
    ASSERT_TRUE(left[0].starts_with(prefix)) << left[0];
    const std::string host = left[0].substr(prefix.size(), left[0].size() - prefix.size() - 9);
    const std::string unheld =
        ".nivra-" + std::to_string(::getpid()) + "-" + host + "-abcdefgh";  // alive: this test
    const std::string held = prefix + host + "-heldhere";
    const std::vector<std::string> others = {
        held,                                     // held by a live run
        unheld,                                   // written by a live run without a lock
        ".nivra-" + pid + "-elsewhere-abcdefgh",  // another host
        ".nivra.abcdefgh"};                       // another name
    for (const std::string& name : others) std::ofstream(work() / name) << "kept\n";
    const int lock = holdLock(work() / held);
    ASSERT_GE(lock, 0);
    std::vector<std::string> all = others;
    all.insert(all.end(), left.begin(), left.end());
    std::sort(all.begin(), all.end());

    // The LH-moments fit writes into the same two folders.
    auto r = ds::run({"sh", "-c",
                      "cd \"$1\" && env -u DISPLAY LD_PRELOAD=\"$2\" NIVRA_SHIM_NO_O_TMPFILE=1 "
                      "NIVRA_SHIM_NO_LOCKS=1 \"$0\" data.nvd report.txt",
                      program().string(), work().string(), NIVRA_FILE_SYSTEM_SHIM},
                     "", std::chrono::seconds(300));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(temporaries(folders), all) << "without locks";

    r = ds::run({"sh", "-c", "cd \"$1\" && env -u DISPLAY \"$0\" bayes.nvd report.txt",
                 program().string(), work().string()},
                "", std::chrono::seconds(300));
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> kept = others;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(temporaries(folders), kept);
    ::close(lock);
}

// Two fits at once in two PID namespaces of this host, writing into one
// folder on a file system without unnamed files: the second leaves the named
// temporaries of the first, whose process number is unknown in its own
// namespace, and the first ends well. (Before, the second removed them, as
// of an ended run, and the first failed on its report.) Each wait ends well
// within the test's time limit, so that a failure says where it stood.
TEST_F(BatchRun, AFitInAnotherPidNamespaceLeavesALiveFitsTemporaries) {
    const std::vector<std::string> inNamespace = {"unshare", "--pid", "--kill-child",
                                                  "--mount-proc"};
    std::vector<std::string> probe = inNamespace;
    probe.push_back("true");
    const auto tried = ds::run(probe);
    if (tried.status != 0)
        GTEST_SKIP() << "no PID namespace can be made here (unshare --pid: " << tried.output << ")";
    fs::copy_file(NIVRA_SOURCE_DIR "/data/Examples/backcreek.nvd", work() / "bayes.nvd");
    const std::vector<fs::path> folders = {work(), root_ / "bin" / "Tools"};
    const fs::path go = root_ / "go";
    const std::string preload = "LD_PRELOAD=" NIVRA_FILE_SYSTEM_SHIM;
    // The first fit runs as process 42 of its namespace (after the shell and
    // 40 programs run before it), a number that none of the second's threads
    // takes, and waits as its results are written out until the second has
    // ended; the second runs as process 2 of its own. What each says goes to
    // its log.
    const auto fit = [&](const char* before, const char* name, const std::string& setting) {
        std::vector<std::string> arguments = inNamespace;
        const std::string script = std::string(before) +
                                   "env -u DISPLAY \"$1\" \"$2\" NIVRA_SHIM_NO_O_TMPFILE=1 "
                                   "\"$0\" bayes.nvd " +
                                   name + ".txt > " + name + ".log 2>&1; exit $?";
        arguments.insert(arguments.end(),
                         {"sh", "-c", script, program().string(), preload, setting});
        return arguments;
    };
    const auto said = [&](const char* name) {
        return std::string(name) + " fit said:\n" +
               wholeFile(work() / (std::string(name) + ".log"));
    };
    const auto listed = [](const std::vector<std::string>& names) {
        std::string text = "temporaries:";
        for (const std::string& name : names) text += " " + name;
        return text;
    };
    child_ = ds::start(fit("i=0; while [ $i -lt 40 ]; do /bin/true; i=$((i + 1)); done; ", "first",
                           "NIVRA_SHIM_PAUSE_AT_FSYNC_UNTIL=" + go.string()),
                       work().string(), true);
    int firstEnded = -1;
    const bool paused = ds::waitUntil(
        [&] {
            if (temporaries(folders).size() == 2) return true;
            firstEnded = ds::waitForExit(child_, std::chrono::seconds(0));
            return firstEnded >= 0;
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(paused && firstEnded < 0)
        << "the first fit "
        << (firstEnded >= 0 ? "ended with " + std::to_string(firstEnded) : std::string("runs on"))
        << " before its results were written out; " << listed(temporaries(folders)) << "\n"
        << said("first") << whereTheyStand(child_.pid);
    const std::vector<std::string> held = temporaries(folders);
    ASSERT_TRUE(held[0].starts_with(".nivra-42-")) << held[0];

    std::vector<std::string> inWork = {"sh", "-c", "cd \"$0\" && exec \"$@\"", work().string()};
    for (const std::string& argument : fit("", "second", "NIVRA_SHIM_NO_O_TMPFILE=1"))
        inWork.push_back(argument);
    const auto r = ds::run(inWork, "", std::chrono::seconds(90));
    EXPECT_EQ(r.status, 0) << said("second") << "the first:\n" << whereTheyStand(child_.pid);
    EXPECT_EQ(temporaries(folders), held);

    std::ofstream(go) << "go\n";
    EXPECT_EQ(ds::waitForExit(child_, std::chrono::seconds(90)), 0)
        << listed(temporaries(folders)) << "\n"
        << said("first") << whereTheyStand(child_.pid);
    EXPECT_NE(wholeFile(work() / "first.txt").find("Flood        Expected"), std::string::npos);
    EXPECT_TRUE(temporaries(folders).empty());
}

}  // namespace
