// Under Xvfb: a run of dialogs is recorded into "Demo01.pbk" by keys and
// clicks from xdotool, then the next start plays the file back; the replay
// must reach the same answers through the same screens. Only the opening
// alert of each run is answered by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/support/display.h"

namespace {

using namespace display_support;
namespace fs = std::filesystem;

std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> linesStarting(const fs::path& file, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : linesOf(file))
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// The OK box of the n-th dialog, once that dialog waits for events.
bool waitForDialog(const fs::path& log, int n, int& y, int& x) {
    const std::string prefix = "dialog " + std::to_string(n) + " ";
    std::string line;
    const bool shown = waitUntil([&] {
        const auto found = linesStarting(log, prefix);
        if (found.empty()) return false;
        line = found.front();
        return true;
    });
    if (!shown) return false;
    std::istringstream fields(line.substr(prefix.size()));
    int top, left, bottom, right;
    fields >> top >> left >> bottom >> right;
    y = (top + bottom) / 2;
    x = (left + right) / 2;
    return true;
}

std::string windowOf(int pid) {
    std::string id;
    waitUntil([&] {
        const auto r = run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, "",
                           std::chrono::seconds(10));
        if (r.status != 0 || r.output.empty()) return false;
        id = r.output.substr(0, r.output.find('\n'));
        return true;
    });
    return id;
}

void xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(run(command, "", std::chrono::seconds(20)).status, 0);
}

class DialogPlayback : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        folder_ = fs::temp_directory_path() / ("dialog_playback_" + std::to_string(random()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        kill(recording_);
        kill(replay_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
    Child recording_, replay_;
};

TEST_F(DialogPlayback, RecordsARunOfDialogsAndPlaysItBackToTheSameScreens) {
    ASSERT_FALSE(displayName().empty()) << "no Xvfb";
    std::ofstream(folder_ / "Demo01.pbk") << "Record\n";

    // The recording.
    const fs::path first = folder_ / "recorded.txt";
    recording_ = start({NIVRA_DIALOG_DEMO, first.string()}, folder_.string());
    Child& recording = recording_;
    int y = 0, x = 0;
    ASSERT_TRUE(waitForDialog(first, 1, y, x));  // "Start recording onto file"
    const std::string window = windowOf(recording.pid);
    ASSERT_FALSE(window.empty());
    // Keys go to the window under the pointer (there is no window manager).
    xdotool({"mousemove", "--window", window, "5", "5"});
    xdotool({"key", "Return"});

    ASSERT_TRUE(waitForDialog(first, 2, y, x));  // Gumbel, GEV, Pareto
    xdotool({"key", "p"});
    xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    xdotool({"click", "1"});

    ASSERT_TRUE(waitForDialog(first, 3, y, x));  // Yes, No
    xdotool({"key", "n"});
    xdotool({"key", "Return"});

    ASSERT_TRUE(waitForDialog(first, 4, y, x));  // Done
    xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    xdotool({"click", "1"});
    ASSERT_EQ(waitForExit(recording), 0);

    const auto recordFile = linesOf(folder_ / "Demo01.pbk");
    ASSERT_GT(recordFile.size(), 4u);
    EXPECT_EQ(recordFile[0], "Playback");
    EXPECT_EQ(linesStarting(first, "answers"), std::vector<std::string>{"answers 3 2"});

    // The replay: only its opening alert is answered here.
    const fs::path second = folder_ / "replayed.txt";
    replay_ = start({NIVRA_DIALOG_DEMO, second.string()}, folder_.string());
    Child& replay = replay_;
    ASSERT_TRUE(waitForDialog(second, 1, y, x));  // "Starting playback from file"
    const std::string replayWindow = windowOf(replay.pid);
    ASSERT_FALSE(replayWindow.empty());
    xdotool({"mousemove", "--window", replayWindow, std::to_string(x), std::to_string(y)});
    xdotool({"click", "1"});
    ASSERT_EQ(waitForExit(replay, std::chrono::seconds(120)), 0);

    EXPECT_EQ(linesStarting(second, "answers"), std::vector<std::string>{"answers 3 2"});
    const auto screensRecorded = linesStarting(first, "screen");
    EXPECT_GE(screensRecorded.size(), 6u);
    EXPECT_EQ(linesStarting(second, "screen"), screensRecorded);
}

}  // namespace
