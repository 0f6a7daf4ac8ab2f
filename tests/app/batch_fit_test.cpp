// The batch fit of the application entry, in process on the headless twin.
#include "app/batch_fit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/nivra_file_names.h"
#include "engine/ui_seam.h"
#include "platform/headless.h"
#include "platform/session.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/status_line.h"
#include "toolkit/test_interface.h"
#include "toolkit/window_start.h"

namespace {

namespace fs = std::filesystem;

class BatchFitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::startHeadless(1920, 1080);
        platform::headless::reset();
        platform::headless::setStopHandler(
            [](int status) { throw platform::headless::ProgramStop{status}; });
        MYGRAPHDATA::graphicsState = {};
        MYSAVESCREEN::savedScreenStack = {};
        IOTOOLSINC::screenStartPending = true;
        int status = -1;
        MYWINSTART(status);
        INITSCREEN();
        engine_seam::setMessageHandler(&MESSAGE);
        saved_ = NIVRAFILENAMES::EngineOutputFiles;

        std::random_device random;
        folder_ = fs::temp_directory_path() / ("batch_fit_" + std::to_string(random()));
        fs::create_directories(folder_ / "bin" / "Tools");
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        engine_seam::setMessageHandler(nullptr);
        NIVRAFILENAMES::EngineOutputFiles = saved_;
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string program() const { return (folder_ / "bin" / "VombraNivra").string(); }

    NIVRAFILENAMES::EngineOutputFileNames saved_;
    fs::path folder_, previous_;
};

TEST_F(BatchFitTest, FitsWritesTheReportAndTheSampleFileBesideTheProgram) {
    fs::copy_file(NIVRA_TEST_SOURCE_DIR "/engine/data/lh_fixture.nvd", "data.nvd");
    const int status = NIVRAGUIMOD::BATCHFIT(program(), "data.nvd", "report.txt");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(platform::headless::modalTexts().empty());
    EXPECT_TRUE(fs::exists("report.txt"));
    EXPECT_TRUE(fs::exists(folder_ / "bin" / "Tools" / "nivra_LHMoments_Pars.txt"));
    EXPECT_FALSE(fs::exists(folder_ / "bin" / "Tools" / "nivra_LHMoments_Out.txt"));
    // The status line showed the bootstrap's progress.
    const auto& line = toolkit::test_interface::statusLineState();
    EXPECT_GT(line.filledEdge, line.barOrigin + 1);
}

TEST_F(BatchFitTest, FailedFitReportsTheEngineMessageAndFails) {
    const int status = NIVRAGUIMOD::BATCHFIT(program(), "no_such_file.nvd", "report.txt");
    EXPECT_EQ(status, 1);
    ASSERT_EQ(platform::headless::modalTexts().size(), 1u);
    EXPECT_EQ(platform::headless::modalTexts()[0], "Failed to open NIVRA file: no_such_file.nvd");
    EXPECT_FALSE(fs::exists("report.txt"));
}

std::string lastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

// A fit whose values do not fit the report's columns (an LH Gumbel fit of
// flows of a few 1E+08: moments, parameters and quantiles in 10 columns)
// says so at the end of the report and on standard error, and the batch fit
// does not end as a success.
TEST_F(BatchFitTest, AsterisksInTheReportFailTheBatchFit) {
    fs::copy_file(NIVRA_TEST_SOURCE_DIR "/app/data/lh_gumbel_wide_flows.nvd", "data.nvd");
    ::testing::internal::CaptureStderr();
    const int status = NIVRAGUIMOD::BATCHFIT(program(), "data.nvd", "report.txt");
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string note =
        "Values too wide for their columns were printed as asterisks in: "
        "L moments; parameters; quantiles";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(lastLine("report.txt"), " " + note);
    EXPECT_NE(said.find(note + "\n"), std::string::npos) << said;
}

// A file no editor has seen meets the editor's range checks, with its texts,
// before the fit: a zero threshold of 1000 would reach the fit's binomial
// transformation and stop it there; nothing is written.
TEST_F(BatchFitTest, TheEditorsRangeChecksRefuseTheFile) {
    struct Case {
        int record;
        const char* text;
        const char* alert;
    };
    const Case cases[] = {
        {4, "    1    2  0.1000000E+04    1    0    0  0.1000000E+03",
         "The value \"Zero threshold\" > upper limit of 10"},
        {4, "    1    2 -0.1000000E+01    1    0    0  0.1000000E+03",
         "The value \"Zero threshold\" < lower limit of 0"},
        {9, " 0.1320000E+04    0 -1", "The value \"Year\" < lower limit of 0"},
        {9, " 0.1320000E+04    0 9999", ""},  // the largest year the editor takes
    };
    std::ifstream fixture(NIVRA_TEST_SOURCE_DIR "/engine/data/lh_fixture.nvd");
    std::vector<std::string> lines;
    for (std::string line; std::getline(fixture, line);) lines.push_back(line);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        platform::headless::reset();
        NIVRAFILENAMES::EngineOutputFiles = saved_;  // each run adds the program's folder
        std::vector<std::string> edited = lines;
        edited[c.record - 1] = c.text;
        std::ofstream data("data.nvd", std::ios::trunc);
        for (const std::string& line : edited) data << line << '\n';
        data.close();
        fs::remove("report.txt");
        const int status = NIVRAGUIMOD::BATCHFIT(program(), "data.nvd", "report.txt");
        if (*c.alert == '\0') {
            EXPECT_EQ(status, 0) << (platform::headless::modalTexts().empty()
                                         ? std::string()
                                         : platform::headless::modalTexts()[0]);
            EXPECT_TRUE(fs::exists("report.txt"));
            continue;
        }
        EXPECT_EQ(status, 1);
        ASSERT_EQ(platform::headless::modalTexts().size(), 1u);
        EXPECT_EQ(platform::headless::modalTexts()[0], c.alert);
        EXPECT_FALSE(fs::exists("report.txt"));
    }
}

TEST_F(BatchFitTest, OutputFilesAreAnchoredToTheProgramFolder) {
    NIVRAGUIMOD::BATCHFIT("/opt/nivra/VombraNivra", "no_such_file.nvd", "report.txt");
    EXPECT_EQ(NIVRAFILENAMES::EngineOutputFiles.bayesSampleFile,
              "/opt/nivra/Tools\\nivra_Bayes_Pars.txt");
    EXPECT_EQ(NIVRAFILENAMES::EngineOutputFiles.lhReportFile,
              "/opt/nivra/Tools\\nivra_LHMoments_Out.txt");
}

TEST_F(BatchFitTest, TheAlertWaitsForOkWhenSomeoneCanAnswer) {
    platform::RawEvent enter;
    enter.kind = platform::EventKind::Key;
    enter.key = 150;
    platform::headless::pushEvent(enter);
    const int status = NIVRAGUIMOD::BATCHFIT(
        program(), NIVRA_TEST_SOURCE_DIR "/engine/data/version309.nvd", "report.txt");
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(platform::headless::modalTexts().empty());  // answered, not reported
    EXPECT_EQ(platform::headless::pendingEvents(), 0u);
}

TEST(ProgramPath, IsTheRunningProgram) {
    EXPECT_EQ(fs::path(NIVRAGUIMOD::programPath("x")).filename(), "app_tests");
}

}  // namespace
