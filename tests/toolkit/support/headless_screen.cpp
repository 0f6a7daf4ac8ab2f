/*
 * Implements the HeadlessScreen fixture's static helpers over the headless platform twin. Each
 * input helper turns a scripted action into a RawEvent at (y, x) window pixels and pushes it on
 * the twin's queue, except redrawNow, which sets the toolkit's redrawPending flag directly and
 * queues nothing. The output helpers read the shared back buffer, the twin's counters and captured
 * texts, and the toolkit's graphics state and dialog history. startScreen must run before any of
 * them, because it restarts the twin and the toolkit and whitens the buffer that every pixel check
 * reads.
 */
#include "toolkit/support/headless_screen.h"

#include <filesystem>
#include <fstream>

#include "platform/picture.h"
#include "toolkit/dialog.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/twin_start.h"
#include "toolkit/test_interface.h"
#include "toolkit/vocabulary.h"

namespace testing_support {

void HeadlessScreen::startScreen(int screenWidth, int screenHeight) {
    // ASSERT_EQ in a void function returns from startScreen only, so on a nonzero start status the
    // buffer is left unwhitened and the test goes on with a recorded failure.
    ASSERT_EQ(startToolkitOnTwin(screenWidth, screenHeight, true), 0);
    // The rectangle is inclusive, so its bottom and right are height - 1 and width - 1; this
    // covers the whole buffer, not just the window.
    buffer().fill(platform::PixelRect{0, 0, buffer().height() - 1, buffer().width() - 1}, kWhite);
}

namespace {
void push(platform::EventKind kind, int y, int x, int key = 0) {
    platform::headless::pushEvent(platform::RawEvent{kind, y, x, key});
}
}  // namespace

void HeadlessScreen::press(int y, int x) {
    push(platform::EventKind::LeftDown, y, x);
}
void HeadlessScreen::release(int y, int x) {
    push(platform::EventKind::LeftUp, y, x);
}
// Queues two events, so pending() grows by 2 for each click.
void HeadlessScreen::click(int y, int x) {
    press(y, x);
    release(y, x);
}
void HeadlessScreen::move(int y, int x) {
    push(platform::EventKind::Motion, y, x);
}
// Key events carry no position; (0, 0) fills the fields.
void HeadlessScreen::key(int code) {
    push(platform::EventKind::Key, 0, 0, code);
}
void HeadlessScreen::redraw() {
    push(platform::EventKind::Restored, 0, 0);
}
// Unlike redraw, nothing is queued, so pending() does not count it, and the next event call sees
// the redraw before any queued event.
void HeadlessScreen::redrawNow() {
    MYGRAPHDATA::graphicsState.redrawPending = true;
}
void HeadlessScreen::otherEvent(int type, int y, int x) {
    namespace EventCode = toolkit::EventCode;
    using K = platform::EventKind;
    // Any type other than the right-button and towards-wheel codes maps to WheelAway.
    const K kind = type == EventCode::RightDown      ? K::RightDown
                   : type == EventCode::RightUp      ? K::RightUp
                   : type == EventCode::WheelTowards ? K::WheelTowards
                                                     : K::WheelAway;
    push(kind, y, x);
}
std::size_t HeadlessScreen::pending() {
    return platform::headless::pendingEvents();
}
void HeadlessScreen::wait(int ticks) {
    // Ticks are sixtieths of a second turned into milliseconds, so wait(60) advances the clock by
    // 1000.0 and wait(1) by about 16.67.
    platform::headless::advanceClock(ticks * 1000.0 / 60.0);
}

// Delete is pressed oldLength times after Home, so oldLength must be at least the old text's
// length or its tail stays in front of nothing and behind the new text.
void HeadlessScreen::answerString(const std::string& text, int oldLength) {
    key(toolkit::KeyCode::Home);
    for (int i = 0; i < oldLength; ++i) key(toolkit::KeyCode::Delete);
    // The cast keeps bytes above 127 as codes 128 to 255 instead of negative values.
    for (char c : text) key(static_cast<unsigned char>(c));
    key(toolkit::KeyCode::Enter);
}

void HeadlessScreen::answerDialog(char letter) {
    // A zero letter sends Enter alone, which confirms the label already chosen.
    if (letter != 0) key(letter);
    key(toolkit::KeyCode::Enter);
}

platform::BackBuffer& HeadlessScreen::buffer() {
    return platform::backBuffer();
}
platform::Rgb HeadlessScreen::pixel(int y, int x) {
    return buffer().pixel(y, x);
}
std::vector<platform::Rgb> HeadlessScreen::snapshot() {
    const platform::BackBuffer& b = buffer();
    return std::vector<platform::Rgb>(b.data(), b.data() + b.width() * b.height());
}
// Scans rows top to bottom and each row left to right, so the points come sorted by y, then x.
std::vector<ScreenPoint> HeadlessScreen::inkedPixels() {
    std::vector<ScreenPoint> points;
    const platform::BackBuffer& b = buffer();
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(y, x) != kWhite) points.push_back(ScreenPoint{y, x});
    return points;
}
int HeadlessScreen::beeps() {
    return platform::headless::beepCount();
}
const std::vector<std::string>& HeadlessScreen::modalTexts() {
    return platform::headless::modalTexts();
}
std::string HeadlessScreen::lastDialogMessage() {
    const auto& history = toolkit::test_interface::dialogHistory();
    // An empty history gives the empty string rather than reading back() of an empty vector.
    return history.empty() ? std::string() : history.back().message;
}

std::string HeadlessScreen::savePng(const std::string& name, const std::string& png) {
    // The folder sits beside NIVRA_RUNTIME_DIR, and create_directories does nothing when it exists
    // already.
    const std::filesystem::path folder =
        std::filesystem::path(NIVRA_RUNTIME_DIR) / ".." / "screens";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / (name + ".png");
    // The temporary stream writes the bytes and is closed at the end of the statement, before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << png;
    return path.string();
}

void HeadlessScreen::saveScreen(const std::string& name) {
    const auto& gs = MYGRAPHDATA::graphicsState;
    // The picture is cut to the window's W by H from the larger back buffer.
    savePng(name, platform::picturePng(platform::backBuffer(), gs.W, gs.H));
}

HeadlessScreen::Font HeadlessScreen::font() {
    const auto& g = MYGRAPHDATA::graphicsState;
    const auto& m = g.current;
    // The order must match Font's fields h, a, w, wb, s, W, H.
    return {m.charh, m.ascent, m.charw, m.charwb, m.lineSpacing, g.W, g.H};
}

}  // namespace testing_support
