// The session on a display (through the GTK part, gtk/display.cpp) and its
// headless twin.
//
// Index
//   state          Session
//   mode           openDisplay, startHeadless
//   window         createWindow, placeWindow, showWindow, clientToScreen
//   presentation   present, drawingDone
//   events         nextEvent
//   services       clock, wall clock, beep, clipboard, file dialogs, pointer, modal texts, stop
//   twin scripting platform::headless
#include "platform/session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>

#include "gtk_part.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/latin1.h"
#include "session_detail.h"

namespace platform {

namespace {

// The mode is None until openDisplay or startHeadless runs. ensureStarted turns None into
// Headless, so a service used before openDisplay succeeds makes the session a twin.
enum class Mode { None, Display, Headless };

// drawingDone presents at most once per this interval, so a burst of drawing steps doesn't push
// the buffer to the window each time.
constexpr double kPresentMilliseconds = 50.0;
// A twin that has had no scripted event for an hour of virtual time is stuck
// in a loop that waits for a user: end it rather than spin for ever.
constexpr long kMaxIdleNullEvents = 360000;

// The one process-wide session. The display fields serve the GTK path. The twin fields hold
// scripted input and record what the program asked for, so tests can read it back.
struct Session {
    Mode mode = Mode::None;
    // What the program draws into. The GTK part reaches it through displayHost; in the twin it
    // gets a size only when pixels are kept.
    BackBuffer buffer;
    // Input events. With a display the GTK part appends to it through displayHost; in the twin
    // pushEvent, pressKey and click do.
    std::deque<RawEvent> queue;
    ScreenInfo screen;

    // display
    bool windowMade = false;
    // openDisplay resets this, so steadyMilliseconds counts from the moment the display opened.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastPresent = start;

    // twin
    bool keepsPixels = true;
    // Twin time. It advances by kTimerMilliseconds on each elapsedMilliseconds call and on each
    // idle wait in nextEvent, and by any amount through advanceClock.
    double virtualMilliseconds = 0.0;
    // Counts consecutive waits that found the queue empty. Taking any event resets it.
    long idleNullEvents = 0;
    // A wall clock set by a test, and the virtual time when it was set.
    std::optional<double> wallClockSet;
    double virtualMillisecondsAtSet = 0.0;
    std::optional<std::string> clipboard;
    bool clipboardRefused = false;
    // chooseFile hands these out in order and returns nullopt once they run out.
    std::deque<std::optional<std::string>> dialogAnswers;
    std::vector<headless::FileDialogCall> dialogCalls;
    // While false, recordProgramStart tells startProgram the start is handled, so nothing is run.
    bool runPrograms = false;
    std::vector<headless::ProgramStart> starts;
    std::vector<std::string> modalTexts;
    int beeps = 0;
    std::vector<std::pair<int, int>> pointerMoves;
    // Stays (-1, -1) until placeWindow runs in the twin.
    std::pair<int, int> windowPosition{-1, -1};
    // stopProgram calls this with the status in the twin before it exits.
    std::function<void(int)> stopHandler;
};

Session& session() {
    static Session s;
    return s;
}

// Most entries go through here. So the first one called without a successful openDisplay starts a
// twin with startHeadless's default arguments.
Session& ensureStarted() {
    Session& s = session();
    if (s.mode == Mode::None) startHeadless();
    return s;
}

double steadyMilliseconds() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now() - session().start).count();
}

// Three callbacks that let the GTK part reach the buffer and the event queue without seeing
// Session.
detail::DisplayHost displayHost() {
    return detail::DisplayHost{
        []() -> BackBuffer& { return session().buffer; },
        [](const RawEvent& e) { session().queue.push_back(e); },
        [] { return session().queue.empty(); },
    };
}

}  // namespace

// --- mode ----------------------------------------------------------------------------

bool openDisplay() {
    Session& s = session();
    // Calling again once a display is open does nothing.
    if (s.mode == Mode::Display) return true;
    // With no display named there is none to open, and GTK stays unloaded.
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    detail::GtkPart* gtk = detail::loadGtkPart();
    // On failure the mode is left as it was, and the caller gets false.
    if (!gtk || !gtk->openDisplay(displayHost(), s.screen)) return false;
    s.mode = Mode::Display;
    s.start = std::chrono::steady_clock::now();
    return true;
}

void startHeadless(int screenWidth, int screenHeight, bool keepPixels) {
    Session& s = session();
    s.mode = Mode::Headless;
    s.keepsPixels = keepPixels;
    // The millimetre sizes assume 96 pixels per inch: width * 25.4 / 96, in integers. 1024 pixels
    // give 260096 / 960, truncated to 270 mm.
    s.screen = ScreenInfo{screenWidth, screenHeight, screenWidth * 254 / 960,
                          screenHeight * 254 / 960, 24};
}

bool isHeadless() {
    return ensureStarted().mode == Mode::Headless;
}

bool windowCanBeSeen() {
    const Session& s = ensureStarted();
    // A twin without pixels has no visible window; with a display this is always true.
    return s.mode != Mode::Headless || s.keepsPixels;
}

ScreenInfo screenInfo() {
    return ensureStarted().screen;
}

// --- window ----------------------------------------------------------------------------

bool createWindow(std::string_view latin1Title, int clientWidth, int clientHeight) {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) {
        // A pixel-less twin keeps an empty buffer, which drawText treats as nothing to draw.
        if (s.keepsPixels) s.buffer = BackBuffer(clientWidth, clientHeight);
        return true;
    }
    // The buffer is sized before the window exists, so the GTK part finds it ready through
    // displayHost.
    s.buffer = BackBuffer(clientWidth, clientHeight);
    // windowMade gates present and clientToScreen, which do nothing until a window exists.
    s.windowMade = detail::gtkPart().createWindow(latin1Title, clientWidth, clientHeight);
    return s.windowMade;
}

void placeWindow(int x, int y, int clientWidth, int clientHeight) {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) {
        if (s.keepsPixels) s.buffer.resize(clientWidth, clientHeight);
        // The twin records the last position for windowPosition; the client size only resizes the
        // buffer.
        s.windowPosition = {x, y};
        return;
    }
    detail::gtkPart().placeWindow(x, y, clientWidth, clientHeight);
}

void showWindow() {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) return;
    detail::gtkPart().showWindow();
}

void clientToScreen(int& y, int& x) {
    Session& s = ensureStarted();
    // Without a window, and in the twin, the coordinates are left unchanged.
    if (s.mode == Mode::Headless || !s.windowMade) return;
    detail::gtkPart().clientToScreen(y, x);
}

// --- presentation -----------------------------------------------------------------------

BackBuffer& backBuffer() {
    return ensureStarted().buffer;
}

void present() {
    Session& s = ensureStarted();
    if (s.mode != Mode::Display || !s.windowMade) return;
    detail::gtkPart().present(s.buffer.takeDirty());
    // Stamped after each present, including those nextEvent makes, so drawingDone's interval
    // counts from the last actual present.
    s.lastPresent = std::chrono::steady_clock::now();
}

void drawingDone() {
    Session& s = session();
    if (s.mode != Mode::Display) return;
    using namespace std::chrono;
    // A drawing step presents only after 50 ms have passed since the last present. Otherwise the
    // pixels wait for the next nextEvent or a later drawingDone.
    if (duration<double, std::milli>(steady_clock::now() - s.lastPresent).count() >=
        kPresentMilliseconds)
        present();
}

// --- events -------------------------------------------------------------------------------

std::optional<RawEvent> nextEvent(bool wait) {
    Session& s = ensureStarted();
    if (s.mode == Mode::Display) {
        // Whatever was drawn is shown before waiting for input.
        present();
        if (wait) detail::gtkPart().waitForEvent();
    } else if (s.queue.empty() && wait) {
        // An empty twin queue with wait yields a null event after advancing virtual time one timer
        // step. Without wait it falls through and returns nullopt.
        s.virtualMilliseconds += detail::kTimerMilliseconds;
        // Only consecutive null events count: any queued event resets the counter below, so a twin
        // that keeps receiving input never ends here.
        if (++s.idleNullEvents > kMaxIdleNullEvents) {
            reportModal("No event came for an hour without a display; the program ends.");
            stopProgram(1);
        }
        return RawEvent{};
    }
    if (s.queue.empty()) return std::nullopt;
    s.idleNullEvents = 0;
    RawEvent e = s.queue.front();
    s.queue.pop_front();
    return e;
}

// --- services -------------------------------------------------------------------------------

double elapsedMilliseconds() {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) {
        // Each call advances twin time, so a loop that polls the clock still makes progress
        // without events.
        s.virtualMilliseconds += detail::kTimerMilliseconds;
        return s.virtualMilliseconds;
    }
    return steadyMilliseconds();
}

double secondsSince1970() {
    Session& s = ensureStarted();
    // A test-set wall clock moves with twin time. Set to 1000 s at virtual 500 ms, it reads 1002 s
    // at virtual 2500 ms. Unset, or with a display, the system clock is used.
    if (s.mode == Mode::Headless && s.wallClockSet)
        return *s.wallClockSet + (s.virtualMilliseconds - s.virtualMillisecondsAtSet) / 1000.0;
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

LocalTime localTime() {
    // floor before the conversion, so 1.9 s past a second boundary still names that second, and
    // negative times round down.
    const std::time_t now = static_cast<std::time_t>(std::floor(secondsSince1970()));
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0; LocalTime gets the calendar year and a month
    // from 1.
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

void beep() {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) {
        ++s.beeps;
        return;
    }
    detail::gtkPart().beep();
}

void setClipboardText(std::string_view latin1) {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) {
        s.clipboard = std::string(latin1);
        return;
    }
    detail::gtkPart().setClipboardText(latin1);
}

std::optional<std::string> clipboardText() {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) return s.clipboard;
    return detail::gtkPart().clipboardText();
}

std::optional<std::string> chooseFile(FileDialogKind kind, const std::vector<FileFilter>& filters,
                                      std::string_view latin1Title) {
    Session& s = ensureStarted();
    std::string title(latin1Title);
    // SaveNew counts as a save for the default title.
    const bool save = kind == FileDialogKind::Save || kind == FileDialogKind::SaveNew;
    if (title.empty()) title = save ? "Save As" : "Open";
    if (s.mode == Mode::Headless) {
        // Each twin call is recorded with its resolved title before an answer is taken, so tests
        // see calls even when no answer was queued.
        s.dialogCalls.push_back({kind, filters, title});
        if (s.dialogAnswers.empty()) {
            // With no scripted answer the twin reports the call on stderr and acts as a cancelled
            // dialog.
            std::fprintf(stderr, "%s: no file chosen (no display)\n", title.c_str());
            return std::nullopt;
        }
        std::optional<std::string> answer = s.dialogAnswers.front();
        s.dialogAnswers.pop_front();
        return answer;
    }

    return detail::gtkPart().chooseFile(kind, filters, title);
}

void warpPointer(int screenY, int screenX) {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) {
        s.pointerMoves.emplace_back(screenY, screenX);
        return;
    }
    detail::gtkPart().warpPointer(screenY, screenX);
}

void reportModal(std::string_view latin1, char lineBreak) {
    Session& s = ensureStarted();
    // The text is always echoed to stderr in UTF-8, with a display too, with each lineBreak
    // character turned into a newline. The twin keeps the original Latin-1 text, without that
    // replacement.
    std::string utf8 = latin1ToUtf8(latin1);
    if (lineBreak != 0) std::replace(utf8.begin(), utf8.end(), lineBreak, '\n');
    std::fprintf(stderr, "%s\n", utf8.c_str());
    std::fflush(stderr);
    if (s.mode == Mode::Headless) s.modalTexts.emplace_back(latin1);
}

void stopProgram(int status) {
    Session& s = session();
    // The twin's handler sees the status first. If it returns, the program still exits below.
    if (s.mode == Mode::Headless && s.stopHandler) s.stopHandler(status);
    // Whatever we last put on the clipboard, text or picture; GTK does nothing
    // when it no longer owns the clipboard or no manager runs.
    if (s.mode == Mode::Display) detail::gtkPart().storeClipboard();
    std::fflush(nullptr);
    std::exit(status);
}

namespace detail {

bool recordProgramStart(const std::vector<std::string>& arguments, const std::string& folder,
                        bool wait) {
    Session& s = ensureStarted();
    // With a display nothing is recorded and startProgram runs the program. In the twin every
    // start is recorded, and it runs only after setRunPrograms(true).
    if (s.mode != Mode::Headless) return false;
    s.starts.push_back({arguments, folder, wait});
    return !s.runPrograms;
}

bool twinKeepsPixels() {
    const Session& s = session();
    // Same answer as windowCanBeSeen, but through session(), so asking never starts a twin.
    return s.mode != Mode::Headless || s.keepsPixels;
}

}  // namespace detail

// --- twin scripting -----------------------------------------------------------------------------

namespace headless {

void reset() {
    // Clears scripted input and recorded calls. It keeps the mode, virtual time, window position,
    // stop handler and buffer size.
    Session& s = ensureStarted();
    s.queue.clear();
    s.idleNullEvents = 0;
    s.wallClockSet.reset();
    s.clipboard.reset();
    s.clipboardRefused = false;
    s.dialogAnswers.clear();
    s.dialogCalls.clear();
    s.runPrograms = false;
    s.starts.clear();
    s.modalTexts.clear();
    s.beeps = 0;
    s.pointerMoves.clear();
    // The buffer is painted white and its dirty mark dropped, so the next test starts from a
    // blank, unchanged window.
    s.buffer.fill(PixelRect{0, 0, s.buffer.height() - 1, s.buffer.width() - 1}, rgb(255, 255, 255));
    s.buffer.takeDirty();
}

void pushEvent(const RawEvent& event) {
    ensureStarted().queue.push_back(event);
}

void pressKey(unsigned keysym, unsigned modifiers) {
    // One key can give several raw events; all are queued in order.
    for (const RawEvent& e : translateKey(keysym, modifiers)) pushEvent(e);
}

void click(int y, int x) {
    RawEvent e;
    e.y = y;
    e.x = x;
    e.kind = EventKind::LeftDown;
    pushEvent(e);
    e.kind = EventKind::LeftUp;
    // Both events share one position, so a click is a press and a release at one pixel with
    // nothing queued between them.
    pushEvent(e);
}

std::size_t pendingEvents() {
    return ensureStarted().queue.size();
}

void advanceClock(double milliseconds) {
    ensureStarted().virtualMilliseconds += milliseconds;
}

void setWallClock(std::optional<double> secondsSince1970) {
    Session& s = ensureStarted();
    s.wallClockSet = secondsSince1970;
    // The virtual time of setting is remembered, so secondsSince1970 adds only what passes
    // afterwards. nullopt returns to the system clock.
    s.virtualMillisecondsAtSet = s.virtualMilliseconds;
}

void setClipboard(std::optional<std::string> latin1) {
    ensureStarted().clipboard = std::move(latin1);
}
std::optional<std::string> clipboard() {
    return ensureStarted().clipboard;
}
void refuseClipboard(bool refused) {
    ensureStarted().clipboardRefused = refused;
}
bool clipboardRefused() {
    return ensureStarted().clipboardRefused;
}

void answerNextFileDialog(std::optional<std::string> path) {
    ensureStarted().dialogAnswers.push_back(std::move(path));
}
const std::vector<FileDialogCall>& fileDialogCalls() {
    return ensureStarted().dialogCalls;
}

void setRunPrograms(bool run) {
    ensureStarted().runPrograms = run;
}
const std::vector<ProgramStart>& programStarts() {
    return ensureStarted().starts;
}

const std::vector<std::string>& modalTexts() {
    return ensureStarted().modalTexts;
}
int beepCount() {
    return ensureStarted().beeps;
}
const std::vector<std::pair<int, int>>& pointerMoves() {
    return ensureStarted().pointerMoves;
}
std::pair<int, int> windowPosition() {
    return ensureStarted().windowPosition;
}

void setStopHandler(std::function<void(int)> handler) {
    ensureStarted().stopHandler = std::move(handler);
}

}  // namespace headless

}  // namespace platform
