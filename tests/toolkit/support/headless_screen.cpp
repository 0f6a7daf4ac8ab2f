#include "toolkit/support/headless_screen.h"

#include "platform/session.h"
#include "toolkit/device_table.h"
#include "toolkit/graphics_state.h"
#include "toolkit/postscript_output.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/widget_services.h"
#include "toolkit/window_start.h"

namespace testing_support {

void HeadlessScreen::startScreen(int screenWidth, int screenHeight) {
    platform::startHeadless(screenWidth, screenHeight);
    platform::headless::reset();
    platform::headless::setStopHandler(
        [](int status) { throw platform::headless::ProgramStop{status}; });
    MYGRAPHDATA::graphicsState = {};
    MYGRAPHDATA::colourTable = {};
    MYGRAPHDATA::deviceTable = {};
    MYGRAPHDATA::postScriptOutput = {};
    MYSAVESCREEN::savedScreenStack = {};
    IOTOOLSINC::screenStartPending = true;
    int status = -1;
    MYWINSTART(status);
    ASSERT_EQ(status, 0);
    INITSCREEN();
    buffer().fill(platform::PixelRect{0, 0, buffer().height() - 1, buffer().width() - 1}, kWhite);
}

platform::BackBuffer& HeadlessScreen::buffer() {
    return platform::backBuffer();
}

std::vector<ScreenPoint> HeadlessScreen::inkedPixels() {
    std::vector<ScreenPoint> points;
    const platform::BackBuffer& b = buffer();
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(y, x) != kWhite) points.push_back(ScreenPoint{y, x});
    return points;
}

std::vector<platform::Rgb> HeadlessScreen::snapshot() {
    const platform::BackBuffer& b = buffer();
    return std::vector<platform::Rgb>(b.data(), b.data() + b.width() * b.height());
}

}  // namespace testing_support
