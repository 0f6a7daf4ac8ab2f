// The probability-plot window on a display, for its display test: first a
// small result set built by hand, then a data file (the second argument)
// fitted in process with few samples by Bayesian inference and by LH moments,
// each opened as after a fit. It writes to the file named by its first
// argument (so the test knows what is on the screen and where to click):
//   "metrics h a w wb s W H"   the large font and the drawing area, once
//   "window K"                 before the K-th window opens
//   "idle N NAME t l b r ..."  when it waits after the N-th press, release,
//                              key or redraw, with the window's parts as drawn
//                              last and the OK box of the last dialog shown
//   "dialog D MESSAGE"         the D-th dialog, as it is shown
//   "done"                     at the end
#include <cstdio>
#include <optional>
#include <string>

#include "app/data_file.h"
#include "app/probability_plot.h"
#include "app/result_curves.h"
#include "app/start_up.h"
#include "app/support/hand_built_results.h"
#include "engine/run_bayes_nivra.h"
#include "toolkit/dialog.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/test_interface.h"
#include "toolkit/widget_groundwork.h"
#include "toolkit/window_start.h"

namespace {

std::FILE* out = nullptr;
std::string dataFile;
int userEvents = 0;
bool waiting = false;
std::size_t dialogsSeen = 0;

void put(const char* name, const ScreenRect& r) {
    std::fprintf(out, " %s %d %d %d %d", name, r.top, r.left, r.bottom, r.right);
}

void observe(int type, const ScreenPoint&, int) {
    const auto& dialogs = toolkit::test_interface::dialogHistory();
    for (; dialogsSeen < dialogs.size(); ++dialogsSeen)
        std::fprintf(out, "dialog %zu %s\n", dialogsSeen + 1, dialogs[dialogsSeen].message.c_str());
    if (type != 0) {
        ++userEvents;
        waiting = false;
    } else if (!waiting) {
        waiting = true;
        const auto& w = NIVRAGUIMOD::probabilityPlotWindow;
        std::fprintf(out, "idle %d", userEvents);
        put("window", w.window);
        put("titleBar", w.titleBar);
        put("plotArea", w.plotArea);
        put("legend", w.legendRect);
        put("close", w.close);
        put("save", w.save);
        put("copy", w.copy);
        put("rescale", w.rescale);
        put("plotScale", w.plotScale);
        put("ok", dialogs.empty() ? ScreenRect{} : dialogs.back().okBox);
        std::fprintf(out, "\n");
    }
    std::fflush(out);
}

void openWindow(int k) {
    std::fprintf(out, "window %d\n", k);
    std::fflush(out);
    const auto& m = MYGRAPHDATA::graphicsState.current;
    int redraw = 0;
    NIVRAGUIMOD::DRAWPROBPLOT(4 * m.charh, 5 * m.charw, redraw);
}

bool fit(int method) {
    using namespace NIVRAGUIMOD;
    int status = 0;
    std::string message;
    READNIVRAFILE(dataFile, status, message);
    if (status != 0) return false;
    floodDataSet.inferenceMethod = method;
    WRITENIVRAFILE("fitted.nvd", status, message);
    if (status != 0) return false;
    bool reportDone = false, samplingDone = false;
    RUNBAYESNIVRA("fitted.nvd", 100000.0, status, reportDone, samplingDone, message, std::nullopt,
                  std::nullopt, 2000);
    if (status != 0) return false;
    GETRESULTS(status, message);
    return status == 0;
}

void demo() {
    FNTSPC(MYGRAPHDATA::graphicsState.largeSize);
    const auto& gs = MYGRAPHDATA::graphicsState;
    const auto& m = gs.current;
    std::fprintf(out, "metrics %d %d %d %d %d %d %d\n", m.charh, m.ascent, m.charw, m.charwb,
                 m.lineSpacing, gs.W, gs.H);
    probability_plot_testing::buildHandResults();
    openWindow(1);
    for (int method : {1, 2}) {
        if (!fit(method)) {
            std::fprintf(out, "fit %d failed\n", method);
            break;
        }
        openWindow(method + 1);
    }
    std::fprintf(out, "done\n");
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    out = std::fopen(argv[1], "w");
    if (!out) return 2;
    dataFile = argv[2];
    fillEngineSeam();
    toolkit::test_interface::setEventObserver(&observe);
    WinMain(&demo);
}
