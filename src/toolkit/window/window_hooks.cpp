#include "toolkit/window_hooks.h"

#include <cstdio>

#include "platform/session.h"
#include "toolkit/state_reset.h"

namespace toolkit {

namespace {

void writeToStandardError(std::string_view text) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void doNothing() {}

// The stand-ins until the widget layer fills the table.
constexpr WindowHooks kStandIns{
    &writeToStandardError,
    &writeToStandardError,
    &writeToStandardError,
    &doNothing,
    &doNothing,
    &doNothing,
    &doNothing,
    Recorder{
        [] { return 0; },
        [](int&, ScreenPoint&, int&) {},
        [](int&, ScreenPoint&, int&) {},
        [](int&, ScreenPoint&, int&) {},
        &doNothing,
    },
    PostScriptSink{
        [] { return false; },
        [](int, int, int) {},
        [](std::string_view, int, int) {},
        [](int, int, int, int) {},
        [](int, const ScreenRect&) {},
        [](int, int, int, bool) {},
    },
};

// Constant-initialised, so the stand-ins are in place before any code runs
// and the widgets' filling, at dynamic initialisation, is never overwritten.
constinit WindowHooks current = kStandIns;

}  // namespace

void setWindowHooks(const WindowHooks& hooks) {
    current = hooks;
}

const WindowHooks& windowHooks() {
    return current;
}

}  // namespace toolkit

namespace toolkit::detail {

void stopWithAlert(std::string_view text) {
    windowHooks().fatalStop(text);
    platform::stopProgram(1);
}

void stopWithPrompt(std::string_view text) {
    windowHooks().promptStop(text);
    platform::stopProgram(1);
}

StateResetList& windowLayerResets() {
    static StateResetList list;
    return list;
}

}  // namespace toolkit::detail
