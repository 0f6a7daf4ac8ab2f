// The window layer's shared drawing state, read directly by the whole user
// interface, and its start-up objects: fonts, colours, the stop, the beep and
// the start-up error file.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/back_buffer.h"
#include "toolkit/screen_types.h"
#include "toolkit/vocabulary.h"
#include "toolkit/window_constants.h"

namespace MYGRAPHDATA {

// One set of the fixed-pitch font's measures, in pixels.
struct FontMetricsSet {
    int charh = 0;  // character height
    int ascent = 0;
    int charw = 0;   // average character width
    int charwb = 0;  // bold average character width
};

// The current set, with the line spacing that FNTSPC sets.
struct CurrentFontMetrics : FontMetricsSet {
    int lineSpacing = 0;
};

struct GraphicsState {
    std::string className;    // "qvWin" and the UTC time of start-up as hhmmss
    std::string windowTitle;  // Latin-1
    // The surface all drawing goes to: the window's back buffer, or another
    // buffer while an output device is open.
    platform::BackBuffer* surface = nullptr;
    platform::BackBuffer* windowSurface = nullptr;
    int W = 0, H = 0;                     // the drawing area, (0, 0) to (H, W)
    int savedWidth = 0, savedHeight = 0;  // set by a restore or maximise
    int screenWidth = 0, screenHeight = 0;
    ScreenRect screenRect;
    int smallPoints = WINGLUECONS::SmallPoints, largePoints = WINGLUECONS::LargePoints;
    int smallPixelHeight = 0, largePixelHeight = 0;  // em heights of the two sizes
    FontMetricsSet smallFont, largeFont;
    CurrentFontMetrics current;
    int fontSize = 0;  // current FontSize: 0 small, 1 large
    // The two FontSize values, held in variables that callers pass to FNTSZE
    // and FNTSPC.
    int smallSize = 0, largeSize = 0;
    ScreenPoint pen;
    bool invertMode = false;
    bool turnedText = false;
    bool redrawPending = false;
    bool firstPaintDone = false;
    ScreenPoint lastEventPosition;
    int pixelSizeX = 0, pixelSizeY = 0;  // hundredths of a millimetre per pixel
    int bitsPerPixel = 0;
    bool printDialogFirstUse = true;
};

struct UserColourSlot {
    int red = 0, green = 0, blue = 0;
    int inUse = 0;
    int unused = 0;
};

inline constexpr int FixedColourCount = 28;
inline constexpr int UserColourCount = 100;
inline constexpr int ColourCount = FixedColourCount + UserColourCount;

struct ColourTable {
    // Colour values red + 256 green + 65536 blue, by index 1 to 128 (0 unused).
    std::array<int, ColourCount + 1> value{};
    int defaultForeground = toolkit::kBlack, defaultBackground = toolkit::kWhite;
    int foreground = toolkit::kBlack, background = toolkit::kWhite;
    int colourOption = 0;
    std::array<UserColourSlot, UserColourCount + 1> slots{};  // slot k is index 28 + k
};

extern GraphicsState graphicsState;
extern ColourTable colourTable;

// The colour value of an index as a pixel; an index outside 1 to 128 is black.
platform::Rgb pixelColour(int index);

}  // namespace MYGRAPHDATA

// Creates the fonts (measures the small and large sets), the fixed colours
// and the user colours in use on the current surface; kind 1 is the window.
void CREATEMYDCOBJECTS(int kind);
// Releases what CREATEMYDCOBJECTS made: the fixed colours and the measured
// font sets (CREATEMYDCOBJECTS makes them again).
void DELETEMYDCOBJECTS();
// Full teardown: the drawing objects, any open output device and the window's
// surfaces released, then the program ends with status 0.
[[noreturn]] void GPHEND();
// Marks the print set-up as not yet done.
void REGISTERMYWINDOW();
// Ends the program at once with exit status 0: no message, no clean-up.
[[noreturn]] void FINISH();
// The standard exclamation beep.
void BELL();
// Writes "error.dmp" in the current folder with the text of a start-up error
// code and stops the program with a failure status.
[[noreturn]] void ERRDUMP(int code);
// The text ERRDUMP writes for a code.
std::string errorDumpText(int code);
