// The event record, the menu bar of a menu-bar string and the menu check.
#include "forms/form_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/support/forms_screen.h"
#include "support/forms_screen.h"
#include "textio/host_path.h"
#include "toolkit/graphics_state.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace IOTOOLSLIB;
using MYGRAPHDATA::graphicsState;
using textio::trimRight;
namespace KeyCode = toolkit::KeyCode;

// The main window's bar, with an empty item in the Option menu.
const char* const kMainBar =
    "|File;New;Open$O;Save$S;Save as;Exit$x"
    "|Option;Plot frequency curve$P;Plot parameter distributions$d;;View report file$r;Edit "
    "data$E"
    "|?Help;Help$H;About";

// Fixture helpers that turn the out-parameters of DRAWMENUBAR and CHECKMENUEVENT into return
// values. The point helpers read menuBar.titleRects, so they describe whichever bar was drawn
// last.
class FormEvents : public forms_testing::FormsScreen {
  protected:
    // Draws a bar and returns its height.
    static int draw(std::string_view menuString, std::string_view title = "") {
        // Starts at -1 so that a blank bar's height of 0 can be told apart from a value the call
        // never wrote.
        int height = -1;
        DRAWMENUBAR(menuString, title, height);
        return height;
    }
    // m counts from 1, and the result is the centre of the title as (y, x), row first. For
    // example, a rect with top 2, bottom 20, left 10 and right 50 gives {11, 30}.
    static ScreenPoint titlePoint(int m) {
        const ScreenRect& t = menuBar.titleRects[static_cast<std::size_t>(m - 1)];
        return ScreenPoint{(t.top + t.bottom) / 2, (t.left + t.right) / 2};
    }
    // The middle of item k of menu m's drop list (small font rows under the title).
    static ScreenPoint itemPoint(int m, int k) {
        const ScreenRect& t = menuBar.titleRects[static_cast<std::size_t>(m - 1)];
        // The row pitch is one and a half small-font heights. With a charh of 12, s is 18, so item
        // 3 is centred at t.bottom + 1 + 36 + 9. The x is always 10 pixels in from the title's
        // left edge.
        const int s = graphicsState.smallFont.charh * 3 / 2;
        return ScreenPoint{t.bottom + 1 + (k - 1) * s + s / 2, t.left + 10};
    }
    // Starts both at -1; the tests expect (0, 0) when nothing is chosen.
    static std::pair<int, int> check(EventRecord& event) {
        int menu = -1, item = -1;
        CHECKMENUEVENT(event, menu, item);
        return {menu, item};
    }
};

// Each case is traced by its reason. The third case shows that a trailing "|" adds a menu whose
// title and drop string are both empty.
TEST_F(FormEvents, TheStringIsSplitIntoTitlesAndDropStrings) {
    const struct {
        std::string menuString;
        std::vector<std::string> titles, drops;
        const char* why;
    } cases[] = {
        {kMainBar,
         {"File", "Option", "Help"},
         {"New;Open$O;Save$S;Save as;Exit$x",
          "Plot frequency curve$P;Plot parameter distributions$d;;View report file$r;Edit data$E",
          "Help$H;About"},
         "later \";\" stay in the drop string; the \"?\" of a right-hand title is taken off"},
        {"|Help", {"Help"}, {""}, "a menu without \";\" has an empty drop string"},
        {"before|A;x;y|", {"A", ""}, {"x;y", ""}, "text before the first \"|\" is ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_GT(draw(c.menuString), 0);
        ASSERT_EQ(menuBar.menuCount, static_cast<int>(c.titles.size()));
        for (std::size_t m = 0; m < c.titles.size(); ++m) {
            // Titles and drop strings are stored padded, so they are trimmed before comparing.
            EXPECT_EQ(trimRight(menuBar.titles[m]), c.titles[m]);
            EXPECT_EQ(trimRight(menuBar.drops[m]), c.drops[m]);
            EXPECT_EQ(menuBar.titles[m].size(), 100u);
            EXPECT_EQ(menuBar.drops[m].size(), 300u);
        }
    }
}

// The bar alone is charh + 5 high. A caption adds a second strip of charh + 6, which gives 2 *
// charh + 11 in all.
TEST_F(FormEvents, TheBarIsDrawnWithItsCaption) {
    const auto& m = graphicsState.current;
    EXPECT_EQ(draw(kMainBar), m.charh + 5);
    EXPECT_EQ(pixel(1, 1), testing_support::kBlack);
    EXPECT_EQ(draw(kMainBar, "Site: Murrumbidgee at Wagga Wagga"), 2 * m.charh + 11);
    EXPECT_EQ(trimRight(menuBar.titleBuffer), "Site: Murrumbidgee at Wagga Wagga");
    forms_testing::saveScreen("forms_main_menu_bar");
}

TEST_F(FormEvents, ABlankBarDrawsNothingAndChoosesNothing) {
    draw(kMainBar);
    // The buffer is whitened after a real bar, so any ink left by the blank draw would show up in
    // inkedPixels.
    buffer().fill(platform::PixelRect{0, 0, buffer().height() - 1, buffer().width() - 1},
                  testing_support::kWhite);
    EXPECT_EQ(draw(std::string(200, ' ')), 0);
    EXPECT_EQ(menuBar.menuCount, 0);
    EXPECT_TRUE(inkedPixels().empty());
    // titleRects may still hold menu 1 of the earlier bar, but with menuCount 0 a press there
    // chooses nothing.
    const ScreenPoint title = titlePoint(1);
    EventRecord press{1, 0, title.y, title.x};
    EXPECT_EQ(check(press), std::make_pair(0, 0));
    // A key event is filled as type, key, y, x. Ctrl+R chooses nothing here because no menu is
    // left to own it.
    EventRecord key{2, -82, 5, 6};
    EXPECT_EQ(check(key), std::make_pair(0, 0));
    // The event the check did not use comes back unchanged.
    EXPECT_EQ(key.type, 2);
    EXPECT_EQ(key.y, 5);
}

// Exactly 100 title characters and 300 drop characters are kept whole; one more of either stops
// the program.
TEST_F(FormEvents, LengthLimitsOfTitlesAndDropStrings) {
    draw("|" + std::string(100, 'T') + ";" + std::string(300, 'd'));
    EXPECT_EQ(menuBar.titles[0], std::string(100, 'T'));
    EXPECT_EQ(menuBar.drops[0], std::string(300, 'd'));
    EXPECT_FATAL(draw("|" + std::string(101, 'T')),
                 "f-drawMenuBar/Too many characters in menu string");
    EXPECT_FATAL(draw("|T;" + std::string(301, 'd')),
                 "f-drawMenuBar/Too many characters in drop string");
}

// Empty items are not counted, for a Ctrl shortcut as for a click.
TEST_F(FormEvents, CtrlShortcuts) {
    // In the Option menu the shown items are Plot frequency curve (1), Plot parameter
    // distributions (2), View report file (3) and Edit data (4). The ";;" item takes no number.
    draw(kMainBar);
    const struct {
        int key, menu, item;
        const char* why;
    } cases[] = {
        {-82, 2, 3, "Ctrl+R: View report file, after the empty item"},
        {-69, 2, 4, "Ctrl+E: Edit data"},
        {-79, 1, 2, "Ctrl+O: Open"},
        {-81, 0, 0, "Ctrl+Q: no menu uses it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EventRecord key{2, c.key, 40, 50};
        EXPECT_EQ(check(key), std::make_pair(c.menu, c.item));
        EXPECT_EQ(key.type, 2) << "a shortcut never moves the event, so it keeps its type";
    }
}

TEST_F(FormEvents, ClickOnAnItem) {
    draw(kMainBar);
    const ScreenPoint title = titlePoint(2);
    // The queued release over the Option title and the click on the third shown row are the input
    // that CHECKMENUEVENT reads after the press passed to it.
    release(title.y, title.x);
    const ScreenPoint third = itemPoint(2, 3);  // the empty item is not shown
    click(third.y, third.x);
    EventRecord press{1, 0, title.y, title.x};
    EXPECT_EQ(check(press), std::make_pair(2, 3));
    // When an item is chosen the press keeps its type 1.
    EXPECT_EQ(press.type, 1);
}

TEST_F(FormEvents, AListClosedWithoutAChoiceLeavesNoClick) {
    draw(kMainBar);
    const ScreenPoint title = titlePoint(1);
    release(title.y, title.x);
    // This click is far from both the bar and the list, so the list closes with no choice.
    click(500, 700);
    EventRecord press{1, 0, title.y, title.x};
    EXPECT_EQ(check(press), std::make_pair(0, 0));
    // The press is cleared to type 0, so the caller does not also treat it as a click.
    EXPECT_EQ(press.type, 0);

    EventRecord away{1, 0, 400, 300};  // a press below the bar is the caller's
    EXPECT_EQ(check(away), std::make_pair(0, 0));
    EXPECT_EQ(away.type, 1);
}

TEST_F(FormEvents, ShortenedCaption) {
    // The window is made exactly 80 character widths wide, and the caption limit follows from that
    // width.
    graphicsState.W = 80 * graphicsState.current.charw;
    const std::string longTitle = "Title " + std::string(94, 'x') + "END";  // 103
    int height = 0;
    DRAWMENUBAR(kMainBar, longTitle, height, true);
    // The 103-character caption becomes "..." plus its last 72 characters (from index 31), which
    // is 75 characters in all. A 78-character caption still fits as it is.
    EXPECT_EQ(trimRight(menuBar.titleBuffer), "..." + longTitle.substr(103 - 72));
    const std::string fits(78, 'y');
    DRAWMENUBAR(kMainBar, fits, height, true);
    EXPECT_EQ(trimRight(menuBar.titleBuffer), fits);
    // The shorten argument is left out here, so the whole caption is kept.
    DRAWMENUBAR(kMainBar, longTitle, height);
    EXPECT_EQ(trimRight(menuBar.titleBuffer), longTitle) << "without shorten";
}

TEST_F(FormEvents, WaitNextEventFillsTheRecord) {
    // One click and one Ctrl+R key are queued before the record is read.
    click(30, 40);
    key(KeyCode::ctrl('R'));
    EventRecord& event = currentEvent;
    WAITNEXTEVENT(event);
    EXPECT_EQ(event.type, 1);
    EXPECT_EQ(event.y, 30);
    EXPECT_EQ(event.x, 40);
    WAITNEXTEVENT(event);
    // An event of type 3 comes between the press and the key.
    EXPECT_EQ(event.type, 3);
    WAITNEXTEVENT(event);
    EXPECT_EQ(event.type, 2);
    EXPECT_EQ(event.key, KeyCode::ctrl('R'));
    // With the queue empty, the no-wait call returns type 0 at once.
    NOWAITNEXTEVENT(event);
    EXPECT_EQ(event.type, 0);
}

}  // namespace
