// What the window layer asks of the widgets above it, as a table of functions
// the widget layer fills as the program loads: the fatal stops, the alert, the
// quit question of the close box, the recorder of the event fetch, the output
// devices, the PostScript plot file the drawing primitives write to while it
// is open, and the reset of the widgets' state. The window layer includes no
// widget header and calls the widgets only through this table, as the engine
// reaches the user interface only through its seam.
//
// Until the table is filled each entry has a plain stand-in: the stops and the
// alert write their text to standard error, the rest do nothing, nothing is
// recorded or played back, and no PostScript file is ever open.
#pragma once

#include <string_view>

#include "toolkit/screen_types.h"

namespace toolkit {

// The PostScript plot file; every entry but active is called only while it is
// open, in place of drawing on the window.
struct PostScriptSink {
    bool (*active)();
    void (*plot)(int y, int x, int pen);                    // PLOT
    void (*text)(std::string_view text, int n, int bold);   // TEXTM (n not negative)
    void (*dashedLine)(int y1, int x1, int y2, int x2);     // DSHLIN
    void (*rectangle)(int mode, const ScreenRect& rect);    // RECPLT, modes 0 to 2
    void (*circle)(int y, int x, int radius, bool filled);  // DRWCIRCLE
};

// The recorder: the event fetch (NXTEVT and the modal loop's) hands out
// recorded events while playing back and writes live ones while recording.
struct Recorder {
    int (*mode)();                                                     // RecordPlaybackMode
    void (*record)(int& type, ScreenPoint& position, int& key);        // QV_RECORD
    void (*recordAlways)(int& type, ScreenPoint& position, int& key);  // every event, null ones too
    void (*replay)(int& type, ScreenPoint& position, int& key);        // QV_PLAYBACK
    void (*checkPlayback)();  // CHECK_PLAYBACK, last of the screen start-up
};

struct WindowHooks {
    // The alert, then the end of the program with status 1 (FATAL_ERROR).
    void (*fatalStop)(std::string_view text);
    // The text on the status line until acknowledged, then the end of the
    // program with status 1.
    void (*promptStop)(std::string_view text);
    void (*alert)(std::string_view text);  // ALERTDIALOG
    void (*quitQuestion)();                // QUITDIALOG
    void (*setUpOutputDevices)();          // PRTSET
    void (*closeOutputDevices)();          // what GPHEND lets go of
    void (*resetWidgets)();                // the widget layer's state, for resetToolkitState
    Recorder recorder;
    PostScriptSink postScript;
};

// The widget layer fills the table once, as the program loads.
void setWindowHooks(const WindowHooks& hooks);
const WindowHooks& windowHooks();

}  // namespace toolkit

namespace toolkit::detail {

// The window layer's own calls on the stops: each ends the program with
// status 1 even if the hook returned.
[[noreturn]] void stopWithAlert(std::string_view text);
[[noreturn]] void stopWithPrompt(std::string_view text);

}  // namespace toolkit::detail
