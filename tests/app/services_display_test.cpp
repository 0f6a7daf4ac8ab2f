// The window's events and presentation, clipboard text and the file dialog
// on a real display (this test program's own Xvfb): null events of the timer,
// no redraw for an uncovered or unfocused window, drawing presented by the
// event functions and by the drawing calls, the clipboard through xclip, the
// dialog answered by the test's driver from a thread of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/display_driver.h"
#include "platform/session.h"
#include "toolkit/events.h"
#include "toolkit/graphics_state.h"
#include "textio/host_path.h"
#include "toolkit/system_services.h"

// Xlib last: its macros (None, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace ds = display_support;
namespace fs = std::filesystem;

// Keeps the window's events flowing while another program talks to us.
void pump() {
    int type = 0, key = 0;
    ScreenPoint position;
    PEEKNEXTEVENT(type, position, key);
}

// The test's window, as the server knows it.
Window ourWindow() {
    return ds::Driver().windowNamed("Display services");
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

// The event types NEXTEVENT gives during the next `duration`.
std::vector<int> eventsFor(std::chrono::milliseconds duration) {
    std::vector<int> types;
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        int type = -1, key = 0;
        ScreenPoint position;
        NEXTEVENT(type, position, key);
        types.push_back(type);
    }
    return types;
}

TEST_F(DisplayServices, NextEventWaitsForTheTimersNullEvents) {
    eventsFor(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    const std::vector<int> types = eventsFor(std::chrono::milliseconds(1000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto nulls = std::count(types.begin(), types.end(), 0);
    EXPECT_EQ(nulls, static_cast<long>(types.size())) << "nothing but the timer happened";
    // One every 10 ms: never faster (the call blocks), and not starved.
    EXPECT_LE(nulls, 100 * seconds + 2);
    EXPECT_GE(nulls, 10);
}

TEST_F(DisplayServices, UncoveringAndFocusChangesAskForNoRedraw) {
    auto& gs = MYGRAPHDATA::graphicsState;
    gs.firstPaintDone = true;  // a redraw would now arrive as type 4
    const platform::Rgb teal = platform::rgb(0, 128, 128);
    platform::backBuffer().fill(platform::PixelRect{0, 0, 299, 399}, teal);
    eventsFor(std::chrono::milliseconds(200));

    const Window window = ourWindow();
    ASSERT_NE(window, 0u);
    Display* x = XOpenDisplay(ds::displayName().c_str());
    ASSERT_NE(x, nullptr);
    // Another window over the whole screen takes the focus, then goes away.
    const Window cover =
        XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1920, 1080, 0, 0, 0xFFFFFF);
    XMapRaised(x, cover);
    XSync(x, False);
    std::vector<int> types = eventsFor(std::chrono::milliseconds(300));
    XSetInputFocus(x, cover, RevertToParent, CurrentTime);
    XSync(x, False);
    auto more = eventsFor(std::chrono::milliseconds(300));
    types.insert(types.end(), more.begin(), more.end());
    XUnmapWindow(x, cover);
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XSync(x, False);
    more = eventsFor(std::chrono::milliseconds(500));
    types.insert(types.end(), more.begin(), more.end());
    EXPECT_EQ(std::count(types.begin(), types.end(), 4), 0);

    // The uncovered part shows the back buffer again by itself.
    unsigned long pixel = 0;
    ASSERT_TRUE(ds::waitUntil(
        [&] {
            XImage* image = XGetImage(x, window, 200, 150, 1, 1, AllPlanes, ZPixmap);
            if (!image) return false;
            pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
            return pixel == teal;
        },
        std::chrono::seconds(30), pump))
        << std::hex << pixel;
    XDestroyWindow(x, cover);
    XCloseDisplay(x);
}

// The window's pixel at (y, x), read from the X server.
unsigned long windowPixel(Display* x, Window window, int y, int xPos) {
    XImage* image = XGetImage(x, window, xPos, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFF;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

TEST_F(DisplayServices, DrawingReachesTheWindowWithoutAnEventBeingRead) {
    const Window window = ourWindow();
    ASSERT_NE(window, 0u);
    Display* x = XOpenDisplay(ds::displayName().c_str());
    ASSERT_NE(x, nullptr);
    auto shows = [&](int y, int xPos, platform::Rgb colour) {
        return ds::waitUntil([&] { return windowPixel(x, window, y, xPos) == colour; },
                             std::chrono::seconds(60));
    };

    eventsFor(std::chrono::milliseconds(200));  // the window is up

    // An event function presents what was drawn.
    const platform::Rgb red = platform::rgb(200, 0, 0), blue = platform::rgb(0, 0, 200);
    platform::backBuffer().fill(platform::PixelRect{10, 10, 40, 60}, red);
    int type = 0, key = 0;
    ScreenPoint position;
    PEEKNEXTEVENT(type, position, key);
    EXPECT_TRUE(shows(20, 20, red)) << std::hex << windowPixel(x, window, 20, 20);

    // A long computation draws (the status line) and reads no event: the
    // drawing calls present it themselves, at most every 50 ms.
    platform::backBuffer().fill(platform::PixelRect{100, 10, 130, 60}, blue);
    EXPECT_TRUE(ds::waitUntil(
        [&] {
            platform::drawingDone();
            return windowPixel(x, window, 110, 20) == blue;
        },
        std::chrono::seconds(60)))
        << std::hex << windowPixel(x, window, 110, 20);
    XCloseDisplay(x);
}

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

    // A thread of the test answers the dialog while the call waits in it.
    const Window ours = ourWindow();
    bool answered = false;
    std::thread answer([&] {
        ds::Driver x;
        const ds::WindowId dialog = x.windowNamed("Open");
        if (dialog == 0) return;
        answered = x.typeIntoFileDialog(dialog, path, true) &&
                   x.confirmFileDialog(dialog, getpid(), ours);
    });
    std::string file(40, ' '), chosenFolder(200, ' ');
    MYOPENFILEDIALOG("NIVRA data files", "*.nvd", file, chosenFolder, "Old");
    answer.join();
    EXPECT_TRUE(answered) << "the dialog stayed";
    EXPECT_EQ(file, "site1.nvd" + std::string(31, ' '));
    EXPECT_EQ(chosenFolder,
              folder.string() + "/" + std::string(200 - folder.string().size() - 1, ' '));
}

// The save dialog of mode "New" hands back a name that exists without a
// question (its caller refuses the name itself); the plain save dialog asks
// before replacing it (the question is cancelled here, and so the dialog).
TEST_F(DisplayServices, OnlyThePlainSaveDialogAsksAboutAnExistingName) {
    const fs::path folder = fs::path(NIVRA_ARTEFACT_DIR) / "dialog_existing";
    fs::create_directories(folder);
    std::ofstream(folder / "old.txt") << "kept\n";
    const std::string path = (folder / "old.txt").string();
    const Window ours = ourWindow();
    struct Case {
        const char* mode;
        bool asks;
    };
    for (const Case& c : {Case{"New", false}, Case{"", true}}) {
        SCOPED_TRACE(c.mode);
        bool asked = false, ended = false;
        std::thread answer([&] {
            ds::Driver x;
            const ds::WindowId dialog = x.windowNamed("Save As");
            if (dialog == 0 || !x.typeIntoFileDialog(dialog, path, false)) return;
            const auto question = [&]() -> ds::WindowId {
                for (ds::WindowId w : x.windowsOf(getpid()))
                    if (w != dialog && w != ours) return w;
                return 0;
            };
            ended = ds::waitUntil([&] {
                if (!x.shown(dialog)) return true;
                if (const ds::WindowId q = question()) {
                    asked = true;
                    x.focus(q);
                    x.key("Escape");
                    ds::waitUntil([&] { return !x.shown(q); }, std::chrono::seconds(10));
                    x.focus(dialog);
                    x.key("Escape");
                } else {
                    x.focus(dialog);
                    x.key("Return");
                }
                ds::waitUntil([&] { return !x.shown(dialog) || question() != 0; },
                              std::chrono::seconds(5));
                return false;
            });
        });
        std::string file(40, ' '), chosenFolder(200, ' ');
        MYSAVEFILEDIALOG("Text", "*.txt", file, chosenFolder, c.mode);
        answer.join();
        EXPECT_TRUE(ended) << "the dialog stayed";
        EXPECT_EQ(asked, c.asks);
        EXPECT_EQ(file, c.asks ? std::string(40, ' ') : "old.txt" + std::string(33, ' '));
    }
    std::ifstream kept(folder / "old.txt");
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "kept");
}

// Enter in the name field chooses as the Open or Save button does, in the
// dialogs of the File menu's Open, New and Save as: one Return, once the
// name is in the field, ends each dialog with the name typed (a name that
// exists for Open and New, which would otherwise ask to create it; a new one
// for Save as). Left to the field, one Return now and then did nothing.
TEST_F(DisplayServices, EnterInTheNameFieldChoosesAsTheButtonDoes) {
    const fs::path folder = fs::path(NIVRA_ARTEFACT_DIR) / "dialog_enter";
    fs::create_directories(folder);
    std::ofstream(folder / "site1.nvd") << "NIVRA data file  310\n";
    std::ofstream(fs::current_path() / "enter_site.nvd") << "NIVRA data file  310\n";
    const Window ours = ourWindow();
    struct Case {
        const char* title;  // of the dialog
        const char* mode;
        std::string typed;  // into the location field (Open) or the name field (Save As)
        const char* chosen;
    };
    const Case cases[] = {
        {"Open", "Old", (folder / "site1.nvd").string(), "site1.nvd"},
        {"Open", "New", "enter_site.nvd", "enter_site.nvd"},
        {"Save As", "New", "enter_save.nvd", "enter_save.nvd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + c.mode);
        bool closed = false;
        std::thread answer([&] {
            ds::Driver x;
            const ds::WindowId dialog = x.windowNamed(c.title);
            // An Open dialog's name field is its location field: a name typed
            // into its list of files starts a search instead.
            const bool location = std::string(c.title) == "Open";
            if (dialog == 0 || !x.typeIntoFileDialog(dialog, c.typed, location)) return;
            x.focus(dialog);
            x.key("Return");
            // A loaded machine may take long to close it; a Return that did
            // nothing leaves it open for good.
            closed = ds::waitUntil([&] { return !x.shown(dialog); }, std::chrono::seconds(60));
            if (closed) return;
            // What the dialog showed, for whoever looks into it.
            x.screenshot(dialog, std::string(NIVRA_SCREENS_DIR) + "/enter_not_taken_" +
                                     c.title + "_" + c.mode + ".png");
            // Not chosen: cancelled, so that the call comes back.
            ds::waitUntil([&] {
                for (ds::WindowId w : x.windowsOf(getpid()))
                    if (w != ours && x.shown(w)) {
                        x.focus(w);
                        x.key("Escape");
                    }
                return !x.shown(dialog);
            });
        });
        std::string file(40, ' '), chosenFolder(200, ' ');
        if (std::string(c.title) == "Open")
            MYOPENFILEDIALOG("NIVRA data files", "*.nvd", file, chosenFolder, c.mode);
        else
            MYSAVEFILEDIALOG("NIVRA data files", "*.nvd", file, chosenFolder, c.mode);
        answer.join();
        EXPECT_TRUE(closed) << "one Return did not choose (build/screens/enter_not_taken_*.png)";
        EXPECT_EQ(textio::trimRight(file), c.chosen);
    }
}

TEST_F(DisplayServices, CancelledFileDialogGivesBlanks) {
    // A thread of the test cancels the dialog while the call waits in it:
    // Escape, and should that come before the dialog takes keys, a click on
    // its Cancel button (left of Save at its bottom right), by turns. A clean
    // clone's run saw the dialog take none of them for a minute, then close:
    // a loaded machine gets three minutes.
    bool cancelled = false;
    int tries = 0;
    std::thread answer([&] {
        ds::Driver x;
        const ds::WindowId dialog = x.windowNamed("Save As");
        if (dialog == 0) return;
        const auto cancelOnce = [&] {
            if (!x.shown(dialog)) return true;
            if (tries++ % 2 == 0) {
                x.focus(dialog);
                x.key("Escape");
            } else {
                const ds::WindowPixels p = x.grab(dialog);
                x.moveTo(dialog, p.width - 140, p.height - 24);
                x.click();
            }
            return ds::waitUntil([&] { return !x.shown(dialog); }, std::chrono::seconds(5));
        };
        cancelled = ds::waitUntil(cancelOnce, std::chrono::seconds(60));
        if (cancelled) return;
        // What the dialog showed, for whoever looks into it.
        x.screenshot(dialog, std::string(NIVRA_SCREENS_DIR) + "/cancel_not_taken.png");
        cancelled = ds::waitUntil(cancelOnce, std::chrono::seconds(120));
    });
    std::string file(40, 'x'), folder(200, 'x');
    MYSAVEFILEDIALOG("Text", "*.txt", file, folder);
    answer.join();
    EXPECT_TRUE(cancelled) << "the dialog stayed after " << tries
                           << " tries (build/screens/cancel_not_taken.png)";
    EXPECT_EQ(file, std::string(40, ' '));
    EXPECT_EQ(folder, std::string(200, ' '));
}

}  // namespace
