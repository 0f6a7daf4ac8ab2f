// The window behind the dialogs.
#include "app/window_behind.h"

#include "toolkit/saved_screen.h"

namespace NIVRAGUIMOD::detail {

namespace {

// Made on first use: the main window sets itself as the program loads.
std::function<void()>& windowBehind() {
    static std::function<void()> draw;
    return draw;
}

}  // namespace

void setWindowBehind(const std::function<void()>& draw) {
    windowBehind() = draw;
}

void drawWindowBehind() {
    if (windowBehind()) windowBehind()();
}

void drawWindowBehindPlot() {
    RESTORESCREENAREA();
    drawWindowBehind();
}

}  // namespace NIVRAGUIMOD::detail
