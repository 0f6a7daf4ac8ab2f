// Under Xvfb: a run of dialogs is recorded into "Demo01.pbk" by keys and
// clicks sent by the test, then the next start plays the file back; the replay
// must reach the same answers through the same screens. Only the opening
// alert of each run is answered by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_driver.h"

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
    Driver driver;
    const WindowId window = driver.windowOf(recording.pid);
    ASSERT_NE(window, 0u);
    driver.moveTo(window, 5, 5);
    driver.focus(window);
    driver.key("Return");

    ASSERT_TRUE(waitForDialog(first, 2, y, x));  // Gumbel, GEV, Pareto
    driver.key("p");
    driver.moveTo(window, x, y);
    driver.click();

    ASSERT_TRUE(waitForDialog(first, 3, y, x));  // Yes, No
    driver.keys({"n", "Return"});

    ASSERT_TRUE(waitForDialog(first, 4, y, x));  // Done
    driver.moveTo(window, x, y);
    driver.click();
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
    const WindowId replayWindow = driver.windowOf(replay.pid);
    ASSERT_NE(replayWindow, 0u);
    driver.moveTo(replayWindow, x, y);
    driver.click();
    ASSERT_EQ(waitForExit(replay, std::chrono::seconds(120)), 0);

    EXPECT_EQ(linesStarting(second, "answers"), std::vector<std::string>{"answers 3 2"});
    const auto screensRecorded = linesStarting(first, "screen");
    EXPECT_GE(screensRecorded.size(), 6u);
    EXPECT_EQ(linesStarting(second, "screen"), screensRecorded);
}

}  // namespace
