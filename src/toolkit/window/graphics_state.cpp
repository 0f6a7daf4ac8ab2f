/*
 * Owns the shared graphicsState and colourTable, which are reset together, and builds and releases
 * the drawing objects for a surface. CREATEMYDCOBJECTS measures the small and large fonts and
 * fills the packed values of the fixed and in-use user colours; DELETEMYDCOBJECTS clears the fixed
 * values and the font sets. Start-up failures go through ERRDUMP, which writes error.dmp and stops
 * with status 1, while GPHEND and FINISH stop with status 0.
 */
#include "toolkit/graphics_state.h"

#include <cstdio>
#include <fstream>

#include "platform/session.h"
#include "platform/text.h"
#include "textio/host_path.h"
#include "toolkit/state_reset.h"
#include "toolkit/window_constants.h"
#include "toolkit/window_hooks.h"

namespace MYGRAPHDATA {

GraphicsState graphicsState;
ColourTable colourTable;
namespace {
void resetDrawingState() {
    // Default construction also clears firstPaintDone, the pen, the surfaces and every user colour
    // slot.
    graphicsState = {};
    colourTable = {};
}
const toolkit::detail::RegisteredReset drawingStateReset{toolkit::detail::windowLayerResets(),
                                                         &resetDrawingState};
}  // namespace

platform::Rgb pixelColour(int index) {
    // Index 0 and anything outside 1 to 128 give black; an index in range whose value was never
    // filled also reads 0, which is black.
    if (index < 1 || index > ColourCount) return platform::rgb(0, 0, 0);
    const int v = colourTable.value[index];
    // Unpacks red + 256 green + 65536 blue; e.g. 33023 gives (255, 128, 0).
    return platform::rgb(v & 255, (v >> 8) & 255, (v >> 16) & 255);
}

}  // namespace MYGRAPHDATA

namespace {

using namespace MYGRAPHDATA;

int colourValue(int red, int green, int blue) {
    return red + 256 * green + 65536 * blue;
}

platform::MeasuredFont measureOrFail(int pixelHeight, bool bold, int failureCode) {
    const auto measured = platform::measureFont(platform::FontSpec{pixelHeight, bold});
    // ERRDUMP does not return, so *measured is reached only when measuring succeeded.
    if (!measured) ERRDUMP(failureCode);
    return *measured;
}

}  // namespace

void CREATEMYDCOBJECTS(int kind) {
    GraphicsState& gs = graphicsState;
    // Printer pages and metafiles use the same pixel heights as the screen.
    if (kind == 1) {
        // Other kinds keep the pixel heights from the last kind-1 call; until one is made they are
        // still 0 from the reset.
        gs.smallPixelHeight = platform::pixelHeightOfPoints(gs.smallPoints);
        gs.largePixelHeight = platform::pixelHeightOfPoints(gs.largePoints);
    }
    // Codes 3 to 6 tell which of the four measurements failed, though errorDumpText gives all four
    // the same text.
    const auto smallNormal = measureOrFail(gs.smallPixelHeight, false, 3);
    const auto smallBold = measureOrFail(gs.smallPixelHeight, true, 4);
    const auto largeNormal = measureOrFail(gs.largePixelHeight, false, 5);
    const auto largeBold = measureOrFail(gs.largePixelHeight, true, 6);

    // Fixed colour i + 1 comes from FixedColours[i]; index 0 stays unused.
    for (int i = 0; i < FixedColourCount; ++i) {
        const WINGLUECONS::Rgb& c = WINGLUECONS::FixedColours[i];
        colourTable.value[i + 1] = colourValue(c.red, c.green, c.blue);
    }
    // In-use user colours are recomputed from their slots; free slots keep the value they hold,
    // which DELETECOLOUR sets to 0.
    for (int k = 1; k <= UserColourCount; ++k) {
        const UserColourSlot& slot = colourTable.slots[k];
        if (slot.inUse != 0)
            colourTable.value[FixedColourCount + k] = colourValue(slot.red, slot.green, slot.blue);
    }
    gs.turnedText = false;

    // Each bold measurement contributes only its average width.
    gs.smallFont = FontMetricsSet{smallNormal.height, smallNormal.ascent, smallNormal.averageWidth,
                                  smallBold.averageWidth};
    gs.largeFont = FontMetricsSet{largeNormal.height, largeNormal.ascent, largeNormal.averageWidth,
                                  largeBold.averageWidth};
}

void DELETEMYDCOBJECTS() {
    // The fonts stay with the platform for the whole run; what the toolkit
    // holds of them are the measured sets, and of the colours their values.
    for (int index = 1; index <= FixedColourCount; ++index) colourTable.value[index] = 0;
    graphicsState.smallFont = FontMetricsSet{};
    graphicsState.largeFont = FontMetricsSet{};
}

void GPHEND() {
    DELETEMYDCOBJECTS();
    toolkit::windowHooks().closeOutputDevices();
    GraphicsState& gs = graphicsState;
    gs.surface = gs.windowSurface = nullptr;
    gs.className.clear();
    // The window goes with the process.
    FINISH();
}

void REGISTERMYWINDOW() {
    graphicsState.printDialogFirstUse = true;
}

void FINISH() {
    platform::stopProgram(0);
}

void BELL() {
    platform::beep();
}

// Codes 1 to 11 have set texts; any other code, e.g. 12, gives "Error number = 12".
std::string errorDumpText(int code) {
    switch (code) {
        case 1:
            return "Error registering window class";
        case 2:
            return "Error creating window";
        case 3:
        case 4:
        case 5:
        case 6:
            return "Error creating fonts";
        case 7:
            return "Error creating device context for screen save";
        case 8:
            return "Error creating device context for bitmap";
        case 9:
            return "Error creating solid pen";
        case 10:
            return "Error creating dashed pen";
        case 11:
            return "Error creating solid brush";
        default:
            return "Error number = " + std::to_string(code);
    }
}

void ERRDUMP(int code) {
    {
        // trunc replaces any earlier dump, and the inner scope closes the stream so the text is
        // flushed before the program stops.
        std::ofstream dump(textio::hostPath("error.dmp"), std::ios::trunc);
        dump << "A startup error occurred:\n\n " << errorDumpText(code) << '\n';
    }
    // A start-up that failed is reported as a failure to whoever started us.
    platform::stopProgram(1);
}
