// CHECK_PLAYBACK, QV_RECORD, QV_PLAYBACK, PUTANNOTATION, GETANNOTATION.
#include "toolkit/record_playback.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "textio/replacing_file.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/modal_loop.h"
#include "toolkit/text_boxes.h"
#include "toolkit_state.h"
#include "widget_metrics.h"

namespace EventCode = toolkit::EventCode;
namespace KeyCode = toolkit::KeyCode;
namespace RecordingMode = toolkit::RecordingMode;

// CHECK_PLAYBACK chooses Live, Recording or PlayingBack. The reset and a failed write return it to
// Live.
int RecordPlaybackMode = RecordingMode::Live;
// Ticks passed to WAIT before each replayed event. The arrow keys change it during playback.
int PlaybackDelay = 5;

namespace toolkit::detail {

namespace {

// A fixed-format integer field: blanks alone read as 0, blanks around the
// digits are ignored, anything else is a read error.
bool readIntegerField(std::string_view field, int& value) {
    // For example "  12 " reads 12, a blank field reads 0, and "+7" reads 7 because a leading plus
    // is skipped. "1 2" fails, because from_chars stops at the inner blank and leaves characters
    // unread.
    const auto first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        value = 0;
        return true;
    }
    const auto last = field.find_last_not_of(' ');
    const std::string_view digits = field.substr(first, last - first + 1);
    const auto [end, error] = std::from_chars(digits.data() + (digits[0] == '+' ? 1 : 0),
                                              digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

// Type takes one column, y and x four each, and key three when it fits. A wider key is written in
// full to the end of the line, where parseEventLine reads it from column 9 onward.
std::string formatEventLine(int type, int y, int x, int key) {
    std::string line = textio::format("(I1,2I4)", {type, y, x});
    if (key >= -99 && key <= 999) {
        line += textio::fieldI(key, 3);
    } else {
        line += std::to_string(key);
    }
    return line;
}

// The outputs change only when all four fields read cleanly. A trailing CR from CRLF files is
// dropped first.
bool parseEventLine(std::string_view line, int& type, int& y, int& x, int& key) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Fields past the end of a short line read as blanks.
    auto field = [&](std::size_t start, std::size_t width) {
        return start >= line.size() ? std::string_view{} : line.substr(start, width);
    };
    int t = 0, yy = 0, xx = 0, k = 0;
    if (!readIntegerField(field(0, 1), t) || !readIntegerField(field(1, 4), yy) ||
        !readIntegerField(field(5, 4), xx) ||
        !readIntegerField(field(9, std::string_view::npos), k)) {
        return false;
    }
    type = t;
    y = yy;
    x = xx;
    key = k;
    return true;
}

}  // namespace toolkit::detail

namespace toolkit::detail {

namespace {

// Annotation text is padded to this width on the line that follows its marker line.
constexpr int kAnnotationLength = 60;
// The event type of the line that comes before an annotation's text.
constexpr int kAnnotationLine = 5;
constexpr int kCommentLength = 100;

// One recording or playback: its file, and what the recorder and the player
// keep between events.
struct Session {
    std::string fileName;
    std::unique_ptr<std::ofstream> recordFile;
    std::unique_ptr<std::ifstream> playbackFile;
    // Recorder state.
    ScreenPoint lastWritten{0, 0};
    // buttonDown is set by Click and cleared by Release. pressInTopStrip is set when the press
    // lies in the top strip, and while both hold, motion is recorded at every pixel.
    bool buttonDown = false;
    bool pressInTopStrip = false;
    // Set once a redraw ends the recording. From then on QV_RECORD writes nothing.
    bool endingRecording = false;
    // Player state: where the last replayed event was.
    ScreenPoint lastReplayed{0, 0};
};
// The single recording or playback of the run, chosen by CHECK_PLAYBACK.
Session session;

// The recording stops at a write that failed (a full disk), and says so.
void stopRecording(std::string_view failure) {
    // errno is read before the stream is destroyed and the dialog runs. A stream failure that left
    // errno at 0 reports EIO.
    const int error = errno != 0 ? errno : EIO;
    session.recordFile.reset();
    RecordPlaybackMode = RecordingMode::Live;
    int choice = 0;
    GETDIALOG(std::string(failure) + session.fileName + "&" + textio::systemReason(error), ";",
              0.2f, 0.2f, choice);
}

void writeLine(const std::string& line) {
    if (!session.recordFile) return;
    // Cleared so that stopRecording sees only this write's error.
    errno = 0;
    *session.recordFile << line << '\n';
    // The program ends without clean-up: every line must already be on disk.
    session.recordFile->flush();
    // After a failure recordFile is null, so every later writeLine returns at once.
    if (!*session.recordFile) stopRecording("Recording stopped: cannot write to file&");
}

void writeEvent(int type, const ScreenPoint& at, int key) {
    writeLine(formatEventLine(type, at.y, at.x, key));
}

// Shows "COMMENT: " followed by at most 100 characters of the trimmed text on the bottom line.
void showComment(std::string_view text) {
    const Metrics m = metrics();
    const ScreenRect line = bottomLine();
    RECPLT(1, line);
    std::string shown = "COMMENT: ";
    shown += trimmed(text).substr(0, kCommentLength);
    TXTPOS(line.top + m.a + 2, m.wb, shown, static_cast<int>(shown.size()), 1);
    RECPLT(2, line);
}

// Reads an annotation from the keyboard on the bottom line. It runs inside the
// event fetch that is recording, so its keys are read straight from the
// window (not through a modal loop) and are not recorded; nobody to type ends
// it as Enter does.
std::string readAnnotation() {
    const Metrics m = metrics();
    const ScreenRect line = bottomLine();
    RECPLT(1, line);
    PLOT(line.top, 1, 1);
    PLOT(line.top, m.W - 1, 0);
    BELL();
    const int baseline = line.top + m.a + 2;
    TXTPOS(baseline, m.wb, "Enter annotation:", 17, 1);
    std::string text;
    const int firstX = 19 * m.wb + m.w;
    for (;;) {
        if (toolkit::nobodyCanAnswer()) break;
        int type = 0, key = 0;
        ScreenPoint at;
        NEXTEVENT(type, at, key);
        if (type != EventCode::Key) continue;
        if (key == KeyCode::Enter) break;
        // Codes below 28 or above 255 are ignored.
        if (key < 28 || key > 255) continue;
        if (key == KeyCode::Backspace) {
            if (!text.empty()) {
                text.pop_back();
                // The last character is erased by writing a blank over its cell.
                TXTPOS(baseline, firstX + static_cast<int>(text.size()) * m.w, " ", 1, 0);
            }
        } else if (static_cast<int>(text.size()) >= kAnnotationLength) {
            BELL();
        } else {
            const std::string typed(1, static_cast<char>(key));
            TXTPOS(baseline, firstX + static_cast<int>(text.size()) * m.w, typed, 1, 0);
            text += typed;
        }
    }
    RECPLT(1, line);
    return text;
}

// The end of a recording spoilt by a redraw: the file waits to be recorded again.
[[noreturn]] void endRecordingOnRedraw() {
    // Set first, so any QV_RECORD call made while the program ends writes nothing. The file is
    // then rewritten with only the "Record" header, so the next CHECK_PLAYBACK records onto it
    // again.
    session.endingRecording = true;
    PROMPT("Window update not allowed during recording session");
    session.recordFile->close();
    std::ofstream again(textio::hostPath(session.fileName), std::ios::trunc);
    again << "Record\n";
    again.close();
    endProgram(0);
}

// Five ticks, or what a test that replays a recorded path asks for in
// NIVRA_PLAYBACK_DELAY: 0 replays as fast as the program takes the events.
int startingPlaybackDelay() {
    // An unset, malformed or negative value falls back to 5.
    const char* asked = std::getenv("NIVRA_PLAYBACK_DELAY");
    int delay = 0;
    if (asked && readIntegerField(asked, delay) && delay >= 0) return delay;
    return 5;
}

}  // namespace

// Click through Redraw, and every event once a recording is ending, go through QV_RECORD. Any
// other type is written as a Nothing event at the clamped position, with no distance filter.
void recordEventAlways(int& type, ScreenPoint& position, int& key) {
    if ((type >= EventCode::Click && type <= EventCode::Redraw) || session.endingRecording) {
        QV_RECORD(type, position, key);
        return;
    }
    const Metrics m = metrics();
    position.y = std::clamp(position.y, 1, m.H);
    position.x = std::clamp(position.x, 1, m.W);
    writeEvent(EventCode::Nothing, position, 0);
    session.lastWritten = position;
}

// Registered with the widget layer's resets below: it clears the session, closing both streams,
// and restores Live mode and the delay of 5.
void resetRecordPlayback() {
    session = {};
    RecordPlaybackMode = RecordingMode::Live;
    PlaybackDelay = 5;
}
const RegisteredReset recordPlaybackReset{widgetLayerResets(), &resetRecordPlayback};

}  // namespace toolkit::detail

using namespace toolkit::detail;

// Scans Demo00.pbk to Demo99.pbk. With none the run is live, and with more than one the program
// ends. A "Record" header truncates the file and writes "Playback" into it, so the next run
// replays what is recorded now. A "Playback" header replays the lines after it. Any other header
// ends the program.
void CHECK_PLAYBACK() {
    int found = 0;
    std::string last;
    for (int n = 0; n <= 99; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Demo%02d.pbk", n);
        std::error_code error;
        if (std::filesystem::exists(textio::hostPath(name), error)) {
            ++found;
            last = name;
        }
    }
    RecordPlaybackMode = RecordingMode::Live;
    if (found == 0) return;
    int choice = 0;
    if (found > 1) {
        GETDIALOG("You can only have one&Demo**.pbk file in directory", ";", 0.2f, 0.2f, choice);
        endProgram(1);
    }
    session.fileName = last;
    std::string header;
    {
        std::ifstream in(textio::hostPath(session.fileName));
        std::getline(in, header);
    }
    if (!header.empty() && header.back() == '\r') header.pop_back();
    // Only the first 20 characters of the header count, trimmed.
    header = std::string(trimmed(std::string_view(header).substr(0, 20)));
    if (header == "Record") {
        errno = 0;
        session.recordFile =
            std::make_unique<std::ofstream>(textio::hostPath(session.fileName), std::ios::trunc);
        if (!*session.recordFile) {
            stopRecording("Cannot record onto file&");
            return;
        }
        writeLine("Playback");
        // writeLine resets recordFile when the header cannot be written.
        if (!session.recordFile) return;
        GETDIALOG("Start recording onto file&" + session.fileName, ";", 0.2f, 0.2f, choice);
        RecordPlaybackMode = RecordingMode::Recording;
    } else if (header == "Playback") {
        session.playbackFile = std::make_unique<std::ifstream>(textio::hostPath(session.fileName));
        std::string skip;
        // Skips the header, so the first getline in QV_PLAYBACK reads an event.
        std::getline(*session.playbackFile, skip);
        GETDIALOG("Starting playback from file " + session.fileName +
                      "&&Keyboard controls:&"
                      "  Q to quit&"
                      "  Spacebar toggles pause and restart&"
                      "  Left arrow slows down playback&"
                      "  Right arrow speeds up playback&&"
                      "Bell rings when mouse button is pressed.",
                  ";", 0.2f, 0.2f, choice);
        RecordPlaybackMode = RecordingMode::PlayingBack;
        PlaybackDelay = startingPlaybackDelay();
    } else {
        GETDIALOG("Illegal header in playback file", ";", 0.2f, 0.2f, choice);
        endProgram(1);
    }
}

// F6 writes a marker line of type 5 with zeros, then the typed text padded to 60. The event
// becomes Nothing, so the program never sees the F6. Every other position is clamped to 1..H and
// 1..W before it is written.
void QV_RECORD(int& type, ScreenPoint& position, int& key) {
    if (!session.recordFile || session.endingRecording) return;
    const Metrics m = metrics();
    if (type == EventCode::Key && key == KeyCode::F6) {
        writeEvent(kAnnotationLine, {0, 0}, 0);
        const std::string text = readAnnotation();
        writeLine(textio::padTo(text, kAnnotationLength));
        type = EventCode::Nothing;
        key = 0;
        return;
    }
    position.y = std::clamp(position.y, 1, m.H);
    position.x = std::clamp(position.x, 1, m.W);
    switch (type) {
        case EventCode::Nothing: {
            const int dy = std::abs(position.y - session.lastWritten.y);
            const int dx = std::abs(position.x - session.lastWritten.x);
            // Motion is written only after more than 2 pixels of movement on either axis from the
            // last written point. During a press in the top strip, 1 pixel is enough. For example,
            // from (10,10) to (12,11) is skipped normally but written during such a drag.
            const bool write = (session.buttonDown && session.pressInTopStrip)
                                   ? (dy >= 1 || dx >= 1)
                                   : (dy > 2 || dx > 2);
            if (write) {
                writeEvent(EventCode::Nothing, position, 0);
                session.lastWritten = position;
            }
            break;
        }
        case EventCode::Click:
            session.buttonDown = true;
            // The top strip is every row up to one character height plus 4.
            if (position.y <= m.h + 4) session.pressInTopStrip = true;
            writeEvent(EventCode::Click, position, 0);
            session.lastWritten = position;
            break;
        case EventCode::Key:
            writeEvent(EventCode::Key, position, key);
            session.lastWritten = position;
            break;
        // Release leaves lastWritten alone, so the next motion is measured from the last written
        // press, key or move.
        case EventCode::Release:
            session.pressInTopStrip = false;
            writeEvent(EventCode::Release, position, 0);
            session.buttonDown = false;
            break;
        case EventCode::Redraw:
            endRecordingOnRedraw();
        default:
            break;
    }
}

// Each call first takes one live event. Space pauses until the next space. Q ends the program.
// Left adds 2 ticks. Right takes off 2 but never goes below 1, so 5 goes to 3, then 1, then stays
// at 1.
void QV_PLAYBACK(int& type, ScreenPoint& position, int& key) {
    // One live event of its own: pause, stop, speed. The player is the event
    // fetch of every modal loop, so it reads the window directly.
    int liveType = 0, liveKey = 0;
    ScreenPoint liveAt;
    NEXTEVENT(liveType, liveAt, liveKey);
    if (liveType == EventCode::Key) {
        if (liveKey == ' ') {
            BELL();
            for (;;) {
                int t = 0, k = 0;
                ScreenPoint at;
                NEXTEVENT(t, at, k);
                if (t == EventCode::Key && k == ' ') break;
            }
        } else if (liveKey == 'q' || liveKey == 'Q') {
            endProgram(0);
        } else if (liveKey == KeyCode::Left) {
            PlaybackDelay += 2;
        } else if (liveKey == KeyCode::Right) {
            PlaybackDelay = PlaybackDelay >= 3 ? PlaybackDelay - 2 : 1;
        }
    }
    if (PlaybackDelay > 0) WAIT(PlaybackDelay);

    std::string line;
    int t = 0, y = 0, x = 0, k = 0;
    // The end of the file or a line that does not parse ends the program normally.
    if (!session.playbackFile || !std::getline(*session.playbackFile, line) ||
        !parseEventLine(line, t, y, x, k)) {
        endProgram(0);
    }
    if (t == kAnnotationLine) {
        std::string annotation;
        if (!std::getline(*session.playbackFile, annotation)) endProgram(0);
        if (!annotation.empty() && annotation.back() == '\r') annotation.pop_back();
        showComment(annotation);
        // While recording, the program saw an empty event here; so does the replay.
        type = EventCode::Nothing;
        key = 0;
        // The pointer stays at the last replayed point, as it did while recording.
        position = session.lastReplayed;
        return;
    }
    type = t;
    position = {y, x};
    key = k;
    // A key waits a further five times the delay, so typed text replays slowly enough to follow.
    if (t == EventCode::Key && PlaybackDelay > 0) WAIT(5 * PlaybackDelay);
    if (t == EventCode::Click) BELL();
    session.lastReplayed = position;
    // The replayed position is also made the real pointer position.
    MOVEMOUSE(position);
}

void PUTANNOTATION(std::string_view text) {
    showComment(text);
}

void GETANNOTATION(std::string& text) {
    text = readAnnotation();
}
