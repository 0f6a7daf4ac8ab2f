// resetToolkitState: every state of the toolkit back to how the program starts.
#include "toolkit_state.h"

#include <cstdio>

#include "toolkit/device_table.h"
#include "toolkit/dialog.h"
#include "toolkit/drop_menus.h"
#include "toolkit/graphics_state.h"
#include "toolkit/postscript_output.h"
#include "toolkit/record_playback.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/scroll_bars.h"
#include "toolkit/text_boxes.h"
#include "toolkit/widget_groundwork.h"
#include "toolkit/window_start.h"

namespace toolkit::detail {

void resetToolkitState() {
    MYGRAPHDATA::graphicsState = {};
    MYGRAPHDATA::colourTable = {};
    MYGRAPHDATA::deviceTable = {};
    if (MYGRAPHDATA::postScriptOutput.file) std::fclose(MYGRAPHDATA::postScriptOutput.file);
    MYGRAPHDATA::postScriptOutput = {};
    MYSAVESCREEN::savedScreenStack = {};
    IOTOOLSINC::screenStartPending = true;
    IOTOOLSINC::MenuKeyTable = {};
    IOTOOLSINC::scrollTrack = {};
    IOTOOLSINC::scrollSlider = {};
    CaretVisible = false;
    resetRecordPlayback();
    clearDialogHistory();
    setEventObserver(nullptr);
    resetStatusLine();
    resetTextEditor();
    resetOutputDevices();
    resetPointer();
    resetFileUnits();
    resetTextViewers();
    resetMenuPages();
}

}  // namespace toolkit::detail
