// The application entry with one argument, in process on the headless twin:
// the data file named is read and the main window opens on it; one that
// cannot be read is reported and the start page follows. Either ends the
// program once nobody can answer.
#include "app/my_application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_file.h"
#include "app/main_window.h"
#include "app/support/front_end.h"
#include "common/scoped_value.h"
#include "forms/form_events.h"
#include "platform/headless.h"
#include "toolkit/alerts.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"

namespace {

using NIVRAGUIMOD::floodDataSet;

class OneArgument : public front_end_testing::FrontEndScreen {
  protected:
    void SetUp() override {
        front_end_testing::FrontEndScreen::SetUp();
        floodDataSet = NIVRAGUIMOD::FloodDataSet{};
        front_end_testing::copyShippedFormFile();
    }
    void TearDown() override {
        setCommandLine(0, nullptr);
        floodDataSet = NIVRAGUIMOD::FloodDataSet{};
    }
    // The exit status the program ended with.
    static int start(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        setCommandLine(static_cast<int>(argv.size()), argv.data());
        return front_end_testing::statusOf(MYAPPLICATION);
    }

    toolkit_testing::TemporaryCurrentFolder folder_;
    testing_support::ScopedValue<bool> firstDrawing_{NIVRAGUIMOD::detail::firstDrawing, true};
};

TEST_F(OneArgument, ReadsTheDataFileAndOpensTheMainWindowOnIt) {
    const std::string example = NIVRA_SOURCE_DIR "/data/Examples/backcreek.nvd";
    EXPECT_EQ(start({"VombraNivra", example}), 0);
    // The data editor opened by itself, with nobody to answer it.
    EXPECT_EQ(platform::headless::modalTexts(),
              std::vector<std::string>{"Form page 1: NIVRA Editor"});
    EXPECT_EQ(floodDataSet.nGauged, 56);
    EXPECT_EQ(floodDataSet.nCensored, 4);
    EXPECT_EQ(floodDataSet.currentFileName, example);
    EXPECT_EQ(IOTOOLSLIB::menuBar.menuCount, 3);
}

TEST_F(OneArgument, AFileThatCannotBeReadIsReportedAndTheStartPageFollows) {
    floodDataSet.title1 = "kept";
    EXPECT_EQ(start({"VombraNivra", "no_such_site.nvd"}), 0);
    ASSERT_EQ(platform::headless::modalTexts().size(), 1u);
    EXPECT_EQ(platform::headless::modalTexts()[0],
              "Unable to open NIVRA data file: \"no_such_site.nvd\"");
    EXPECT_EQ(floodDataSet.title1, "kept");
    EXPECT_EQ(floodDataSet.currentFileName, "") << "nothing can be saved over it";
    EXPECT_EQ(IOTOOLSLIB::menuBar.menuCount, 2) << "the start page's menus";
}

// Started from another folder, the program finds none of its files: before
// any window it says so, naming the folder it looked in and the one that
// holds the program, and ends with a failure, whether a data file was named
// or not.
class StartedElsewhere : public front_end_testing::FrontEndScreen {
  protected:
    void TearDown() override {
        setCommandLine(0, nullptr);
        floodDataSet = NIVRAGUIMOD::FloodDataSet{};
    }
};

TEST_F(StartedElsewhere, SaysWhereItLookedAndWhereTheProgramIsAndFails) {
    toolkit_testing::TemporaryCurrentFolder folder;
    const std::string programFolder =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    const std::string said = toolkit::detail::formatAlertText(
        "VOMBRA Nivra cannot start here: its form file Tools/nivraForms.frm is not in the "
        "current folder:&" +
        std::filesystem::current_path().string() + "&The program is in the folder:&" +
        programFolder + "&Start it from there.");
    const std::string example = NIVRA_SOURCE_DIR "/data/Examples/backcreek.nvd";
    for (std::vector<std::string> arguments : {std::vector<std::string>{"VombraNivra"},
                                               std::vector<std::string>{"VombraNivra", example}}) {
        SCOPED_TRACE(arguments.size());
        startScreen();
        IOTOOLSLIB::menuBar = {};
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        setCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(front_end_testing::statusOf(MYAPPLICATION), 1);
        EXPECT_EQ(platform::headless::modalTexts(), std::vector<std::string>{said});
        EXPECT_EQ(IOTOOLSLIB::menuBar.menuCount, 0) << "no window was shown";
        EXPECT_EQ(floodDataSet.nGauged, 0) << "no data file was read";
    }
}

}  // namespace
