// Pictures and printing on a real display: the copied plot read back from the
// X clipboard by another program, and pages printed through GTK's print
// operation into PDF files. The display is the test program's own Xvfb
// (tests/common/display_driver.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_driver.h"
#include "platform/picture.h"
#include "platform/session.h"
#include "toolkit/axes.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/events.h"
#include "toolkit/graphics_state.h"
#include "toolkit/output_devices.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/text_printing.h"
#include "toolkit/window_start.h"

// environ is passed to posix_spawnp, so the child runs with this process's environment.
extern char** environ;

namespace {

using MYGRAPHDATA::graphicsState;

// These constants are compared with pixels decoded from the clipboard PNGs.
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// The whole file is read as bytes; a file that cannot be opened yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs a program with its output into a file while this program goes on
// serving its window (the clipboard is answered from our event loop).
int runServing(const std::vector<std::string>& arguments, const std::string& output) {
    // The child's standard output is redirected into output, which is created or truncated.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    // The function returns -1 if the spawn fails and -2 on the 30-second timeout, after killing
    // and reaping the child. It returns -3 if the child did not exit normally, and otherwise the
    // child's exit code.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -2;
        }
        int type = 0, key = 0;
        ScreenPoint at;
        // The loop keeps taking events while polling the child, so requests for this program's
        // clipboard keep being answered while xclip waits on them.
        PEEKNEXTEVENT(type, at, key);
        NEXTEVENT(type, at, key);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

void drawPlot() {
    const PlotScaling s{50.0, 0.15, 0.0, 0.0, 10.0, 2000.0};
    AXPLIN(500, 300, s, 5, 4, ScreenPoint{400, 100}, "AEP 1 in Y", "Flow (m3/s)", false);
    const double x[] = {1.0, 5.0, 9.0}, y[] = {200.0, 900.0, 1900.0};
    CURVPLT(x, y, 3, ScreenPoint{400, 100}, 0, 0, s, 1, 0.0);
}

int pdfPages(const std::string& pdf) {
    // pdfinfo's output goes to a file in the current folder. The function returns -1 if pdfinfo
    // fails or prints no "Pages:"; otherwise atoi reads the number after those 6 characters.
    if (std::system(("pdfinfo " + pdf + " >pdfinfo.out 2>&1").c_str()) != 0) return -1;
    const std::string info = readFile("pdfinfo.out");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

class OnDisplay : public ::testing::Test {
  protected:
    // Once per suite, the display is opened, the window is started with a zero status required,
    // and the screen is set up.
    static void SetUpTestSuite() {
        ASSERT_FALSE(display_support::displayName().empty()) << "Xvfb did not start";
        ASSERT_TRUE(platform::openDisplay());
        int status = -1;
        MYWINSTART(status);
        ASSERT_EQ(status, 0);
        INITSCREEN();
    }
    void SetUp() override {
        // Each test starts from the large font and a window wiped in the current background.
        FNTSPC(graphicsState.largeSize);
        RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
    }
    // Each test runs in its own temporary current folder, so the relative file names below land
    // there.
    toolkit_testing::TemporaryCurrentFolder folder_;
};

TEST_F(OnDisplay, PlotCopiedAsMetafileReadsBackAsSvgAndPng) {
    // Something on the screen that the copy must leave out.
    SETBACKCOLOUR(2);
    // The black block is drawn on the screen, not on the device. The PNG and SVG checks both
    // expect white at a point inside it, so the copy must hold only the plot.
    RECPLT(1, ScreenRect{600, 700, 650, 800});
    SETBACKCOLOUR(1);
    // Device 2 is the one whose dump ends up on the clipboard, as the xclip reads below show.
    int device = 2, status = 0;
    DEVOPEN(device);
    drawPlot();
    GPDUMP(device, status);

    ASSERT_EQ(
        runServing({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"}, "targets.txt"), 0);
    const std::string targets = readFile("targets.txt");
    EXPECT_NE(targets.find("image/svg+xml"), std::string::npos) << targets;
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;

    ASSERT_EQ(runServing({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}, "plot.png"),
              0);
    const auto png = platform::decodePng(readFile("plot.png"));
    ASSERT_TRUE(png) << "the PNG from the clipboard is not a picture";
    EXPECT_EQ(png->width(), graphicsState.W);
    EXPECT_EQ(png->height(), graphicsState.H);
    EXPECT_EQ(png->pixel(400, 300), kBlack);
    EXPECT_EQ(png->pixel(620, 750), kWhite);

    ASSERT_EQ(
        runServing({"xclip", "-selection", "clipboard", "-t", "image/svg+xml", "-o"}, "plot.svg"),
        0);
    // The SVG is rendered back to a PNG so it can be checked by the same size and pixel tests as
    // the PNG copy.
    ASSERT_EQ(std::system("rsvg-convert -o from-svg.png plot.svg"), 0);
    const auto rendered = platform::decodePng(readFile("from-svg.png"));
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->width(), graphicsState.W);
    EXPECT_EQ(rendered->height(), graphicsState.H);
    EXPECT_EQ(rendered->pixel(400, 300), kBlack);
    EXPECT_EQ(rendered->pixel(620, 750), kWhite);
}

// The printers the print dialog offers: the print system's, and always GTK's
// own file printer, which is all there is where no print server runs.
TEST_F(OnDisplay, PrintSystemOffersPrintToFile) {
    const std::vector<std::string> names = platform::printerNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Print to File"), names.end());
}

TEST_F(OnDisplay, PlotAndTextFilePrintedToPdf) {
    platform::setPrintExport("plot.pdf");
    int device = 1, status = 0;
    DEVOPEN(device);
    drawPlot();
    GPDUMP(device, status);
    EXPECT_EQ(pdfPages("plot.pdf"), 1);

    std::string text;
    // This builds 161 records of exactly 80 characters with no newlines. MYPRINTTEXTFILE is given
    // record length 80 and 161 records to read.
    for (int i = 1; i <= 161; ++i)
        text += ("Line " + std::to_string(i) + std::string(80, ' ')).substr(0, 80);
    std::istringstream file(text);
    FILEUNITS::CONNECT(7, file, FILEUNITS::Access::Direct);
    platform::setPrintExport("text.pdf");
    MYPRINTTEXTFILE(7, 80, 161);
    FILEUNITS::DISCONNECT(7);
    // The export target is cleared so that later printing is not redirected to a file.
    platform::setPrintExport(std::nullopt);
    EXPECT_EQ(pdfPages("text.pdf"), 3);
    ASSERT_EQ(std::system("pdftotext -layout text.pdf text.txt"), 0);
    const std::string printed = readFile("text.txt");
    EXPECT_NE(printed.find("Line 1"), std::string::npos);
    EXPECT_NE(printed.find("Line 161"), std::string::npos);
}

}  // namespace
