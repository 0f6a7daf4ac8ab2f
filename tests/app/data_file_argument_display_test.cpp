// "VombraNivra site.nvd" on a display with a file that cannot be read: the
// reader's message waits in an alert, and after OK the program is still
// there to be used. The screens are kept for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/display_driver.h"

namespace {

namespace ds = display_support;
namespace fs = std::filesystem;

TEST(DataFileArgument, AFileThatCannotBeReadIsShownAndTheProgramStays) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    const fs::path folder = fs::path(NIVRA_ARTEFACT_DIR) / "data_file_argument";
    fs::remove_all(folder);
    fs::create_directories(folder / "Tools");
    fs::copy_file(fs::path(NIVRA_PROGRAM).parent_path() / "Tools" / "nivraForms.frm",
                  folder / "Tools" / "nivraForms.frm");
    std::ofstream(folder / "site.nvd") << "A spreadsheet saved under the wrong name\n";
    const fs::path screens = NIVRA_SCREENS_DIR;
    fs::create_directories(screens);

    const std::string marks = (folder / "idle_marks.txt").string();
    ds::Child program = ds::start({NIVRA_PROGRAM, "site.nvd"}, folder.string(), false, marks);
    ds::Driver x;
    const ds::WindowId window = x.windowOf(program.pid);
    ASSERT_NE(window, 0u) << "no window appeared";
    // The alert waits: the program comes to wait for input, and is there.
    ASSERT_TRUE(x.settle(window, marks));
    EXPECT_EQ(ds::waitForExit(program, std::chrono::seconds(0)), -1) << "the alert waits";
    EXPECT_TRUE(x.screenshot(window, (screens / "data_file_argument_alert.png").string()));

    x.focus(window);
    x.key("Return");
    ASSERT_TRUE(x.settle(window, marks));
    EXPECT_EQ(ds::waitForExit(program, std::chrono::seconds(0)), -1) << "the program stays";
    EXPECT_TRUE(x.screenshot(window, (screens / "data_file_argument_after.png").string()));

    x.key("F12");
    const int status = ds::waitForExit(program);
    if (status < 0) ds::kill(program);
    EXPECT_EQ(status, 0);
    fs::remove_all(folder);
}

}  // namespace
