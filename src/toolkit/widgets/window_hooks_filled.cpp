// The widgets' side of the window layer's hooks (toolkit/window_hooks.h),
// filled as the program loads. The library's link options name
// toolkitWindowHooksFilled, so every program that links the widgets links
// this file and runs its filling before main.
#include "toolkit/alerts.h"
#include "toolkit/output_devices.h"
#include "toolkit/postscript_output.h"
#include "toolkit/record_playback.h"
#include "toolkit/text_boxes.h"
#include "toolkit/window_hooks.h"
#include "toolkit_state.h"

namespace {

void promptThenStop(std::string_view text) {
    PROMPT(text);
    toolkit::detail::endProgram(1);
}

constexpr toolkit::WindowHooks kWidgetHooks{
    &FATAL_ERROR,
    &promptThenStop,
    &ALERTDIALOG,
    &QUITDIALOG,
    &PRTSET,
    &toolkit::detail::resetOutputDevices,
    [] { toolkit::detail::widgetLayerResets().resetAll(); },
    toolkit::Recorder{
        [] { return RecordPlaybackMode; },
        &QV_RECORD,
        &toolkit::detail::recordEventAlways,
        &QV_PLAYBACK,
        &CHECK_PLAYBACK,
    },
    toolkit::PostScriptSink{
        [] { return MYGRAPHDATA::postScriptOutput.active; },
        &PPLOT,
        &PTEXTM,
        &toolkit::detail::postScriptDashedLine,
        &toolkit::detail::postScriptRectangle,
        &PDRWCIRCLE,
    },
};

}  // namespace

extern "C" const bool toolkitWindowHooksFilled = (toolkit::setWindowHooks(kWidgetHooks), true);
