// The set-up file "winSetup" and blank stripping.
#include "app/application_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "toolkit/support/temp_folder.h"

namespace {

using NIVRAGUIMOD::browserPath;
using NIVRAGUIMOD::editorPath;

// Each row writes winSetup (or leaves it absent), runs GETOSINFO, and expects the two paths it
// leaves; rows without a usable start line and path lines after it expect the defaults.
TEST(ApplicationSetup, WinSetupNamesTheEditorAndTheBrowserAfterItsStartLine) {
    const std::string editor = "/usr/bin/xdg-open";  // the defaults
    const std::string browser = "/usr/bin/xdg-open";
    // Five plus 300 characters, so the expected editor path is this cut to its first 256.
    const std::string longPath = "/opt/" + std::string(300, 'e');
    struct Row {
        const char* why;
        std::string text;  // empty: no file
        std::string editor, browser;
    };
    const Row rows[] = {
        {"no winSetup", "", editor, browser},
        {"the start line", "comment\nSTART NIVRA_INFO\n/usr/bin/gedit\n/usr/bin/firefox\nmore\n",
         "/usr/bin/gedit", "/usr/bin/firefox"},
        {"trailing blanks count for nothing",
         "START NIVRA_INFO   \n/usr/bin/gedit\n/usr/bin/firefox\n", "/usr/bin/gedit",
         "/usr/bin/firefox"},
        {"lines ended by CR LF", "START NIVRA_INFO\r\n/usr/bin/gedit\r\n/usr/bin/firefox\r\n",
         "/usr/bin/gedit", "/usr/bin/firefox"},
        {"leading blanks do", "  START NIVRA_INFO\n/usr/bin/gedit\n/usr/bin/firefox\n", editor,
         browser},
        {"the start line last", "something\nSTART NIVRA_INFO\n", editor, browser},
        {"only the editor's line", "START NIVRA_INFO\n/usr/bin/gedit\n", "/usr/bin/gedit", browser},
        {"only the first 64 characters are compared",
         "START NIVRA_INFO" + std::string(48, ' ') + "beyond\n/usr/bin/gedit\n/usr/bin/firefox\n",
         "/usr/bin/gedit", "/usr/bin/firefox"},
        {"a path is its first 256 characters", "START NIVRA_INFO\n" + longPath + "\n/b\n",
         longPath.substr(0, 256), "/b"},
    };
    toolkit_testing::TemporaryCurrentFolder folder;
    for (const Row& row : rows) {
        // Removed first so that a row without text really has no file, not the previous row's.
        std::filesystem::remove("winSetup");
        if (!row.text.empty()) std::ofstream("winSetup", std::ios::binary) << row.text;
        // Stale values show that GETOSINFO sets both paths, to the defaults where the file names
        // none, rather than leaving them as they were.
        editorPath = "left from before";
        browserPath = "left from before";
        NIVRAGUIMOD::GETOSINFO();
        EXPECT_EQ(editorPath, row.editor) << row.why;
        EXPECT_EQ(browserPath, row.browser) << row.why;
    }
}

TEST(ApplicationSetup, StripBlankMovesTheOtherCharactersToTheFront) {
    // The length never changes: " a b  c ", eight characters, keeps a, b and c in order at the
    // front, padded with five blanks.
    const std::pair<std::string, std::string> rows[] = {
        {" a b  c ", "abc     "}, {"abc", "abc"}, {"   ", "   "}, {"", ""},
        {"1 in 100", "1in100  "},
    };
    for (const auto& [text, stripped] : rows) {
        std::string t = text;
        // STRIPBLANK works in place on the copy, so the row's own text stays for the failure
        // message.
        NIVRAGUIMOD::STRIPBLANK(t);
        EXPECT_EQ(t, stripped) << "\"" << text << "\"";
    }
}

}  // namespace
