// The scroll bar: its frame and buttons, the slider's share of the track, and
// one press on the bar as a drag, a jump or a step.
#include "toolkit/scroll_bars.h"

#include <gtest/gtest.h>

#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"

namespace {

using namespace testing_support;
using IOTOOLSINC::scrollSlider;
using IOTOOLSINC::scrollTrack;

// A list area with its first baseline at 100 and its last at 300, right edge
// 500; the large font (height 15, ascent 11, width 8) is current.
class ScrollBars : public HeadlessScreen {
  protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        SCRBOX(ScreenRect{100, 200, 300, 500}, down_, up_);
    }
    // A pixel inside a step button, clear of its frame and arrow.
    static platform::Rgb buttonInside(const ScreenPoint& at) {
        return pixel(at.y - font().a + 2, at.x + 2);
    }
    ScreenPoint down_, up_;
};

TEST_F(ScrollBars, FrameButtonsAndTrack) {
    EXPECT_EQ(up_, (ScreenPoint{100, 500}));
    EXPECT_EQ(down_, (ScreenPoint{300, 500}));
    // From the up button's bottom (100 - 11 + 15) to the down button's top (300 - 11).
    EXPECT_EQ(scrollTrack, (ScreenRect{105, 501, 288, 515}));
    EXPECT_EQ(pixel(88, 300), kBlack);   // the frame's top, at 100 - 11 - 1
    EXPECT_EQ(pixel(106, 300), kBlack);  // the header line, 5 x 15 / 4 below it
    EXPECT_EQ(pixel(180, 517), kBlack);  // the column's right side, 2 x 8 + 2 beyond 499
    // The up arrow's shaft runs down the button's middle column.
    EXPECT_EQ(pixel(96, 508), kBlack);
    DRAWSLIDER(1, 20, 10);
    saveScreen("toolkit_scroll_bar");
    EXPECT_STOPS_WITH(DRWSCROLL(up_, "L"), "f-drwscroll/Invalid string");
}

TEST_F(ScrollBars, SliderShowsTheVisibleShare) {
    struct Case {
        int first, total, visible;
        ScreenRect slider;
        const char* why;
    } cases[] = {
        {1, 5, 10, {105, 501, 288, 515}, "fewer items than rows: the whole track"},
        // 10 x 183 / 20 = 91 high; (91 x 10) / 10 = 91 down.
        {11, 20, 10, {196, 501, 287, 515}, "the second half"},
        {1, 20, 10, {105, 501, 196, 515}, "the first half"},
        {1, 0, 10, {105, 501, 288, 515}, "an empty list"},
    };
    for (const auto& c : cases) {
        DRAWSLIDER(c.first, c.total, c.visible);
        EXPECT_EQ(scrollSlider, c.slider) << c.why;
        EXPECT_EQ(pixel(c.slider.top + 1, 508), kBlack) << c.why << ": shown inverted";
    }
    // On a track 100 pixels high, 11 of 20 rows by 10: 50 high, 50 down.
    scrollTrack = ScreenRect{400, 501, 500, 515};
    DRAWSLIDER(11, 20, 10);
    EXPECT_EQ(scrollSlider.top, 450);
    EXPECT_EQ(scrollSlider.bottom - scrollSlider.top, 50);
}

TEST_F(ScrollBars, OnePositionIgnoresSliderAndTrack) {
    DRAWSLIDER(1, 5, 10);
    for (const ScreenPoint at : {ScreenPoint{150, 508}, ScreenPoint{280, 508}}) {
        bool stepped = true, jumped = true;
        int q = 1;
        press(at.y + 50, at.x);  // would be a drag's move
        RESCRL(stepped, jumped, at, q, 1, up_, down_);
        EXPECT_EQ(q, 1);
        EXPECT_FALSE(stepped);
        EXPECT_FALSE(jumped);
        EXPECT_EQ(pending(), 1u) << "no event was read";
        platform::headless::reset();
    }
}

TEST_F(ScrollBars, DragMovesByTheFreeTrack) {
    // Slider 91 high at the top of the 183-pixel track: 92 pixels free for
    // 11 positions.
    DRAWSLIDER(1, 20, 10);
    HISCROLL(up_);  // q = 1 shows the back button inverted
    const auto before = snapshot();
    move(170, 508);
    move(196, 508);  // 46 down: 46 x 11 / 92 = 5.5, 6 steps
    release(196, 508);
    bool stepped = true, jumped = false;
    int q = 1;
    RESCRL(stepped, jumped, ScreenPoint{150, 508}, q, 11, up_, down_);
    EXPECT_EQ(q, 7);
    EXPECT_TRUE(jumped);
    EXPECT_FALSE(stepped);
    EXPECT_EQ(buttonInside(up_), kWhite) << "the back button answers again";
    HISCROLL(up_);
    EXPECT_EQ(snapshot(), before) << "the outline is gone, the pen copies again";
    EXPECT_FALSE(MYGRAPHDATA::graphicsState.invertMode);

    // Dragged past the end: the slider stops at the track's bottom, q at r.
    move(900, 508);
    release(900, 508);
    RESCRL(stepped, jumped, ScreenPoint{150, 508}, q, 11, up_, down_);
    EXPECT_EQ(q, 11);
    EXPECT_EQ(buttonInside(down_), kBlack) << "the forward button is shown disabled";
}

TEST_F(ScrollBars, PressInTheTrackJumpsInProportion) {
    struct Case {
        int first, q, y, expected;
        const char* why;
    } cases[] = {
        // Slider 105-196: 1 + nint((250 - 196) x 10 / 92) = 1 + 6.
        {1, 1, 250, 7, "below the slider"},
        // Slider 196-287: nint((150 - 105) x 11 / 91) = nint(5.44).
        {11, 11, 150, 5, "above the slider"},
    };
    for (const auto& c : cases) {
        DRAWSLIDER(c.first, 20, 10);
        bool stepped = false, jumped = false;
        int q = c.q;
        RESCRL(stepped, jumped, ScreenPoint{c.y, 508}, q, 11, up_, down_);
        EXPECT_EQ(q, c.expected) << c.why;
        EXPECT_TRUE(jumped) << c.why;
    }
}

TEST_F(ScrollBars, StepButtonsMoveOneAndShowTheEnds) {
    DRAWSLIDER(1, 20, 10);
    const ScreenPoint onForward{down_.y - 2, down_.x + 3}, onBack{up_.y - 2, up_.x + 3};
    bool stepped = false, jumped = false;
    int q = 10;
    RESCRL(stepped, jumped, onForward, q, 11, up_, down_);
    EXPECT_EQ(q, 11);
    EXPECT_TRUE(stepped);
    EXPECT_EQ(buttonInside(down_), kBlack) << "forward stays inverted at r";
    RESCRL(stepped, jumped, onForward, q, 11, up_, down_);
    EXPECT_EQ(q, 11) << "at r only the back button answers";
    EXPECT_FALSE(stepped);
    RESCRL(stepped, jumped, onBack, q, 11, up_, down_);
    EXPECT_EQ(q, 10);
    EXPECT_EQ(buttonInside(down_), kWhite) << "leaving the end turns its button back";
    EXPECT_TRUE(INSCROLL(up_, onBack));
    EXPECT_FALSE(INSCROLL(up_, ScreenPoint{up_.y + 20, up_.x}));
}

}  // namespace
