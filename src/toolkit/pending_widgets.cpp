// Stand-ins for the output-device routines that the window layer calls, until
// they are built.
#include "toolkit/pending_widgets.h"

#include <string>

#include "textio/host_path.h"
#include "toolkit/device_table.h"
#include "toolkit/graphics_state.h"
#include "toolkit/postscript_output.h"

// Fills all four device-table names, padded to 25 characters. Only entry 3, the PostScript file
// device, gets a file flag plus portrait and landscape sizes. PostScript output starts inactive,
// with a base name padded to 50 characters.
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

// PPLOT and PTEXTM take their arguments and draw nothing.
void PPLOT(int, int, int) {}

void PTEXTM(std::string_view, int, int) {}
