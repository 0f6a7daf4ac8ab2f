/*
 * Free-function version of the HeadlessScreen helpers, for tests that drive the headless screen
 * without that fixture. reset restarts the platform and sets every toolkit global back to its
 * default before starting the window layer, the input functions queue RawEvents on the twin, and
 * the output functions read the back buffer and the twin's captured effects. reset must come first
 * in each test, since all the others work on the shared state it sets up. ScopedTemporaryFolder
 * makes a fresh folder the current one for the length of a scope.
 */
#include "screen_script.h"

#include <random>

#include "platform/headless.h"
#include "platform/session.h"
#include "toolkit/device_table.h"
#include "toolkit/dialog.h"
#include "toolkit/graphics_state.h"
#include "toolkit/postscript_output.h"
#include "toolkit/record_playback.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text_boxes.h"
#include "toolkit/window_start.h"

namespace screen_script {

void reset() {
    // The platform is started before its reset, and the stop handler is set before MYWINSTART
    // runs, so a stop during start-up already throws Stopped.
    platform::startHeadless(1920, 1080);
    platform::headless::reset();
    platform::headless::setStopHandler([](int status) { throw Stopped{status}; });
    // The toolkit's globals are cleared before MYWINSTART, so no font, colour, device, PostScript
    // or saved-screen state carries over from an earlier test.
    MYGRAPHDATA::graphicsState = {};
    MYGRAPHDATA::colourTable = {};
    MYGRAPHDATA::deviceTable = {};
    MYGRAPHDATA::postScriptOutput = {};
    MYSAVESCREEN::savedScreenStack = {};
    IOTOOLSINC::screenStartPending = true;
    toolkit::detail::resetRecordPlayback();
    toolkit::detail::clearDialogHistory();
    CaretVisible = false;
    int status = -1;
    // The start status is not checked here.
    MYWINSTART(status);
    INITSCREEN();
    // The first paint of the run has been seen: later ones are redraws.
    MYGRAPHDATA::graphicsState.firstPaintDone = true;
    auto& buffer = platform::backBuffer();
    buffer.fill(platform::PixelRect{0, 0, buffer.height() - 1, buffer.width() - 1},
                platform::rgb(255, 255, 255));
    // 1000 ticks move the virtual clock by 1000 * 1000 / 60, about 16667 milliseconds.
    wait(1000);  // no press of an earlier test counts as the first of a double press
}

namespace {
void push(platform::EventKind kind, int y, int x, int key = 0) {
    platform::RawEvent e;
    e.kind = kind;
    e.y = y;
    e.x = x;
    e.key = key;
    platform::headless::pushEvent(e);
}
}  // namespace

void press(int y, int x) {
    push(platform::EventKind::LeftDown, y, x);
}
void release(int y, int x) {
    push(platform::EventKind::LeftUp, y, x);
}
void click(int y, int x) {
    press(y, x);
    release(y, x);
}
void move(int y, int x) {
    push(platform::EventKind::Motion, y, x);
}
void key(int code) {
    push(platform::EventKind::Key, 0, 0, code);
}
void redraw() {
    push(platform::EventKind::Restored, 0, 0);
}
void redrawNow() {
    MYGRAPHDATA::graphicsState.redrawPending = true;
}
void otherEvent(int type, int y, int x) {
    using K = platform::EventKind;
    // Numeric codes 5 to 8; any other value falls through to WheelAway.
    const K kind = type == 5   ? K::RightDown
                   : type == 6 ? K::RightUp
                   : type == 7 ? K::WheelTowards
                               : K::WheelAway;
    push(kind, y, x);
}
void wait(int ticks) {
    platform::headless::advanceClock(ticks * 1000.0 / 60.0);
}
std::size_t pending() {
    return platform::headless::pendingEvents();
}

std::uint32_t pixel(int y, int x) {
    return platform::backBuffer().pixel(y, x);
}
// Copies width * height pixels from the buffer's start, so a before-and-after comparison covers
// the whole buffer.
std::vector<std::uint32_t> snapshot() {
    const auto& b = platform::backBuffer();
    return std::vector<std::uint32_t>(b.data(), b.data() + b.width() * b.height());
}
int beeps() {
    return platform::headless::beepCount();
}
const std::vector<std::string>& modalTexts() {
    return platform::headless::modalTexts();
}

// The folder name uses one random_device draw; if it exists already, create_directories succeeds
// anyway and the folder is reused.
ScopedTemporaryFolder::ScopedTemporaryFolder() : previous_(std::filesystem::current_path()) {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("toolkit_test_" + std::to_string(random()));
    std::filesystem::create_directories(path_);
    // Relative paths, such as the record file's, now resolve inside the new folder.
    std::filesystem::current_path(path_);
}
ScopedTemporaryFolder::~ScopedTemporaryFolder() {
    // The old folder is restored before removal, so the folder being deleted is no longer the
    // current one.
    std::filesystem::current_path(previous_);
    // Errors from remove_all go into the error code, so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Font font() {
    const auto& g = MYGRAPHDATA::graphicsState;
    const auto& m = g.current;
    return {m.charh, m.ascent, m.charw, m.charwb, m.lineSpacing, g.W, g.H};
}

}  // namespace screen_script
