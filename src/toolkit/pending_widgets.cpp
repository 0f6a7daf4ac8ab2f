// Stand-ins for widget-layer routines that the window layer calls; the widget
// layer replaces this file. Each modal one reports its text through the
// platform (standard error) and returns as if its first choice were taken.
#include "toolkit/pending_widgets.h"

#include <string>

#include "platform/session.h"
#include "textio/host_path.h"
#include "toolkit/device_table.h"
#include "toolkit/graphics_state.h"
#include "toolkit/postscript_output.h"

int RecordPlaybackMode = 0;

void MESSAGE(std::string_view, int&) {}

void ALERTDIALOG(std::string_view text) {
    const std::string_view trimmed = textio::trimRight(text);
    platform::reportModal(trimmed.substr(0, 350));
}

void FATAL_ERROR(std::string_view text) {
    ALERTDIALOG(text);
    FINISH();
}

void QUITDIALOG() {
    platform::reportModal("No files will be saved. Do you want to exit?");
    FINISH();
}

void PROMPT(std::string_view text) { platform::reportModal(textio::trimRight(text)); }

void CHECK_PLAYBACK() { RecordPlaybackMode = 0; }

void PRTSET() {
    using namespace MYGRAPHDATA;
    const char* names[] = {"Send to printer$P", "Metafile to clipboard$M", "Bitmap to clipboard$B",
                           "Save Postscript file"};
    for (int d = 0; d < 4; ++d) deviceTable.names[d] = textio::padTo(names[d], 25);
    deviceTable.fileDevice[3] = 1;
    deviceTable.width[3] = 544;
    deviceTable.height[3] = 480;
    deviceTable.landscapeWidth[3] = 720;
    deviceTable.landscapeHeight[3] = 480;
    postScriptOutput.baseName = textio::padTo("Postfile.", 50);
    postScriptOutput.active = false;
}

void PPLOT(int, int, int) {}

void PTEXTM(std::string_view, int, int) {}
