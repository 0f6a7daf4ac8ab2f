// The report viewers on the headless twin: the editor started from an
// argument vector, and a copy of a viewed file saved under a ".txt" name.
#include "app/report_viewers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/application_setup.h"
#include "app/support/front_end.h"
#include "common/golden.h"
#include "platform/headless.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;
using namespace front_end_testing;
using testing_support::readWholeFile;

class ReportViewers : public testing_support::HeadlessScreen {
  protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        NIVRAGUIMOD::GETOSINFO();
        fs::create_directories("Tools");
        std::ofstream("Tools/report.txt") << "Title   \n\n" << std::string(600, 'q') << "  \nend\n";
    }
    std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

    toolkit_testing::TemporaryCurrentFolder folder_;
};

TEST_F(ReportViewers, TheEditorGetsTheFileAsOneArgumentInTheCurrentFolder) {
    NIVRAGUIMOD::DISPLAYINNOTEPADWINDOW("Tools\\report.txt", "Report");
    const auto& starts = headless::programStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments,
              (std::vector<std::string>{"/usr/bin/xdg-open", "Tools/report.txt"}));
    EXPECT_EQ(starts[0].folder, fs::current_path().string());
    EXPECT_FALSE(starts[0].waited);
    EXPECT_TRUE(dialogMessages().empty());
}

TEST_F(ReportViewers, AnEditorThatCannotStartIsReported) {
    std::ofstream("winSetup") << "START NIVRA_INFO\n/no/such/editor\nbrowser\n";
    NIVRAGUIMOD::GETOSINFO();
    headless::setRunPrograms(true);
    answerDialog();
    NIVRAGUIMOD::DISPLAYINNOTEPADWINDOW("Tools\\report.txt", "Report");
    EXPECT_EQ(dialogMessages(),
              std::vector<std::string>{"f-executeProg/Could not execute /no/such/editor"});
}

TEST_F(ReportViewers, SaveFileCopiesUnderATxtName) {
    struct Case {
        const char* typed;
        const char* written;
    };
    for (const Case& c : {Case{"copy", "copy.txt"}, Case{"copy.TXT", "copy.TXT.txt"},
                          Case{"copy2.txt", "copy2.txt"}}) {
        SCOPED_TRACE(c.typed);
        headless::answerNextFileDialog(path(c.typed));
        NIVRAGUIMOD::SAVEFILE("Tools\\report.txt");
        // Every record without its trailing blanks, however long.
        EXPECT_EQ(readWholeFile(c.written), "Title\n\n" + std::string(600, 'q') + "\nend\n");
    }
    ASSERT_EQ(headless::fileDialogCalls().size(), 3u);
    const auto& call = headless::fileDialogCalls()[0];
    EXPECT_EQ(call.kind, platform::FileDialogKind::OpenNew);
    EXPECT_EQ(call.filters[0].name, "Text files (*.txt)");
    EXPECT_EQ(call.filters[0].patterns, std::vector<std::string>{"*.txt"});
    EXPECT_TRUE(dialogMessages().empty());
}

TEST_F(ReportViewers, SaveFileNeverReplacesAFileAndACancelWritesNothing) {
    std::ofstream("kept.txt") << "mine\n";
    headless::answerNextFileDialog(path("kept"));
    answerDialog();
    headless::answerNextFileDialog(std::nullopt);
    NIVRAGUIMOD::SAVEFILE("Tools\\report.txt");
    EXPECT_EQ(dialogMessages(), std::vector<std::string>{"File already exists"});
    EXPECT_EQ(headless::fileDialogCalls().size(), 2u) << "asked again";
    EXPECT_EQ(readWholeFile("kept.txt"), "mine\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2)
        << "Tools and kept.txt only";
}

}  // namespace
