// "VombraNivra site.nvd" on a display with a file that cannot be read: the
// reader's message waits in an alert, and after OK the program is still
// there to be used. The screens are kept for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/support/display.h"

namespace {

namespace ds = display_support;
namespace fs = std::filesystem;

TEST(DataFileArgument, AFileThatCannotBeReadIsShownAndTheProgramStays) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    const fs::path folder = fs::path(NIVRA_ARTEFACT_DIR) / "data_file_argument";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "site.nvd") << "A spreadsheet saved under the wrong name\n";
    const fs::path screens = NIVRA_SCREENS_DIR;
    fs::create_directories(screens);

    ds::Child program = ds::start({NIVRA_PROGRAM, "site.nvd"}, folder.string());
    const std::string window = ds::windowOf(program.pid);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    EXPECT_EQ(ds::waitForExit(program, std::chrono::seconds(1)), -1) << "the alert waits";
    EXPECT_TRUE(ds::screenshot(window, (screens / "data_file_argument_alert.png").string()));

    // Keys go to the window under the pointer (there is no window manager).
    EXPECT_EQ(ds::run({"xdotool", "mousemove", "--window", window, "5", "5"}).status, 0);
    EXPECT_EQ(ds::run({"xdotool", "key", "Return"}).status, 0);
    EXPECT_EQ(ds::waitForExit(program, std::chrono::seconds(1)), -1) << "the program stays";
    EXPECT_TRUE(ds::screenshot(window, (screens / "data_file_argument_after.png").string()));

    ds::run({"xdotool", "key", "F12"});
    const int status = ds::waitForExit(program);
    if (status < 0) ds::kill(program);
    EXPECT_EQ(status, 0);
    fs::remove_all(folder);
}

}  // namespace
