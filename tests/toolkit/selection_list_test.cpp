#include "toolkit/selection_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/session.h"
#include "textio/host_path.h"
#include "toolkit/drawing.h"
#include "toolkit/events.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/text_check.h"
#include "toolkit/test_interface.h"
#include "toolkit/vocabulary.h"
#include "toolkit/widget_groundwork.h"

namespace {

using MYGRAPHDATA::graphicsState;
using namespace testing_support;
using namespace toolkit_testing;
namespace KeyCode = toolkit::KeyCode;

// Colour 9 as the screen shows it.
constexpr platform::Rgb kLightGreyPixel = platform::rgb(225, 225, 225);

// The layout of the selection box, worked out by hand, for a box at (top, left)
// with r rows of strings of length c and a short title.
struct Layout {
    int T, R, E, b0, buttonLeft, bottom, column;
    int sh, sw, swb;
    ScreenRect button(int k) const {
        const int top = b0 + k * (2 * sh + 3);
        return ScreenRect{top, buttonLeft, top + sh + 3, buttonLeft + 13 * swb};
    }
    ScreenPoint centre(const ScreenRect& r) const {
        return ScreenPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2};
    }
    ScreenPoint row(int visible) const {  // visible row 1, 2, ...
        return ScreenPoint{T + 1 + (visible - 1) * sh + sh / 2, 30};
    }
    ScreenPoint up() const { return ScreenPoint{T + column / 2, R + column / 2}; }
    ScreenPoint down() const { return ScreenPoint{bottom - column / 2, R + column / 2}; }
    ScreenPoint trackLow() const { return ScreenPoint{bottom - column - 3, R + column / 2}; }
};

Layout layoutFor(int top, int left, int r, int c) {
    const auto& s = graphicsState.smallFont;
    const auto& L = graphicsState.largeFont;
    Layout l{};
    l.sh = s.charh;
    l.sw = s.charw;
    l.swb = s.charwb;
    l.column = 2 * s.charw;
    l.T = top + L.charh + 4;
    l.R = left + c * s.charw + 2;
    l.E = std::max(l.R + l.column + 15 * s.charwb, left + L.charwb * (4 + 2));
    l.buttonLeft = l.R + l.column + (l.E - 13 * s.charwb - (l.R + l.column)) / 2;
    l.b0 = l.T + L.charh + s.charh;
    l.bottom = std::max(l.T + r * s.charh + 2, l.b0 + 8 * s.charh + 12);
    return l;
}

class SelectionList : public HeadlessScreen {
  protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        FNTSPC(graphicsState.largeSize);
        MYGRAPHDATA::colourTable.foreground = MYGRAPHDATA::colourTable.defaultForeground;
        MYGRAPHDATA::colourTable.background = MYGRAPHDATA::colourTable.defaultBackground;
        RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
        before_ = snapshot();
    }
    static std::vector<std::string> strings(int n) {
        std::vector<std::string> s;
        for (int i = 1; i <= n; ++i) s.push_back(textio::padTo("Site " + std::to_string(i), 60));
        return s;
    }
    void click(const ScreenPoint& p) { HeadlessScreen::click(p.y, p.x); }
    void pressOnly(const ScreenPoint& p) { HeadlessScreen::press(p.y, p.x); }
    // Runs the list on the scripted events; the script must end it.
    void run(std::vector<std::string>& items, std::vector<int>& flags, int& nSelected, int nSelect,
             int rows = 30) {
        SCROLL2(kTop, kLeft, rows, "Site", items, static_cast<int>(items.size()), flags, nSelected,
                nSelect);
        // Only the release of the ending press may be left.
        EXPECT_LE(platform::headless::pendingEvents(), 1u) << "the list ended before the script";
        int type = 0, key = 0;
        ScreenPoint p;
        PEEKNEXTEVENT(type, p, key);
    }
    // Shows the list with nobody to answer it, which ends it as after OK;
    // the screen is then put back as it was while the box waited.
    static void showWaiting(std::vector<std::string>& items, std::vector<int>& flags,
                            int& nSelected, int nSelect) {
        static std::vector<std::uint32_t> shown;
        shown.clear();
        toolkit::test_interface::setEventObserver([](int, const ScreenPoint&, int) {
            if (shown.empty()) shown = snapshot();
        });
        SCROLL2(kTop, kLeft, 30, "Site", items, static_cast<int>(items.size()), flags, nSelected,
                nSelect);
        toolkit::test_interface::setEventObserver(nullptr);
        ASSERT_FALSE(shown.empty());
        std::copy(shown.begin(), shown.end(), platform::backBuffer().data());
    }
    static constexpr int kTop = 40, kLeft = 20;
    std::vector<std::uint32_t> before_;
};

TEST_F(SelectionList, SingleSelectionReplacesTheChoiceAndShowsOnlyOkAndCancel) {
    auto items = strings(3);
    std::vector<int> flags(3, 0);
    int nSelected = 0;
    const Layout l = layoutFor(kTop, kLeft, 3, 50);
    click(l.row(1));
    click(l.row(3));
    click(l.centre(l.button(2)));
    run(items, flags, nSelected, 1);
    EXPECT_EQ(flags, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(nSelected, 1);
    EXPECT_EQ(snapshot(), before_) << "the screen under the box is put back";
    EXPECT_EQ(graphicsState.fontSize, 1);
}

TEST_F(SelectionList, BoxIsTallEnoughForTheButtonsAndDrawsOnlyItsButtons) {
    auto items = strings(3);
    std::vector<int> flags(3, 0);
    int nSelected = 0;
    const Layout l = layoutFor(kTop, kLeft, 3, 50);
    showWaiting(items, flags, nSelected, 1);
    // Three rows, but the box reaches below the fourth button position.
    EXPECT_EQ(l.bottom, l.b0 + 8 * l.sh + 12);
    EXPECT_EQ(pixel(l.bottom + 3, kLeft + 10), kBlack);  // outer outline
    EXPECT_EQ(pixel(l.bottom + 2, kLeft + 10), kBlack);  // and its inner line
    EXPECT_EQ(pixel(l.bottom + 4, kLeft + 10), kWhite);
    // Single selection: OK and Cancel outlined, Select all and Deselect all not drawn.
    EXPECT_EQ(pixel(l.button(2).top, l.button(2).left + 3), kBlack);
    EXPECT_EQ(pixel(l.button(3).top, l.button(3).left + 3), kBlack);
    EXPECT_EQ(pixel(l.button(0).top, l.button(0).left + 3), kLightGreyPixel);
    EXPECT_EQ(pixel(l.button(1).top, l.button(1).left + 3), kLightGreyPixel);
    EXPECT_EQ(textMismatch("     OK     ", l.button(2).top + graphicsState.smallFont.ascent + 2,
                           l.button(2).left + l.swb / 2, 0, true, false, 0),
              0);
    // The rows show the strings; the title strip is inverted (white on black).
    EXPECT_EQ(textMismatch("Site 2", l.T + 1 + l.sh + graphicsState.smallFont.ascent,
                           kLeft + 1 + l.sw / 2, 0, false, false, 0),
              0);
    EXPECT_EQ(pixel(kTop + 2, l.E - 1), 0x1E1E1Eu);  // light grey inverted
}

TEST_F(SelectionList, LimitOfTwoSelections) {
    auto items = strings(5);
    std::vector<int> flags(5, 0);
    int nSelected = 0;
    const Layout l = layoutFor(kTop, kLeft, 5, 50);
    click(l.row(1));
    click(l.row(4));
    click(l.row(5));  // a third: refused
    key(KeyCode::Enter);  // OK to the alert
    click(l.centre(l.button(2)));
    run(items, flags, nSelected, 2);
    EXPECT_EQ(flags, (std::vector<int>{1, 0, 0, 1, 0}));
    EXPECT_EQ(nSelected, 2);
    EXPECT_EQ(lastDialogMessage(), "You can select no more than  2 items");

    // Select all is not offered for a limit below the count; Deselect all is.
    showWaiting(items, flags, nSelected, 2);
    EXPECT_EQ(pixel(l.button(0).top, l.button(0).left + 3), kLightGreyPixel);
    EXPECT_EQ(pixel(l.button(1).top, l.button(1).left + 3), kBlack);
}

TEST_F(SelectionList, SelectAllDeselectAllAndCancelRestoresTheEntrySelection) {
    auto items = strings(4);
    std::vector<int> flags{0, 1, 0, 1};
    int nSelected = 2;
    const Layout l = layoutFor(kTop, kLeft, 4, 50);
    click(l.centre(l.button(1)));  // Deselect all
    click(l.row(3));
    click(l.centre(l.button(3)));  // Cancel
    run(items, flags, nSelected, 4);
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(nSelected, 2);

    click(l.centre(l.button(0)));  // Select all
    click(l.centre(l.button(2)));
    run(items, flags, nSelected, 4);
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(nSelected, 4);

    // Cancel with single selection leaves nothing selected.
    flags = {0, 0, 1, 0};
    nSelected = 1;
    click(l.centre(l.button(3)));
    run(items, flags, nSelected, 1);
    EXPECT_EQ(flags, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(nSelected, 0);
}

TEST_F(SelectionList, PagingAndStepping) {
    auto items = strings(100);
    std::vector<int> flags(100, 0);
    int nSelected = 0;
    const Layout l = layoutFor(kTop, kLeft, 30, 50);
    click(l.up());        // at row 1 nothing moves
    click(l.row(1));      // Site 1
    click(l.trackLow());  // page down: rows 30 to 59
    click(l.row(1));      // Site 30
    click(l.down());      // rows 31 to 60
    click(l.row(30));     // Site 60
    click(l.centre(l.button(2)));
    run(items, flags, nSelected, 3);
    EXPECT_EQ(nSelected, 3);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[29], 1);
    EXPECT_EQ(flags[59], 1);
}

TEST_F(SelectionList, RedrawKeepsTheSelection) {
    auto items = strings(3);
    std::vector<int> flags(3, 0);
    int nSelected = 0;
    const Layout l = layoutFor(kTop, kLeft, 3, 50);
    click(l.row(2));
    redraw();
    click(l.centre(l.button(2)));
    run(items, flags, nSelected, 1);
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(snapshot(), before_);
}

TEST_F(SelectionList, EmptyListDrawsWithoutAThumbAndEnds) {
    std::vector<std::string> items;
    std::vector<int> flags;
    int nSelected = 0;
    const Layout l = layoutFor(kTop, kLeft, 0, 0);
    click(l.trackLow());
    click(l.down());
    click(l.up());
    key(KeyCode::Enter);
    SCROLL2(kTop, kLeft, 30, "Site", items, 0, flags, nSelected, 1);
    EXPECT_EQ(nSelected, 0);
    EXPECT_EQ(snapshot(), before_);
}

TEST_F(SelectionList, WithoutAUserTheListStandsAndItsTitleIsReported) {
    // No display and nothing scripted: the box ends as after OK, so a run on
    // a server never waits for a choice that cannot come.
    auto items = strings(3);
    std::vector<int> flags{0, 1, 0};
    int nSelected = 1;
    SCROLL2(kTop, kLeft, 30, "Site", items, 3, flags, nSelected, 2);
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(nSelected, 1);
    ASSERT_FALSE(platform::headless::modalTexts().empty());
    EXPECT_EQ(platform::headless::modalTexts().back(), "Site");
    EXPECT_EQ(snapshot(), before_);
}

TEST_F(SelectionList, ShowOnlyListIgnoresRowPresses) {
    auto items = strings(3);
    std::vector<int> flags(3, 0);
    int nSelected = 0;
    const Layout l = layoutFor(kTop, kLeft, 3, 50);
    click(l.row(1));
    click(l.centre(l.button(2)));
    run(items, flags, nSelected, 0);
    EXPECT_EQ(flags, (std::vector<int>{0, 0, 0}));
}

}  // namespace
