// Copies to the clipboard and ends as the program does (through WinMain's
// stop), for the clipboard hand-over display test. Argument "text" copies a
// text, "picture" a plot through "Metafile to clipboard$M".
#include <string_view>

#include "toolkit/axes.h"
#include "toolkit/output_devices.h"
#include "toolkit/system_services.h"
#include "toolkit/window_start.h"

namespace {

bool picture = false;

void copyAndEnd() {
    if (!picture) {
        COPYTEXTCLIPBOARD("caf\xe9 handed over");
        return;
    }
    int device = 2, status = 0;
    DEVOPEN(device);
    const PlotScaling s{50.0, 0.15, 0.0, 0.0, 10.0, 2000.0};
    AXPLIN(500, 300, s, 5, 4, ScreenPoint{400, 100}, "AEP 1 in Y", "Flow (m3/s)", false);
    GPDUMP(device, status);
}

}  // namespace

int main(int argc, char** argv) {
    picture = argc > 1 && std::string_view(argv[1]) == "picture";
    WinMain(&copyAndEnd);
}
