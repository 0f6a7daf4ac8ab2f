// Recording into "DemoNN.pbk" and playing it back, driven by scripted events.
#include "toolkit/record_playback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/file_size_limit.h"
#include "toolkit/dialog.h"
#include "toolkit/status_line.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/system_services.h"
#include "toolkit/test_interface.h"
#include "toolkit/vocabulary.h"
#include "toolkit/widget_groundwork.h"

namespace {

using namespace testing_support;
using toolkit::detail::formatEventLine;
using toolkit::detail::parseEventLine;
using toolkit::test_interface::dialogHistory;
namespace KeyCode = toolkit::KeyCode;
namespace RecordingMode = toolkit::RecordingMode;

// The layout is type in one column, then y and x in four columns each, then the key in three. A
// wider key simply runs on (-66 fits, -100 and 1000 do not), so reading takes the key from column
// 9 to the end of the line. Every case must read back to the same four values.
TEST(RecordLine, LayoutAndReadBack) {
    struct Case {
        int type, y, x, key;
        const char* line;
        const char* why;
    } cases[] = {
        {1, 100, 200, 0, "1 100 200  0", "(I1,2I4,I3)"},
        {2, 1, 1, 97, "2   1   1 97", "a typed character"},
        {2, 5, 6, 150, "2   5   6150", "Enter fills the key field"},
        {2, 5, 6, -66, "2   5   6-66", "Page Up"},
        {0, 9999, 1, 0, "09999   1  0", "the widest position"},
        {2, 5, 6, 127000, "2   5   6127000", "Delete, wider than three columns"},
        {2, 5, 6, -998, "2   5   6-998", "F5"},
        {2, 5, 6, -1003, "2   5   6-1003", "F11"},
        {2, 5, 6, -100, "2   5   6-100", "the first negative code too wide"},
        {2, 5, 6, 1000, "2   5   61000", "the first positive code too wide"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatEventLine(c.type, c.y, c.x, c.key), c.line) << c.why;
        int type = -1, y = -1, x = -1, key = -1;
        ASSERT_TRUE(parseEventLine(c.line, type, y, x, key)) << c.why;
        EXPECT_EQ(type, c.type) << c.why;
        EXPECT_EQ(y, c.y) << c.why;
        EXPECT_EQ(x, c.x) << c.why;
        EXPECT_EQ(key, c.key) << c.why;
    }
}

// A short line reads its missing fields as 0, a trailing CR is ignored, and an empty line reads as
// all zeros. Asterisks or a letter in a number field fail, and only successful reads are checked
// for values.
TEST(RecordLine, Reading) {
    struct Case {
        const char* line;
        bool ok;
        int type, y, x, key;
    } cases[] = {
        {"1  10  20", true, 1, 10, 20, 0},       // a short line reads blanks as 0
        {"3  10  20  0\r", true, 3, 10, 20, 0},  // a CR before the line end
        {"2   5   6***", false, 0, 0, 0, 0},     // asterisks of an overflowing field
        {"", true, 0, 0, 0, 0},
        {"x   5   6  0", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int type = 0, y = 0, x = 0, key = 0;
        EXPECT_EQ(parseEventLine(c.line, type, y, x, key), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(type, c.type) << c.line;
            EXPECT_EQ(y, c.y) << c.line;
            EXPECT_EQ(x, c.x) << c.line;
            EXPECT_EQ(key, c.key) << c.line;
        }
    }
}

std::vector<std::string> readLines(const char* name) {
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void writeFile(const char* name, const std::string& text) {
    std::ofstream out(name);
    out << text;
}

struct Event {
    int type;
    ScreenPoint at;
    int key;
};

// Zero-filled first, so any field NXTEVT leaves alone reads as 0.
Event nextEvent() {
    Event e{0, {}, 0};
    NXTEVT(e.type, e.at, e.key);
    return e;
}

class RecordPlaybackTest : public HeadlessScreen {
  protected:
    // The record and playback mode outlives a single call, so it is reset after each test.
    void TearDown() override { toolkit::detail::resetRecordPlayback(); }
    toolkit_testing::TemporaryCurrentFolder folder;
};

// With no Demo file present, the mode stays Live, no dialog appears, and a key reaches NXTEVT
// unchanged.
TEST_F(RecordPlaybackTest, NoFileMeansLiveInput) {
    CHECK_PLAYBACK();
    EXPECT_EQ(RecordPlaybackMode, RecordingMode::Live);
    EXPECT_TRUE(dialogHistory().empty());
    key('a');
    const Event e = nextEvent();
    EXPECT_EQ(e.type, 2);
    EXPECT_EQ(e.key, 'a');
}

// The "Record" header file is rewritten with a "Playback" header as soon as recording starts.
TEST_F(RecordPlaybackTest, RecordsThenPlaysBack) {
    writeFile("Demo03.pbk", "Record\n");
    key(KeyCode::Enter);  // answers "Start recording onto file"
    CHECK_PLAYBACK();
    EXPECT_EQ(RecordPlaybackMode, RecordingMode::Recording);
    EXPECT_EQ(dialogHistory().back().message, "Start recording onto file&Demo03.pbk");
    EXPECT_EQ(readLines("Demo03.pbk"), std::vector<std::string>{"Playback"});

    // A move is written only when it differs by 3 or more in y or x from the last written position
    // (103,100 → 104,101 is skipped). Right-button and wheel events are delivered but never
    // written. Positions outside the screen are clamped when written.
    const std::vector<std::pair<Event, bool>> script = {
        {{1, {100, 100}, 0}, true},   // press
        {{0, {102, 102}, 0}, false},  // moved 2 and 2: not written
        {{0, {103, 100}, 0}, true},   // 3 in y
        {{3, {103, 100}, 0}, true},   // release
        {{2, {103, 100}, 'a'}, true},
        {{2, {103, 100}, KeyCode::Delete}, true},
        {{2, {103, 100}, KeyCode::F5}, true},
        {{2, {103, 100}, KeyCode::F11}, true},
        {{0, {104, 101}, 0}, false},  // 1 and 1: not written
        {{0, {103, 103}, 0}, true},   // 3 in x
        {{5, {50, 50}, 0}, false},    // right button: not written
        {{7, {50, 50}, 0}, false},    // wheel
        {{1, {0, 5000}, 0}, true},    // clamped to 1..H, 1..W
    };
    for (const auto& [e, written] : script) {
        if (e.type == 2) {
            key(e.key);
        } else if (e.type == 1) {
            press(e.at.y, e.at.x);
        } else if (e.type == 3) {
            release(e.at.y, e.at.x);
        } else if (e.type == 0) {
            move(e.at.y, e.at.x);
        } else {
            otherEvent(e.type, e.at.y, e.at.x);
        }
        const Event seen = nextEvent();
        // Each event is delivered live whether or not it is written.
        EXPECT_EQ(seen.type, e.type);
    }
    const Font f = font();
    // Delete, F5 and F11 are written with codes wider than three columns, and the off-screen press
    // at (0, 5000) is written as (1, W).
    const std::vector<std::string> expected = {
        "Playback",      "1 100 100  0",
        "0 103 100  0",  "3 103 100  0",
        "2 103 100 97",  "2 103 100127000",
        "2 103 100-998", "2 103 100-1003",
        "0 103 103  0",  formatEventLine(1, 1, f.W, 0),
    };
    EXPECT_EQ(readLines("Demo03.pbk"), expected);

    // The next start replays the file.
    startScreen();
    toolkit::detail::resetRecordPlayback();
    key(KeyCode::Enter);  // answers the playback's opening alert
    CHECK_PLAYBACK();
    EXPECT_EQ(RecordPlaybackMode, RecordingMode::PlayingBack);
    EXPECT_EQ(PlaybackDelay, 5);
    EXPECT_EQ(dialogHistory().back().message,
              "Starting playback from file Demo03.pbk&&Keyboard controls:&  Q to quit&"
              "  Spacebar toggles pause and restart&  Left arrow slows down playback&"
              "  Right arrow speeds up playback&&Bell rings when mouse button is pressed.");
    // The header is skipped; each written line comes back as one event with the same type,
    // position and key. Running past the last line throws Stopped with status 0.
    for (std::size_t i = 1; i < expected.size(); ++i) {
        int type = 0, y = 0, x = 0, k = 0;
        ASSERT_TRUE(parseEventLine(expected[i], type, y, x, k));
        const Event seen = nextEvent();
        EXPECT_EQ(seen.type, type) << expected[i];
        EXPECT_EQ(seen.at, (ScreenPoint{y, x})) << expected[i];
        EXPECT_EQ(seen.key, k) << expected[i];
    }
    try {
        nextEvent();
        ADD_FAILURE() << "the end of the file did not end the program";
    } catch (const Stopped& stop) {
        EXPECT_EQ(stop.status, 0);
    }
}

// While the button is down after this press, every move is written, even 1 pixel apart. After the
// release, the 2-pixel rule applies again, so the file holds the header, the press, two moves and
// the release.
TEST_F(RecordPlaybackTest, MovesAfterAPressInTheTopStripAreAllWritten) {
    const Font f = font();
    writeFile("Demo00.pbk", "Record\n");
    key(KeyCode::Enter);
    CHECK_PLAYBACK();
    press(f.h + 4, 50);
    move(f.h + 4, 51);
    move(f.h + 5, 51);
    release(f.h + 5, 51);
    move(f.h + 6, 52);  // button up again: within 2 pixels, not written
    for (int i = 0; i < 5; ++i) nextEvent();
    const auto lines = readLines("Demo00.pbk");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], formatEventLine(0, f.h + 4, 51, 0));
    EXPECT_EQ(lines[3], formatEventLine(0, f.h + 5, 51, 0));
    EXPECT_EQ(lines[4], formatEventLine(3, f.h + 5, 51, 0));
}

// A recording the disk cannot take stops and says so, instead of a playback
// file cut short without a word; the events go on live.
TEST_F(RecordPlaybackTest, ARecordingThatCannotBeWrittenStopsAndSaysSo) {
    // Nine bytes allow only "Playback" and its newline, so the press's line fails to write.
    // Recording stops, the mode falls back to Live, the alert gives the file and the system's
    // error text, and the press is still delivered.
    writeFile("Demo00.pbk", "Record\n");
    key(KeyCode::Enter);  // answers "Start recording onto file"
    {
        testing_support::FileSizeLimit fullDisk(9);  // "Playback" and its line end, no event
        CHECK_PLAYBACK();
        press(100, 100);
        const Event e = nextEvent();
        EXPECT_EQ(e.type, 1);
    }
    EXPECT_EQ(RecordPlaybackMode, RecordingMode::Live);
    EXPECT_EQ(dialogHistory().back().message,
              "Recording stopped: cannot write to file&Demo00.pbk&File too large");
    EXPECT_EQ(readLines("Demo00.pbk"), std::vector<std::string>{"Playback"});
}

TEST_F(RecordPlaybackTest, ArrowKeysChangeThePlaybackDelay) {
    // Four moves follow the header, one for each nextEvent call below.
    writeFile("Demo07.pbk",
              "Playback\n" + std::string(10, ' ') + "\n" + formatEventLine(0, 10, 10, 0) + "\n" +
                  formatEventLine(0, 10, 10, 0) + "\n" + formatEventLine(0, 10, 10, 0) + "\n" +
                  formatEventLine(0, 10, 10, 0) + "\n");
    key(KeyCode::Enter);
    CHECK_PLAYBACK();
    // Key 140 lowers the delay by 2 but not below 1 (5 → 3 → 1 → 1), and key 138 raises it by 2.
    // Each key is taken by the playback, and nextEvent returns the next recorded move.
    const int expected[] = {3, 1, 1, 3};
    const int keys[] = {140, 140, 140, 138};
    for (int i = 0; i < 4; ++i) {
        key(keys[i]);
        nextEvent();
        EXPECT_EQ(PlaybackDelay, expected[i]) << i;
    }
}

// A test that replays a recorded path names the starting delay; at 0 the
// replay waits for nothing between the events (the keys' five-fold wait
// included), where the usual 5 ticks make every key wait 30.
TEST_F(RecordPlaybackTest, StartingDelayNamedByTheEnvironment) {
    std::string file = "Playback\n";
    for (int i = 0; i < 4; ++i) file += formatEventLine(2, 10, 10, 'a') + "\n";
    const struct {
        const char* asked;  // nullptr: not set
        int delay;
        int mostTicks;  // for the four keys
    } cases[] = {
        {nullptr, 5, 1000}, {"0", 0, 10}, {"2", 2, 1000}, {"-1", 5, 1000}, {"fast", 5, 1000},
    };
    // A non-negative number sets the delay; "-1", "fast" and an unset variable all keep the
    // default of 5. The variable is cleared right after CHECK_PLAYBACK, so only that start reads
    // it. With delay d, four keys take at least 4 * 6 * d ticks. The state is reset at the end of
    // each pass, so the next case starts over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked ? c.asked : "not set");
        writeFile("Demo07.pbk", file);
        if (c.asked)
            setenv("NIVRA_PLAYBACK_DELAY", c.asked, 1);
        else
            unsetenv("NIVRA_PLAYBACK_DELAY");
        key(KeyCode::Enter);
        CHECK_PLAYBACK();
        unsetenv("NIVRA_PLAYBACK_DELAY");
        EXPECT_EQ(PlaybackDelay, c.delay);
        int before = 0, after = 0;
        CLOCK(before);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(nextEvent().key, 'a');
        CLOCK(after);
        EXPECT_LE(after - before, c.mostTicks);
        if (c.delay > 0) {
            EXPECT_GE(after - before, 4 * 6 * c.delay);
        }
        toolkit::detail::resetRecordPlayback();
    }
}

// The Q is read before the recorded move is replayed, and it ends the program with status 0.
TEST_F(RecordPlaybackTest, QEndsThePlayback) {
    writeFile("Demo07.pbk", "Playback\n" + formatEventLine(0, 10, 10, 0) + "\n");
    key(KeyCode::Enter);
    CHECK_PLAYBACK();
    key('Q');
    try {
        nextEvent();
        ADD_FAILURE() << "Q did not end the playback";
    } catch (const Stopped& stop) {
        EXPECT_EQ(stop.status, 0);
    }
}

// Two Demo files, a header other than Playback or Record, or an empty file each raise an alert and
// stop with a non-zero status. The folder is emptied and the screen restarted for each case, so no
// earlier file is left behind.
TEST_F(RecordPlaybackTest, FaultyFilesEndTheProgramAfterAnAlert) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> files;
        const char* message;
    } cases[] = {
        {{{"Demo01.pbk", "Record\n"}, {"Demo42.pbk", "Playback\n"}},
         "You can only have one&Demo**.pbk file in directory"},
        {{{"Demo99.pbk", "Recording\n"}}, "Illegal header in playback file"},
        {{{"Demo05.pbk", ""}}, "Illegal header in playback file"},
    };
    for (const auto& c : cases) {
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            std::filesystem::remove(entry.path());
        startScreen();
        for (const auto& [name, text] : c.files) writeFile(name, text);
        key(KeyCode::Enter);
        try {
            CHECK_PLAYBACK();
            ADD_FAILURE() << c.message;
        } catch (const Stopped& stop) {
            EXPECT_NE(stop.status, 0);
            EXPECT_EQ(dialogHistory().back().message, c.message);
        }
    }
}

// F6 opens an annotation typed into the window. Backspace removes the x, Enter ends it, and
// nextEvent returns a null event. The file gets a type-5 line of zeros (a type that live recording
// never writes) and then the text padded to 60 columns, before the recorded k (key 107).
TEST_F(RecordPlaybackTest, AnnotationIsWrittenAndShownAsAComment) {
    writeFile("Demo11.pbk", "Record\n");
    key(KeyCode::Enter);
    CHECK_PLAYBACK();
    key(KeyCode::F6);  // the annotation follows, read from the window unrecorded
    key('H');
    key('x');
    key(KeyCode::Backspace);
    key('i');
    key(KeyCode::Enter);
    const Event seen = nextEvent();
    EXPECT_EQ(seen.type, 0);
    EXPECT_EQ(seen.key, 0);
    key('k');
    nextEvent();
    const auto lines = readLines("Demo11.pbk");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "5   0   0  0");
    EXPECT_EQ(lines[2], "Hi" + std::string(58, ' '));
    EXPECT_EQ(lines[3].substr(0, 1), "2");
    EXPECT_EQ(lines[3].substr(9), "107");

    // On replay the annotation line comes back as the same null event, and the text appears
    // inverted on the bottom line. The next recorded event, the k, follows.
    startScreen();
    toolkit::detail::resetRecordPlayback();
    key(KeyCode::Enter);
    CHECK_PLAYBACK();
    const Event comment = nextEvent();
    EXPECT_EQ(comment.type, 0);  // as the recording saw it
    EXPECT_EQ(comment.key, 0);
    const Font f = font();
    EXPECT_EQ(pixel(f.H - 2, f.W - 10), 0u);  // the bottom line shown inverted
    const Event next = nextEvent();
    EXPECT_EQ(next.type, 2);
    EXPECT_EQ(next.key, 'k');
}

// A redraw while recording shows the message, ends the program with status 0, and puts the
// "Record" header back, so the next start records afresh.
TEST_F(RecordPlaybackTest, RedrawEndsTheRecordingAndResetsTheFile) {
    writeFile("Demo12.pbk", "Record\n");
    key(KeyCode::Enter);
    CHECK_PLAYBACK();
    key('a');
    nextEvent();
    redrawNow();  // nothing answers the bottom-line message: it reports itself
    try {
        nextEvent();
        ADD_FAILURE() << "the redraw did not end the recording";
    } catch (const Stopped& stop) {
        EXPECT_EQ(stop.status, 0);
    }
    ASSERT_FALSE(modalTexts().empty());
    EXPECT_EQ(modalTexts().back(), "Window update not allowed during recording session");
    EXPECT_EQ(readLines("Demo12.pbk"), std::vector<std::string>{"Record"});
}

// The status line's Cancel check reads one event per call in both modes, so a
// key consumed there during the recording is consumed there in the replay too.
TEST_F(RecordPlaybackTest, CancelCheckStaysInStepWithTheRecording) {
    // The first MESSAGE finds nothing and records a null event; the second consumes the x. On
    // replay, the two calls read those same two lines, so the k is still next and progress is left
    // at -1.
    writeFile("Demo13.pbk", "Record\n");
    key(KeyCode::Enter);
    CHECK_PLAYBACK();
    int progress = -1;
    MESSAGE("/Working", progress);  // nothing pending: a null event
    key('x');
    MESSAGE("/Working", progress);  // consumes the x
    key('k');
    EXPECT_EQ(nextEvent().key, 'k');

    startScreen();
    toolkit::detail::resetRecordPlayback();
    key(KeyCode::Enter);
    CHECK_PLAYBACK();
    progress = -1;
    MESSAGE("/Working", progress);
    MESSAGE("/Working", progress);
    const Event seen = nextEvent();
    EXPECT_EQ(seen.type, 2);
    EXPECT_EQ(seen.key, 'k');
    EXPECT_EQ(progress, -1);
}

// This press is read by MESSAGE as Cancel and sets progress to -99. On replay, the recorded press
// has the same effect.
TEST_F(RecordPlaybackTest, CancelClickIsReplayed) {
    const Font f = font();
    writeFile("Demo14.pbk", "Record\n");
    key(KeyCode::Enter);
    CHECK_PLAYBACK();
    press(5, 2 * f.wb);
    int progress = 0;
    MESSAGE("/Printing", progress);
    EXPECT_EQ(progress, -99);

    startScreen();
    toolkit::detail::resetRecordPlayback();
    key(KeyCode::Enter);
    CHECK_PLAYBACK();
    progress = 0;
    MESSAGE("/Printing", progress);
    EXPECT_EQ(progress, -99);
}

}  // namespace
