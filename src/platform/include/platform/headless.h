// Scripting the headless twin: what a test (or a batch run on a server) puts
// in place of the user. The twin draws into the same back buffer as the
// window; events come from a scripted queue, time from a virtual clock, and
// the clipboard, file dialogs, program starts, beeps and the program's stop
// are captured.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/session.h"

namespace platform::headless {

// Forgets everything scripted and captured and clears the back buffer (the
// twin must be started).
void reset();

void pushEvent(const RawEvent& event);
// A key press as the window would see it (X key symbol and modifier mask),
// run through the same translation as a real key.
void pressKey(unsigned keysym, unsigned modifiers = 0);
void click(int y, int x);  // left down and up
std::size_t pendingEvents();

void advanceClock(double milliseconds);
// Sets the wall clock (seconds since 1970, UTC); it then runs with the virtual
// clock. Nothing: the system's clock again, as after reset.
void setWallClock(std::optional<double> secondsSince1970);

void setClipboard(std::optional<std::string> latin1);
std::optional<std::string> clipboard();
// While refused, a picture cannot be put on the clipboard (as when another
// program holds it); reset ends it.
void refuseClipboard(bool refused);
bool clipboardRefused();

// The next file dialog returns this path (nothing: Cancel). Unscripted dialogs
// are cancelled.
void answerNextFileDialog(std::optional<std::string> path);
struct FileDialogCall {
    FileDialogKind kind;
    std::vector<FileFilter> filters;
    std::string title;
};
const std::vector<FileDialogCall>& fileDialogCalls();

struct ProgramStart {
    std::vector<std::string> arguments;  // the program first
    std::string folder;
    bool waited;
};
// By default the twin records program starts without running them; tests of
// the starting itself let them run.
void setRunPrograms(bool run);
const std::vector<ProgramStart>& programStarts();

const std::vector<std::string>& modalTexts();
int beepCount();
// Pointer positions set (screen coordinates, y then x).
const std::vector<std::pair<int, int>>& pointerMoves();
// Where the window was placed on the screen, (x, y) of its top-left corner.
std::pair<int, int> windowPosition();

// Called by stopProgram instead of ending the process; it must not return
// (tests throw ProgramStop).
struct ProgramStop {
    int status;
};
void setStopHandler(std::function<void(int)> handler);

}  // namespace platform::headless
