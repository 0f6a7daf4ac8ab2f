// Clipboard text and the file dialog on a real display (this test program's
// own Xvfb): the clipboard through xclip, the dialog driven by xdotool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/support/display.h"
#include "platform/session.h"
#include "toolkit/events.h"
#include "toolkit/system_services.h"

namespace {

namespace ds = display_support;
namespace fs = std::filesystem;

// Keeps the window's events flowing while another program talks to us.
void pump() {
    int type = 0, key = 0;
    ScreenPoint position;
    PEEKNEXTEVENT(type, position, key);
}

class DisplayServices : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (ds::displayName().empty() || !platform::openDisplay()) return;
        opened = platform::createWindow("Display services", 400, 300);
        platform::showWindow();
    }
    void SetUp() override { ASSERT_TRUE(opened) << "no display"; }
    static inline bool opened = false;
};

TEST_F(DisplayServices, ClipboardTextRoundTrip) {
    // Out: Latin-1 inside, UTF-8 on the clipboard, trailing blanks dropped.
    COPYTEXTCLIPBOARD("caf\xe9 au lait   ");
    const ds::CommandResult out =
        ds::run({"xclip", "-o", "-selection", "clipboard"}, "", std::chrono::seconds(60), pump);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.output, "caf\xc3\xa9 au lait");

    // In: another program's two lines.
    const ds::CommandResult in = ds::run({"xclip", "-i", "-selection", "clipboard"},
                                         "na\xc3\xafve\nline 2", std::chrono::seconds(60), pump);
    ASSERT_EQ(in.status, 0);
    std::string text(30, '#');
    int count = -1;
    ASSERT_TRUE(ds::waitUntil(
        [&] {
            PASTETEXTCLIPBOARD(&text, count);
            return count == 13;
        },
        std::chrono::seconds(30), pump))
        << count << " [" << text << "]";
    EXPECT_EQ(count, 13);
    EXPECT_EQ(text, "na\xefve\\nline 2" + std::string(17, ' '));
}

TEST_F(DisplayServices, FileDialogReturnsTheFileTypedIntoIt) {
    const fs::path folder = fs::path(NIVRA_ARTEFACT_DIR) / "dialog_files";
    fs::create_directories(folder);
    std::ofstream(folder / "site1.nvd") << "NIVRA data file  310\n";
    const std::string path = (folder / "site1.nvd").string();

    // A helper types the path into the dialog once it shows.
    ds::Child driver = ds::start(
        {"timeout", "120", "sh", "-c",
         "w=$(xdotool search --sync --onlyvisible --name '^Open$' | head -n 1) && "
         "xdotool windowfocus --sync \"$w\" && xdotool key --clearmodifiers ctrl+l && "
         "xdotool type --delay 20 \"$0\" && "
         // The first Return may go to the entry's completion: press until it closes.
         "while xdotool search --onlyvisible --name '^Open$' >/dev/null; do "
         "xdotool key Return; sleep 0.5; done",
         path});
    std::string file(40, ' '), chosenFolder(200, ' ');
    MYOPENFILEDIALOG("NIVRA data files", "*.nvd", file, chosenFolder, "Old");
    EXPECT_EQ(ds::waitForExit(driver), 0);
    EXPECT_EQ(file, "site1.nvd" + std::string(31, ' '));
    EXPECT_EQ(chosenFolder, folder.string() + "/" +
                                std::string(200 - folder.string().size() - 1, ' '));
}

TEST_F(DisplayServices, CancelledFileDialogGivesBlanks) {
    ds::Child driver = ds::start(
        {"timeout", "120", "sh", "-c",
         "w=$(xdotool search --sync --onlyvisible --name '^Save As$' | head -n 1) && "
         "xdotool windowfocus --sync \"$w\" && "
         "while xdotool search --onlyvisible --name '^Save As$' >/dev/null; do "
         "xdotool key Escape; sleep 0.5; done"});
    std::string file(40, 'x'), folder(200, 'x');
    MYSAVEFILEDIALOG("Text", "*.txt", file, folder);
    EXPECT_EQ(ds::waitForExit(driver), 0);
    EXPECT_EQ(file, std::string(40, ' '));
    EXPECT_EQ(folder, std::string(200, ' '));
}

}  // namespace
