// The headless screen as the toolkit's tests drive it: scripted events in,
// pixels and captured effects out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_types.h"

namespace screen_script {

// A fresh screen: blank buffer, empty script, default fonts and colours, live
// mode, no dialog history.
void reset();

void press(int y, int x);
void release(int y, int x);
void click(int y, int x);
void move(int y, int x);
void key(int code);
// A restore of the window: a null event, then the redraw at the next call.
void redraw();
// The redraw at the very next event call, as after a resize.
void redrawNow();
// A right-button (5, 6) or wheel (7, 8) event.
void otherEvent(int type, int y, int x);
std::size_t pending();
// Lets the virtual clock run on by ticks of 1/60 s.
void wait(int ticks);

std::uint32_t pixel(int y, int x);
// A copy of the whole buffer, to compare before and after.
std::vector<std::uint32_t> snapshot();
int beeps();
const std::vector<std::string>& modalTexts();

// The program's stop, thrown by the headless twin with the exit status.
using Stopped = platform::headless::ProgramStop;

// Runs a test in a fresh temporary folder (the record file lives in the
// current folder) and goes back afterwards.
class ScopedTemporaryFolder {
  public:
    ScopedTemporaryFolder();
    ~ScopedTemporaryFolder();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path previous_, path_;
};

// Metrics of the current font, for layouts.
struct Font {
    int h, a, w, wb, s, W, H;
};
Font font();

}  // namespace screen_script
