// The program's start-up, in the order the rest of the system relies on:
// flush-to-zero, the window with the title the program hands in, the fonts
// and colours, its size and place, the drawing state, the screen start-up, the
// floating-point traps of the application, and the application.
#include "toolkit/window_start.h"

#include <pmmintrin.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/session.h"
#include "platform/text.h"
#include "textio/termination.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/state_reset.h"
#include "toolkit/window_constants.h"
#include "toolkit/window_hooks.h"
#include "toolkit/window_test_interface.h"

using namespace MYGRAPHDATA;

namespace {

bool showingStopAlert = false;

std::string classNameNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char name[16];
    std::snprintf(name, sizeof name, "qvWin%02d%02d%02d", utc.tm_hour, utc.tm_min, utc.tm_sec);
    return name;
}

// Flush-to-zero while the process sets itself up; the application then runs
// with overflow, division by zero and invalid operations trapped and
// denormals kept.
void setStartUpFloatingPoint() {
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
}

void setApplicationFloatingPoint() {
    std::fesetround(FE_TONEAREST);
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_OFF);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_OFF);
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
}

// The program the report starts again to show the stop in an alert, or none
// (no display, or the alert's own start): its argument vector, whose third
// entry the report fills with what was trapped.
char* stopAlertArguments[4] = {nullptr, nullptr, nullptr, nullptr};
std::string stopAlertProgram;

void reportTrappedException(int, siginfo_t* info, void*) {
    // Only async-signal-safe calls here. Threads that trap together: the
    // first one reports, the others wait for the end of the process.
    static std::atomic<bool> reporting{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
    if (reporting.exchange(true)) {
        for (;;) pause();
    }
    const char* what = "floating-point exception";
    switch (info->si_code) {
        case FPE_FLTOVF:
            what = "floating-point overflow";
            break;
        case FPE_FLTDIV:
        case FPE_INTDIV:
            what = "division by zero";
            break;
        case FPE_FLTINV:
            what = "invalid floating-point operation";
            break;
        default:
            break;
    }
    textio::removeNamedTemporaries();
    // One write, so that the line is whole.
    char line[96];
    std::size_t length = 0;
    for (const char* part : {kFloatingPointStopHead, what, ".\n"})
        for (; *part != '\0' && length < sizeof line; ++part) line[length++] = *part;
    (void)!write(STDERR_FILENO, line, length);
    if (stopAlertArguments[0] != nullptr) {
        stopAlertArguments[2] = const_cast<char*>(what);
        execve(stopAlertArguments[0], stopAlertArguments, environ);
    }
    _exit(70);
}

std::string stopAlertText;

void showStopAlert() {
    toolkit::windowHooks().alert(stopAlertText);
    std::exit(70);
}

}  // namespace

void installFloatingPointReport(std::string_view alertProgram) {
    stopAlertProgram = std::string(alertProgram);
    if (stopAlertProgram.empty()) {
        stopAlertArguments[0] = nullptr;
    } else {
        stopAlertArguments[0] = stopAlertProgram.data();
        stopAlertArguments[1] = const_cast<char*>(kFloatingPointStopArgument);
    }
    struct sigaction action {};
    action.sa_sigaction = &reportTrappedException;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
    // A program started again from the report inherits its blocked SIGFPE.
    sigset_t trap;
    sigemptyset(&trap);
    sigaddset(&trap, SIGFPE);
    pthread_sigmask(SIG_UNBLOCK, &trap, nullptr);
}

void showFloatingPointStopIfAsked(int argc, char** argv, std::string_view title) {
    if (argc != 3 || std::string_view(argv[1]) != kFloatingPointStopArgument) return;
    stopAlertText = std::string(kFloatingPointStopHead) + argv[2] + ".";
    showingStopAlert = true;
    WinMain(&showStopAlert, title);
}

void toolkit::test_interface::resetToolkitState() {
    detail::windowLayerResets().resetAll();
    windowHooks().resetWidgets();
}

void MYWINSTART(int& status) {
    GraphicsState& gs = graphicsState;
    gs.redrawPending = false;
    gs.className = classNameNow();

    const platform::ScreenInfo screen = platform::screenInfo();
    gs.screenWidth = screen.width;
    gs.screenHeight = screen.height;
    gs.screenRect = ScreenRect{0, 0, screen.height, screen.width};
    const bool wide = screen.width > WINGLUECONS::WideScreen;
    gs.smallPoints = wide ? WINGLUECONS::WideSmallPoints : WINGLUECONS::SmallPoints;
    gs.largePoints = wide ? WINGLUECONS::WideLargePoints : WINGLUECONS::LargePoints;
    // The fonts are measured while the window is made.
    std::vector<platform::FontSpec> fonts;
    for (int points : {gs.smallPoints, gs.largePoints})
        for (bool bold : {false, true})
            fonts.push_back(platform::FontSpec{platform::pixelHeightOfPoints(points), bold});
    platform::measureFontsAhead(fonts);

    if (!platform::createWindow(gs.windowTitle, 1, 1)) ERRDUMP(2);
    gs.windowSurface = gs.surface = &platform::backBuffer();

    CREATEMYDCOBJECTS(1);
    // The large-size variable still holds 0 here: the small metrics become
    // current until the screen start-up selects the large font.
    FNTSPC(gs.largeSize);

    // The client area is made exactly 140 by 50 cells of the large font.
    gs.W = gs.savedWidth = WINGLUECONS::WindowColumns * gs.largeFont.charw;
    gs.H = gs.savedHeight = WINGLUECONS::WindowRows * gs.largeFont.charh;
    const int x = std::max((screen.width - gs.W) / 2, 10);
    const int y = std::max((screen.height - gs.H) / 2, 10);
    platform::placeWindow(x, y, gs.W, gs.H);
    platform::showWindow();

    gs.smallSize = 0;
    gs.largeSize = 1;
    gs.lastEventPosition = ScreenPoint{0, 0};
    gs.pen = ScreenPoint{0, 0};
    gs.invertMode = false;
    MYSAVESCREEN::savedScreenStack.count = 0;
    gs.pixelSizeX = screen.width > 0 ? screen.widthMm * 100 / screen.width : 0;
    gs.pixelSizeY = screen.height > 0 ? screen.heightMm * 100 / screen.height : 0;
    gs.bitsPerPixel = screen.bitsPerPixel;
    status = 0;
}

void WinMain(ApplicationEntry application, std::string_view title) {
    setStartUpFloatingPoint();
    // Without a display nobody sees the window: the twin keeps no pixels, and
    // a floating-point stop is said on standard error alone. With one, the
    // program is started again to show it in an alert (not from that alert).
    const bool display = platform::openDisplay();
    if (!display) platform::startHeadless(1920, 1080, false);
    installFloatingPointReport(display && !showingStopAlert ? "/proc/self/exe" : "");
    graphicsState.windowTitle = std::string(title);

    int status = 0;
    MYWINSTART(status);
    INITSCREEN();
    REGISTERMYWINDOW();
    for (int k = 1; k <= UserColourCount; ++k) colourTable.slots[k].inUse = 0;
    setApplicationFloatingPoint();
    // The 10 ms timer of the platform delivers the null events.
    application();
    FINISH();
}

int MAIN__() {
    setApplicationFloatingPoint();
    return 1;
}
