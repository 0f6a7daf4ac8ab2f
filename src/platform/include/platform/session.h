// The platform session: either the one window on a display (GTK 3 on X11) or
// the headless twin. Everything above this layer is written once and runs in
// both; only the twin's scripting (headless.h) is the tests' own.
//
// Index
//   start-up and mode      openDisplay, startHeadless, isHeadless, windowCanBeSeen
//   screen and window      screenSize, createWindow, placeWindow, showWindow
//   back buffer            backBuffer, present, drawingDone
//   events                 RawEvent, nextEvent
//   services               beep, elapsedMilliseconds, the wall clock, clipboard,
//                          file dialogs, pointer, reportModal, stopProgram
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/back_buffer.h"

namespace platform {

// --- start-up and mode -------------------------------------------------------

// Opens the display through GTK's X11 backend, loading the GTK part first;
// false when there is none (no DISPLAY, no server answering, or the GTK part
// missing beside the program), and the caller then starts the headless twin.
bool openDisplay();
// Starts the headless twin with a screen of the given size. Without pixels
// (the program where there is no display: nobody can see them) the back
// buffer stays empty and text opens no font, its metrics being known, so
// drawing costs next to nothing and loads no GUI library.
void startHeadless(int screenWidth = 1920, int screenHeight = 1080, bool keepPixels = true);
bool isHeadless();
// False on the twin without pixels, where nobody can see the window (the
// program where there is no display); true on a display and on a twin whose
// pixels a test reads.
bool windowCanBeSeen();

// --- screen and window ---------------------------------------------------------

struct ScreenInfo {
    int width = 0, height = 0;      // pixels
    int widthMm = 0, heightMm = 0;  // physical size
    int bitsPerPixel = 24;
};
ScreenInfo screenInfo();

// Creates the one window (hidden) with a client area and back buffer of the
// given size. The title is Latin-1. False when the window cannot be made.
bool createWindow(std::string_view latin1Title, int clientWidth, int clientHeight);
// Places the window's top-left corner on the screen and sizes its client area.
void placeWindow(int x, int y, int clientWidth, int clientHeight);
void showWindow();
// Client-area point (y, x) in screen coordinates.
void clientToScreen(int& y, int& x);

// --- back buffer ----------------------------------------------------------------

BackBuffer& backBuffer();
// Shows the changed part of the back buffer in the window now.
void present();
// Called after drawing: presents at most every 50 ms, so that the status line
// moves during a long computation while no event is read.
void drawingDone();

// --- events ------------------------------------------------------------------------

enum class EventKind {
    Timer,   // a null event of the 10 ms timer
    Motion,  // pointer moved to (y, x)
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    WheelTowards,  // towards the user
    WheelAway,
    Key,           // a key with its KeyCode in key
    KeyNull,       // a key that gives no code of its own
    StopKey,       // F12: the program stops at once
    Resized,       // client area now width x height
    Restored,      // back from minimised
    Moved,         // client's top-left now at screen (y, x)
    CloseRequest,  // close box, Alt+F4
};

struct RawEvent {
    EventKind kind = EventKind::Timer;
    int y = 0, x = 0;
    int key = 0;
    int width = 0, height = 0;
};

// The next event. With wait it blocks until one is there (the timer makes
// that at most about 10 ms); without, it returns nothing when none is queued.
std::optional<RawEvent> nextEvent(bool wait);

// --- services -------------------------------------------------------------------

void beep();
// Milliseconds since the session started. In the twin a virtual clock that
// moves 10 ms at every reading, so busy waits end at once.
double elapsedMilliseconds();

// The wall clock: the system's, in the twin also unless a test has set it
// (headless::setWallClock), from when it runs with the virtual clock.
double secondsSince1970();
struct LocalTime {
    int year = 0, month = 0, day = 0;  // month 1 to 12
    int hour = 0, minute = 0, second = 0;
};
// The wall clock's time in the machine's time zone.
LocalTime localTime();

void setClipboardText(std::string_view latin1);
// The clipboard's plain text (Latin-1), or nothing when it holds none.
std::optional<std::string> clipboardText();

// OpenNew also takes a name that does not exist yet (asking whether to
// create it); SaveNew is the save dialog for a caller that refuses an
// existing name itself, so it asks nothing about one.
enum class FileDialogKind { Open, OpenNew, Save, SaveNew };
struct FileFilter {
    std::string name;                   // Latin-1
    std::vector<std::string> patterns;  // "*.nvd"; "*.*" means all files
};
// A modal file dialog over the window; the chosen full path, or nothing on
// Cancel. Save asks before it replaces an existing file, SaveNew does not.
std::optional<std::string> chooseFile(FileDialogKind kind, const std::vector<FileFilter>& filters,
                                      std::string_view latin1Title = {});

// Puts the mouse pointer at a screen point.
void warpPointer(int screenY, int screenX);

// A modal widget that cannot wait for a user (the twin) reports its text
// here: it goes to the twin's log as given, and to standard error with every
// lineBreak character (when not 0) printed as a line break.
void reportModal(std::string_view latin1, char lineBreak = 0);

// Ends the program with the status; the clipboard is handed over first so a
// copy outlives the program where a clipboard manager runs.
[[noreturn]] void stopProgram(int status);

}  // namespace platform
