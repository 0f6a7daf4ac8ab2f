/*
 * Keeps the colour table: the default and current foreground and background indices, plus user
 * colours placed in free slots after the 28 fixed ones. ADDCOLOUR stores a slot's components and
 * its packed value, and DELETECOLOUR clears both. CREATEMYDCOBJECTS later rebuilds the packed
 * values from the in-use slots.
 */
#include "toolkit/colours.h"

#include "toolkit/graphics_state.h"
#include "toolkit/vocabulary.h"
#include "toolkit/window_hooks.h"

using namespace MYGRAPHDATA;

void SETCOLOURVALUES() {
    colourTable.defaultForeground = colourTable.foreground = toolkit::kBlack;
    colourTable.defaultBackground = colourTable.background = toolkit::kWhite;
    colourTable.colourOption = 0;
}

void SETFORECOLOUR(int index) {
    colourTable.foreground = index;
}

void SETBACKCOLOUR(int index) {
    colourTable.background = index;
}

// Scans slots 1 to 100 for the first free one; slot k is index 28 + k, so the first colour added
// is index 29. The value is packed as red + 256 green + 65536 blue, e.g. (255, 128, 0) gives
// 33023.
int ADDCOLOUR(int red, int green, int blue) {
    for (int k = 1; k <= UserColourCount; ++k) {
        UserColourSlot& slot = colourTable.slots[k];
        if (slot.inUse != 0) continue;
        slot.red = red;
        slot.green = green;
        slot.blue = blue;
        slot.inUse = 1;
        colourTable.value[FixedColourCount + k] = red + 256 * green + 65536 * blue;
        return FixedColourCount + k;
    }
    // With every slot in use, the loop ends and control reaches stopWithAlert instead of returning
    // an index.
    toolkit::detail::stopWithAlert("f-addColour/Exceeded max number of colours");
}

void DELETECOLOUR(int index) {
    // Only user colours can be freed; any other index is left alone.
    if (index <= FixedColourCount || index > ColourCount) return;
    colourTable.value[index] = 0;
    colourTable.slots[index - FixedColourCount].inUse = 0;
}

void DELETEALLUSERCOLOURS() {
    // Frees indices 29 to 128 in turn, whether in use or not.
    for (int index = FixedColourCount + 1; index <= ColourCount; ++index) DELETECOLOUR(index);
}

void GETCOLOUROPT() {
    colourTable.colourOption = 0;
}

void MYCUSTOMSOUND() {}
