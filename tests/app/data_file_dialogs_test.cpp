// The File menu's New, Open and Save as on the headless twin: the dialogs
// answered by script, the alerts read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/data_file.h"
#include "app/support/front_end.h"
#include "platform/headless.h"
#include "toolkit/alerts.h"
#include "toolkit/support/headless_screen.h"

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;
using NIVRAGUIMOD::FloodDataSet;
using NIVRAGUIMOD::floodDataSet;
using NIVRAGUIMOD::GETNIVRAFILE;

// Binary mode keeps every byte as written, so written files can be compared exactly against
// kNewDataFile and against earlier copies.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A new data file: every value at its start, the prior block of 18 records.
const char* const kNewDataFile =
    "NIVRA data file  310\n"
    "                                                                      \n"
    "                                                                      \n"
    "    2    2  0.0000000E+00    1    0    0  0.1000000E+03\n"
    "Peak flow           \n"
    "m^3/s     \n"
    "    0\n"
    "    0\n"
    "    0  10.00   0.50  50.00    0 -0.100000E+01\n"
    "    0\n"
    "  0.1000000E+01  0.1000000E+01\n"
    "  0.1000000E+09\n"
    "  0.0000000E+00  0.1000000E+09\n"
    "  0.1000000E+01  0.1000000E+01  0.1000000E+01\n"
    "  0.1000000E+09\n"
    "  0.0000000E+00  0.1000000E+09\n"
    "  0.0000000E+00  0.0000000E+00  0.1000000E+09\n"
    "  0.1000000E+01  0.1000000E+01\n"
    "  0.1000000E+09\n"
    "  0.0000000E+00  0.1000000E+09\n"
    "  0.1000000E+01  0.1000000E+01  0.1000000E+01\n"
    "  0.1000000E+09\n"
    "  0.0000000E+00  0.1000000E+09\n"
    "  0.0000000E+00  0.0000000E+00  0.1000000E+09\n"
    "  0.1000000E+01  0.1000000E+01  0.1000000E+01\n"
    "  0.1000000E+09\n"
    "  0.0000000E+00  0.1000000E+09\n"
    "  0.0000000E+00  0.0000000E+00  0.1000000E+09\n";

// Each test gets a fresh folder under the gtest temporary directory, named after the test, holding
// a copy of version305.nvd as site.nvd. The global floodDataSet is reset both before and after,
// because GETNIVRAFILE reads and replaces that shared global, and a data set left over from one
// test would otherwise show up in the next.
class DataFileDialogs : public front_end_testing::FrontEndScreen {
  protected:
    void SetUp() override {
        front_end_testing::FrontEndScreen::SetUp();
        // Reset after the base SetUp, so each test starts from an empty data set whatever the
        // previous test left.
        floodDataSet = FloodDataSet{};
        folder_ = fs::path(::testing::TempDir()) /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears anything left by an earlier run that stopped before TearDown.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::copy_file(NIVRA_TEST_SOURCE_DIR "/app/data/version305.nvd", path("site.nvd"));
    }
    void TearDown() override {
        floodDataSet = FloodDataSet{};
        // The non-throwing overload lets TearDown finish even when the folder cannot be removed.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Full path of a name inside the test's folder; the dialog answers and the expected names are
    // all built this way.
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    // The data set of site.nvd, as the main menu loop would hold it.
    void openSite() {
        // Starts at -1 so that a read which never sets the status still fails the assertion below.
        int status = -1;
        std::string message;
        NIVRAGUIMOD::READNIVRAFILE(path("site.nvd"), status, message);
        ASSERT_EQ(status, 0) << message;
        // Recorded here so that New and Save as have a current file to compare against and keep.
        floodDataSet.currentFileName = path("site.nvd");
    }

    fs::path folder_;
};

// Option 1 is New. The answer "river" has no extension, so ".nvd" is added before the file is
// written and then read back as the new data set.
TEST_F(DataFileDialogs, NewWritesAndReadsBackAFileOfStartingValues) {
    openSite();
    // Set to 1 so that the expected 0 below shows that New resets it.
    floodDataSet.fitted = 1;
    // Answers are queued before the call and handed out in order, one per dialog shown.
    headless::answerNextFileDialog(path("river"));
    std::string name = "old name";
    GETNIVRAFILE(1, name);
    EXPECT_EQ(name, path("river.nvd")) << "the extension is added";
    EXPECT_EQ(slurp(path("river.nvd")), kNewDataFile);
    const FloodDataSet& d = floodDataSet;
    EXPECT_EQ(d.currentFileName, path("river.nvd"));
    EXPECT_EQ(d.fileVersion, 310);
    EXPECT_EQ(d.nGroups, 1);
    EXPECT_EQ(d.nGauged, 0);
    EXPECT_EQ(d.nCensored, 0);
    EXPECT_EQ(d.parameterSamples, 20000);
    EXPECT_EQ(d.fitted, 0);
    // The whole square of each prior is cleared, not only its lower triangle.
    EXPECT_EQ(d.priorMatrix[1][0][2], 0.0);
    EXPECT_TRUE(headless::modalTexts().empty());

    // The headless twin records every file dialog with its kind and filters.
    const auto& calls = headless::fileDialogCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, platform::FileDialogKind::OpenNew);
    EXPECT_EQ(calls[0].filters[0].name, "NIVRA files (*.nvd)");
    EXPECT_EQ(calls[0].filters[0].patterns, std::vector<std::string>{"*.nvd"});
}

// The first answer names site.nvd, which exists, so "File already exists" is shown and the dialog
// comes back; the second answer cancels.
TEST_F(DataFileDialogs, NewOntoAnExistingFileAsksAgain) {
    openSite();
    headless::answerNextFileDialog(path("site.nvd"));
    // std::nullopt stands for a cancelled dialog.
    headless::answerNextFileDialog(std::nullopt);
    std::string name = path("site.nvd");
    GETNIVRAFILE(1, name);
    // The name may come back padded with blanks, so emptiness is checked after trimming.
    EXPECT_TRUE(textio::trimRight(name).empty()) << "cancelled the second time";
    EXPECT_EQ(headless::fileDialogCalls().size(), 2u);
    ASSERT_EQ(headless::modalTexts().size(), 1u);
    EXPECT_EQ(headless::modalTexts()[0], "File already exists");
    EXPECT_EQ(floodDataSet.fileVersion, 305) << "the data set is kept";
}

// The chosen folder does not exist, so the write fails; the system's message is appended to the
// alert and the old data set and current name stay.
TEST_F(DataFileDialogs, ANewFileThatCannotBeWrittenKeepsTheDataSet) {
    openSite();
    headless::answerNextFileDialog(path("no_folder/river.nvd"));
    std::string name = path("site.nvd");
    GETNIVRAFILE(1, name);
    EXPECT_TRUE(textio::trimRight(name).empty());
    ASSERT_EQ(headless::modalTexts().size(), 1u);
    // The expected text goes through the same alert formatting, so the comparison holds however
    // long lines are wrapped.
    EXPECT_EQ(headless::modalTexts()[0],
              toolkit::detail::formatAlertText("Unable to save NIVRA data file: \"" +
                                               path("no_folder/river.nvd") +
                                               "\": No such file or directory"));
    EXPECT_EQ(floodDataSet.fileVersion, 305);
    EXPECT_EQ(floodDataSet.currentFileName, path("site.nvd"));
}

// Option 2 is Open. A cancelled Open blanks the name and shows no alert.
TEST_F(DataFileDialogs, OpenReadsTheChosenFile) {
    headless::answerNextFileDialog(path("site.nvd"));
    std::string name;
    GETNIVRAFILE(2, name);
    EXPECT_EQ(name, path("site.nvd"));
    EXPECT_EQ(floodDataSet.fileVersion, 305);
    EXPECT_EQ(headless::fileDialogCalls()[0].kind, platform::FileDialogKind::Open);

    headless::answerNextFileDialog(std::nullopt);
    GETNIVRAFILE(2, name);
    EXPECT_TRUE(textio::trimRight(name).empty()) << "cancelled";
    EXPECT_TRUE(headless::modalTexts().empty());
}

TEST_F(DataFileDialogs, AFailedOpenHandsBackNoPath) {
    // The name ends in upper-case ".NVD": ".nvd" is added, and no such file
    // exists. The previous file stays the current one.
    openSite();
    // A real file sits under the typed name, so the failure can only come from the added
    // extension.
    fs::copy_file(path("site.nvd"), path("OTHER.NVD"));
    headless::answerNextFileDialog(path("OTHER.NVD"));
    std::string name = "unchanged";
    GETNIVRAFILE(2, name);
    EXPECT_TRUE(textio::trimRight(name).empty());
    ASSERT_EQ(headless::modalTexts().size(), 1u);
    EXPECT_EQ(headless::modalTexts()[0],
              toolkit::detail::formatAlertText("Unable to open NIVRA data file: \"" +
                                               path("OTHER.NVD.nvd") + "\""));
    EXPECT_EQ(floodDataSet.currentFileName, path("site.nvd"));
    EXPECT_EQ(floodDataSet.fileVersion, 305);
}

// Option 4 is Save as. It writes the data in memory, not the file on disk; the first answer is the
// current file and is refused, the second is accepted as copy.nvd.
TEST_F(DataFileDialogs, SaveAsWritesTheDataInMemory) {
    openSite();
    // Padded to 70 characters, the width of the title lines in the data file.
    floodDataSet.title1 = textio::padTo("Edited, not yet saved", 70);
    const std::string before = slurp(path("site.nvd"));
    headless::answerNextFileDialog(path("site.nvd"));  // the current file: refused
    headless::answerNextFileDialog(path("copy"));
    std::string name = path("site.nvd");
    GETNIVRAFILE(4, name);
    EXPECT_EQ(name, path("copy.nvd"));
    ASSERT_EQ(headless::modalTexts().size(), 1u);
    EXPECT_EQ(headless::modalTexts()[0], "Cannot save onto current file");
    // The dialog asks nothing of an existing name: Save as checks the name it writes.
    EXPECT_EQ(headless::fileDialogCalls()[1].kind, platform::FileDialogKind::SaveNew);
    // The refused answer left the current file untouched.
    EXPECT_EQ(slurp(path("site.nvd")), before);
    const std::string copy = slurp(path("copy.nvd"));
    // 21 + 21 is the header line "NIVRA data file  310" with its newline, followed by the 21
    // characters of the edited title.
    EXPECT_EQ(copy.substr(0, 21 + 21), "NIVRA data file  310\nEdited, not yet saved");
}

// The name checked is the name written, ".nvd" added: an existing file of
// that name is refused as New refuses it, and stays as it was; so does the
// current file under another spelling (without its extension, relative to
// the current folder, through a link or a hard link, with "./" and ".."),
// where the names were compared as typed. Each refusal shows the dialog again;
// then a new name is written.
TEST_F(DataFileDialogs, SaveAsRefusesEveryExistingFileAndTheCurrentOneUnderAnyName) {
    openSite();
    floodDataSet.title1 = textio::padTo("Edited, not yet saved", 70);
    fs::copy_file(NIVRA_SOURCE_DIR "/data/Examples/backcreek.nvd", path("backcreek.nvd"));
    // A symbolic link and a hard link give site.nvd two further names that differ from it as
    // typed.
    fs::create_symlink(path("site.nvd"), path("link.nvd"));
    fs::create_hard_link(path("site.nvd"), path("hard.nvd"));
    // The folder must exist for "./sub/../site" to lead back to site.nvd.
    fs::create_directory(path("sub"));
    const std::string site = slurp(path("site.nvd"));
    const std::string backcreek = slurp(path("backcreek.nvd"));
    // The working folder is moved into the test folder so that the relative answers "site.nvd" and
    // "./sub/../site" name files there; it is put back once the call returns.
    const fs::path here = fs::current_path();
    fs::current_path(folder_);
    struct Case {
        std::string typed;  // as the dialog hands it back
        const char* alert;
    };
    const Case cases[] = {
        {path("backcreek"), "File already exists"},
        {path("backcreek.nvd"), "File already exists"},
        {path("site"), "Cannot save onto current file"},
        {"site.nvd", "Cannot save onto current file"},
        {"./sub/../site", "Cannot save onto current file"},
        {path("link.nvd"), "Cannot save onto current file"},
        {path("hard"), "Cannot save onto current file"},
    };
    // One answer per refused case, then "copy", which is accepted.
    for (const Case& c : cases) headless::answerNextFileDialog(c.typed);
    headless::answerNextFileDialog(path("copy"));
    // One queued answer for each alert, so every refusal is answered before its dialog comes back;
    // the alerts are then read back from dialogMessages rather than modalTexts.
    for (std::size_t i = 0; i < std::size(cases); ++i) answerDialog();
    std::string name = path("site.nvd");
    GETNIVRAFILE(4, name);
    fs::current_path(here);
    std::vector<std::string> alerts;
    for (const Case& c : cases) alerts.emplace_back(c.alert);
    EXPECT_EQ(front_end_testing::dialogMessages(), alerts);
    EXPECT_TRUE(headless::modalTexts().empty());
    // One dialog for each refused case plus the accepted one.
    EXPECT_EQ(headless::fileDialogCalls().size(), std::size(cases) + 1);
    EXPECT_EQ(name, path("copy.nvd"));
    EXPECT_EQ(slurp(path("site.nvd")), site);
    EXPECT_EQ(slurp(path("backcreek.nvd")), backcreek);
    // A typed name already ending in lower-case ".nvd" gets no second extension, so no file of
    // this name is made.
    EXPECT_FALSE(fs::exists(path("backcreek.nvd.nvd")));
    EXPECT_EQ(slurp(path("copy.nvd")).substr(0, 21 + 21),
              "NIVRA data file  310\nEdited, not yet saved");
}

// Unlike New and Open, a cancelled or failed Save as hands back the name it was given.
TEST_F(DataFileDialogs, SaveAsCancelledOrFailedKeepsTheName) {
    openSite();
    std::string name = path("site.nvd");
    headless::answerNextFileDialog(std::nullopt);
    GETNIVRAFILE(4, name);
    EXPECT_EQ(name, path("site.nvd"));
    EXPECT_TRUE(headless::modalTexts().empty());

    headless::answerNextFileDialog(path("no_folder/copy.nvd"));
    GETNIVRAFILE(4, name);
    EXPECT_EQ(name, path("site.nvd"));
    ASSERT_EQ(headless::modalTexts().size(), 1u);
    // Only the system's part of the message is checked here.
    EXPECT_NE(headless::modalTexts()[0].find("No such file"), std::string::npos);
}

// Option 3 is not handled; the call stops with this fault message, which EXPECT_STOPS_WITH checks.
TEST_F(DataFileDialogs, AnyOtherOptionIsAFault) {
    std::string name;
    EXPECT_STOPS_WITH(GETNIVRAFILE(3, name), "f-getNivraFile/Unexpected option");
}

}  // namespace
