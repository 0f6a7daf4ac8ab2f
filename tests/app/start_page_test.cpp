// The start page and the Help menu on the headless twin, in a temporary
// current folder holding the program's run-time files as a test needs them.
// The start page never returns: it ends the program when the script is used up.
#include "app/start_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/application_setup.h"
#include "app/data_file.h"
#include "app/help_menu.h"
#include "app/start_up.h"
#include "app/support/front_end.h"
#include "common/scoped_value.h"
#include "forms/form_events.h"
#include "platform/headless.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/vocabulary.h"

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;
using namespace front_end_testing;
using NIVRAGUIMOD::floodDataSet;
using testing_support::Stopped;
namespace KeyCode = toolkit::KeyCode;

void writeSetUp(const std::string& editor, const std::string& browser) {
    std::ofstream("winSetup") << "START NIVRA_INFO\n" << editor << "\n" << browser << "\n";
}

class StartPage : public front_end_testing::FrontEndScreen {
  protected:
    void SetUp() override {
        front_end_testing::FrontEndScreen::SetUp();
        floodDataSet = NIVRAGUIMOD::FloodDataSet{};
        fs::create_directories("Tools");
        fs::copy_file(NIVRA_SOURCE_DIR "/data/Tools/VombraNivraIcon.bmp",
                      "Tools/VombraNivraIcon.bmp");
        // The form file: the main window's first drawing opens the data
        // editor on it, the viewer shows text on it.
        front_end_testing::copyShippedFormFile();
        NIVRAGUIMOD::GETOSINFO();
    }
    void TearDown() override { floodDataSet = NIVRAGUIMOD::FloodDataSet{}; }

    toolkit_testing::TemporaryCurrentFolder folder_;
};

TEST_F(StartPage, ShowsTheLogoAndItsMenusWithoutACaption) {
    EXPECT_EQ(statusOf(NIVRAGUIMOD::STARTNIVRA), 0);
    const auto& bar = IOTOOLSLIB::menuBar;
    ASSERT_EQ(bar.menuCount, 2);
    EXPECT_EQ(textio::trimRight(bar.titles[0]), "File");
    EXPECT_EQ(textio::trimRight(bar.drops[0]), "New;Open$O;Exit$x");
    EXPECT_EQ(textio::trimRight(bar.titles[1]), "Help");
    EXPECT_EQ(textio::trimRight(bar.drops[1]), "Help;About;License Agreement");
    EXPECT_EQ(textio::trimRight(bar.titleBuffer), "");
    const Font f = font();
    EXPECT_GT(inkedPixelsIn({f.H / 2 - 80, f.W / 2 - 128, f.H / 2 + 80, f.W / 2 + 128}), 5000)
        << "the logo, centred";
    EXPECT_EQ(inkedPixelsIn({f.H / 2 - 80, 0, f.H / 2 + 80, f.W / 2 - 128}), 0);
}

TEST_F(StartPage, OpenGoesOnIntoTheMainWindowOnTheChosenFile) {
    const std::string example = NIVRA_SOURCE_DIR "/data/Examples/santacruz.nvd";
    key(KeyCode::ctrl('O'));
    headless::answerNextFileDialog(example);
    EXPECT_EQ(statusOf(NIVRAGUIMOD::STARTNIVRA), 0);
    EXPECT_EQ(floodDataSet.currentFileName, example);
    EXPECT_EQ(floodDataSet.fitted, 0);
    EXPECT_EQ(IOTOOLSLIB::menuBar.menuCount, 3);
    EXPECT_EQ(textio::trimRight(IOTOOLSLIB::menuBar.titleBuffer), "NIVRA data file: " + example);
}

TEST_F(StartPage, ACancelledOpenLeavesThePageWaitingUndrawn) {
    key(KeyCode::ctrl('O'));
    headless::answerNextFileDialog(std::nullopt);
    EXPECT_EQ(statusOf(NIVRAGUIMOD::STARTNIVRA), 0);
    EXPECT_EQ(IOTOOLSLIB::menuBar.menuCount, 2) << "still the start page";
    EXPECT_EQ(headless::fileDialogCalls().size(), 1u);
}

TEST_F(StartPage, ExitEndsWithoutAQuestion) {
    key(KeyCode::ctrl('X'));
    key('x');  // never read: the program has ended
    EXPECT_EQ(statusOf(NIVRAGUIMOD::STARTNIVRA), 0);
    EXPECT_TRUE(dialogMessages().empty());
    EXPECT_EQ(headless::pendingEvents(), 1u);
}

TEST_F(StartPage, TheFirstFormHasItsOwnLogoAndNoLicenceItem) {
    EXPECT_EQ(statusOf(NIVRAGUIMOD::STARTNIVRA1), 0);
    EXPECT_EQ(textio::trimRight(IOTOOLSLIB::menuBar.drops[1]), "Help;About");
    const Font f = font();
    EXPECT_EQ(inkedPixelsIn({f.h + 6, 0, f.H, f.W}), 0) << "Tools/nivraIcon.bmp is not there";
}

TEST_F(StartPage, AboutShowsTheVersionUnderAnEmptyLine) {
    NIVRAGUIMOD::GETABOUT();
    ASSERT_EQ(dialogMessages().size(), 1u);
    EXPECT_EQ(dialogMessages()[0], toolkit::detail::formatAlertText("&" + programTitle()));
    EXPECT_EQ(dialogMessages()[0].rfind("&VOMBRA Nivra", 0), 0u);
}

TEST_F(StartPage, HelpOpensThePageInTheBrowserByItsWholePath) {
    // A folder with blanks and quotes: the path reaches the browser as one argument.
    const fs::path odd = fs::current_path() / "My \"flood\" studies";
    fs::create_directories(odd / "Tools" / "Help");
    fs::current_path(odd);
    std::ofstream("Tools/Help/nivraHelp.htm") << "<html></html>\n";
    writeSetUp("editor", "sh");  // found on the PATH
    NIVRAGUIMOD::GETOSINFO();
    NIVRAGUIMOD::GETHELP();
    EXPECT_TRUE(dialogMessages().empty());
    EXPECT_EQ(NIVRAGUIMOD::helpPage, "Tools\\Help\\nivraHelp.htm");
    const auto& starts = headless::programStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments,
              (std::vector<std::string>{"sh", (odd / "Tools/Help/nivraHelp.htm").string()}));
    EXPECT_FALSE(starts[0].waited);
}

// A browser that cannot be found: the alert names the help page, whole path,
// for the user to open in any browser (when the page is there). So too where
// the desktop's own opener, the default, is not installed.
TEST_F(StartPage, HelpSaysWhatIsMissing) {
    struct Case {
        const char* browser;  // named in winSetup; "" for none (the default opener)
        bool pageThere;
        std::string alert;
    };
    const std::string page = "&Open the help page in a web browser:&" +
                             (fs::current_path() / "Tools/Help/nivraHelp.htm").string();
    const std::vector<Case> cases = {
        {"/no/such/browser", true, "Cannot find the web browser!&/no/such/browser" + page},
        {"no-such-browser-on-the-path", true,
         "Cannot find the web browser!&no-such-browser-on-the-path" + page},
        {"Tools/Help/nivraHelp.htm", true,  // there, but not a program
         "Cannot find the web browser!&Tools/Help/nivraHelp.htm" + page},
        {"", true, "Cannot find the web browser!&/no/such/opener" + page},
        {"/no/such/browser", false, "Cannot find the web browser!&/no/such/browser"},
        {"sh", false, "Help not installed"},
    };
    const testing_support::ScopedValue<std::string> missing(NIVRAGUIMOD::detail::desktopOpener,
                                                            "/no/such/opener");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.browser);
        startScreen();
        fs::remove_all("Tools/Help");
        if (c.pageThere) {
            fs::create_directories("Tools/Help");
            std::ofstream("Tools/Help/nivraHelp.htm") << "<html></html>\n";
        }
        fs::remove("winSetup");
        if (*c.browser) writeSetUp("editor", c.browser);
        NIVRAGUIMOD::GETOSINFO();
        answerDialog();
        NIVRAGUIMOD::GETHELP();
        EXPECT_EQ(dialogMessages(), std::vector<std::string>{c.alert});
        EXPECT_TRUE(headless::programStarts().empty());
    }
}

TEST_F(StartPage, LicenceShowsInTheViewerWhenTheEditorCannotStart) {
    std::ofstream("Eula.txt") << "VOMBRA Nivra\nEnd User License Agreement\n";
    writeSetUp("/no/such/editor", "browser");
    NIVRAGUIMOD::GETOSINFO();
    headless::setRunPrograms(true);
    answerDialog();
    NIVRAGUIMOD::GETEULA();  // nobody closes the viewer: it closes by itself
    EXPECT_EQ(dialogMessages(),
              std::vector<std::string>{"f-executeProg/Could not execute /no/such/editor"});
    ASSERT_FALSE(headless::modalTexts().empty());
    EXPECT_EQ(headless::modalTexts().back(), "Form page 6: End User License Agreement");
}

TEST_F(StartPage, LicenceShowsInTheViewerWithoutAnAlertWhenNoOpenerIsInstalled) {
    std::ofstream("Eula.txt") << "VOMBRA Nivra\nEnd User License Agreement\n";
    testing_support::ScopedValue<std::string> missing(NIVRAGUIMOD::detail::desktopOpener,
                                                      "/no/such/opener");
    NIVRAGUIMOD::GETOSINFO();
    headless::setRunPrograms(true);
    NIVRAGUIMOD::GETEULA();
    EXPECT_TRUE(dialogMessages().empty());
    ASSERT_FALSE(headless::modalTexts().empty());
    EXPECT_EQ(headless::modalTexts().back(), "Form page 6: End User License Agreement");
}

TEST_F(StartPage, LicenceOpensInTheEditor) {
    NIVRAGUIMOD::GETEULA();
    const auto& starts = headless::programStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments, (std::vector<std::string>{"/usr/bin/xdg-open", "Eula.txt"}));
    EXPECT_EQ(starts[0].folder, fs::current_path().string());
    EXPECT_TRUE(dialogMessages().empty());
}

}  // namespace
