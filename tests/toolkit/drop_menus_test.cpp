/*
 * Tests the drop-down menu bar on a headless screen. parseMenuBar turns a bar text into padded
 * title and drop strings, plus one empty rectangle per menu. GETMENUKEYS fills MenuKeyTable from
 * the "$" markers, and DRWTOP draws the bar and fills the rectangles. GETDROPMENU or INDROPMENU
 * then turn a key or a scripted press into a menu and item number, where 0, 0 means nothing
 * chosen. The DropList fixture draws kFittedBar and builds the key table before each test, then
 * snapshots the screen so a test can check that the list's pixels are put back. Mouse input is
 * queued with move, release and click before the call that reads it.
 */
#include "toolkit/drop_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/session.h"
#include "textio/host_path.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"

namespace {

using IOTOOLSINC::MenuKeyTable;
using MYGRAPHDATA::graphicsState;
using namespace testing_support;

// A menu bar as the form manager receives it: "|" opens a menu whose title
// runs to the first ";", then its drop items.
struct MenuBar {
    // titles and drops run in parallel, with one entry per "|" section; parseMenuBar pads titles
    // to 100 characters and drops to 200.
    std::vector<std::string> titles, drops;
    // parseMenuBar leaves these default-constructed; DRWTOP fills each one with its title's screen
    // rectangle, which the pressing tests aim at.
    std::vector<ScreenRect> rects;
    int n() const { return static_cast<int>(titles.size()); }
};

// A section's text up to its first ";" becomes the title, and the rest after that ";" becomes the
// drop items. For "|File;New;Open$O" the title is "File" and the drop is "New;Open$O". A section
// with no ";" gets an empty drop, padded like the others.
MenuBar parseMenuBar(const std::string& text) {
    MenuBar bar;
    std::size_t at = 0;
    while ((at = text.find('|', at)) != std::string::npos) {
        const std::size_t next = text.find('|', at + 1);
        const std::string menu =
            text.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        const std::size_t semi = menu.find(';');
        bar.titles.push_back(textio::padTo(menu.substr(0, semi), 100));
        bar.drops.push_back(
            textio::padTo(semi == std::string::npos ? "" : menu.substr(semi + 1), 200));
        // Jumping to the next "|", or to the end, stops the loop after the last section; any text
        // before the first "|" is skipped.
        at = next == std::string::npos ? text.size() : next;
    }
    bar.rects.resize(bar.titles.size());
    return bar;
}

// Three menus. The empty item between ";;" in Option is not counted, and the "?" in front of Help
// right-aligns that title, as the tests below check.
const char* const kFittedBar =
    "|File;New;Open$O;Save$S;Save as;Exit$x"
    "|Option;Plot frequency curve$P;Plot parameter distributions$d;;View report file$r;Edit data$E"
    "|?Help;Help$H;About";

class DropMenus : public HeadlessScreen {
  protected:
    // Each test starts from the large font, the default colours and a RECPLT in mode 1 over the
    // whole window, so the pixel checks begin from the same picture.
    void SetUp() override {
        HeadlessScreen::SetUp();
        FNTSPC(graphicsState.largeSize);
        SETCOLOURDEFAULTS();
        RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
    }
    static void SETCOLOURDEFAULTS();
};

// colourTable is shared by every test, so its current colours are set back to the defaults before
// each one.
void DropMenus::SETCOLOURDEFAULTS() {
    MYGRAPHDATA::colourTable.foreground = MYGRAPHDATA::colourTable.defaultForeground;
    MYGRAPHDATA::colourTable.background = MYGRAPHDATA::colourTable.defaultBackground;
}

// MenuKeyTable entries have a fixed width; trimming the right-hand blanks lets a test compare only
// up to the last marker letter.
std::string entry(int m) {
    return std::string(textio::trimRight(MenuKeyTable[m]));
}

TEST_F(DropMenus, MenuKeyTableHoldsTheShortcutsAsTheListNumbersItems) {
    MenuBar bar = parseMenuBar(kFittedBar);
    GETMENUKEYS(bar.n(), bar.titles, bar.drops);
    // Character 0 of an entry is the title's marker and character k is item k's, upper-cased and
    // blank where there is none. For File, the unmarked title, New, Open$O, Save$S, Save as and
    // Exit$x give "  OS X", followed by blanks to 20 characters.
    EXPECT_EQ(MenuKeyTable[0], "  OS X              ");
    EXPECT_EQ(entry(1), " PDRE");  // the empty item is not counted
    EXPECT_EQ(entry(2), " H");

    // key is minus the upper-case letter code for Ctrl+letter, so -88 is Ctrl+X. menu and item
    // count from 1, and 0, 0 means no entry matched.
    struct Case {
        int key, menu, item;
        const char* why;
    } cases[] = {
        {-88, 1, 5, "Ctrl+X: Exit$x, lower-case marker letter"},
        {-79, 1, 2, "Ctrl+O: Open"},
        {-82, 2, 3, "Ctrl+R: View report file, third item shown"},
        {-69, 2, 4, "Ctrl+E: Edit data"},
        {-101, 2, 4, "lower-case letter code finds the same entry"},
        {-72, 3, 1, "Ctrl+H in the right-aligned menu"},
        {-81, 0, 0, "Ctrl+Q: no entry holds it"},
        {-49, 0, 0, "not a letter"},
        {88, 0, 0, "a typed X is no shortcut"},
    };
    // Mode 2 is the key look-up. menu and item start at -1 so that a result of 0 is seen to have
    // been written.
    for (const auto& c : cases) {
        int menu = -1, item = -1;
        ScreenPoint point{0, 0};
        GETDROPMENU(2, c.key, point, bar.n(), bar.rects, bar.drops, menu, item);
        EXPECT_EQ(menu, c.menu) << c.why;
        EXPECT_EQ(item, c.item) << c.why;
    }
    // Mode 0 with key 0 is also checked to set both outputs to 0.
    int menu = -1, item = -1;
    ScreenPoint point{0, 0};
    GETDROPMENU(0, 0, point, bar.n(), bar.rects, bar.drops, menu, item);
    EXPECT_EQ(menu, 0);
    EXPECT_EQ(item, 0);
}

TEST_F(DropMenus, TitleShortcutKeepsOnlyTheTitlesLetter) {
    MenuBar bar =
        parseMenuBar("|Cancel$C;|Select printer;Send to printer$P;Save Postscript file|Trail$");
    GETMENUKEYS(bar.n(), bar.titles, bar.drops);
    // The drop after "Cancel$C;" is empty, so this entry holds only the title's own marker.
    EXPECT_EQ(entry(0), "C");
    EXPECT_EQ(entry(1), " P");
    EXPECT_EQ(entry(2), "");  // a "$" at the end marks nothing
    int menu = 0, item = 0;
    ScreenPoint point;
    // Ctrl+C (-67) matches the title's marker rather than an item, so the answer is menu 1 with
    // item 0.
    GETDROPMENU(2, -67, point, bar.n(), bar.rects, bar.drops, menu, item);
    EXPECT_EQ(menu, 1);
    EXPECT_EQ(item, 0);
}

// More than twenty menus stop GETMENUKEYS, and so does one menu with twenty marked items, each
// with its own message.
TEST_F(DropMenus, LimitsOfTheKeyTableStop) {
    std::vector<std::string> titles(21, "Menu"), drops(21, "Item");
    EXPECT_STOPS_WITH(GETMENUKEYS(21, titles, drops), "f-getMenuKeys/Too many menu items");
    std::string many;
    // Builds "Item$A;Item$B;...;Item$T;", which gives twenty marked items for the single menu Big.
    for (int k = 0; k < 20; ++k) many += "Item$" + std::string(1, static_cast<char>('A' + k)) + ";";
    std::vector<std::string> one{"Big"}, oneDrop{many};
    EXPECT_STOPS_WITH(GETMENUKEYS(1, one, oneDrop), "f-getMenuKeys/Too many drop items");
}

TEST_F(DropMenus, BarIsDrawnWithBoldLabelsUnderlinesAndARightAlignedHelp) {
    MenuBar bar = parseMenuBar(kFittedBar);
    const auto m = graphicsState.current;
    int height = 0;
    DRWTOP(bar.n(), bar.titles, bar.rects, "", height);
    // The bar's height is one row past its titles' bottom, charh+4.
    EXPECT_EQ(height, m.charh + 5);
    EXPECT_EQ(bar.titles[2].substr(0, 5), "Help ");  // the "?" is removed from the caller's text

    const int wb = m.charwb;
    // File's rectangle spans rows 3 to charh+4 and columns wb+1 to 7*wb-1, so it is 6*wb-1 wide
    // for four letters.
    EXPECT_EQ(bar.rects[0], (ScreenRect{3, wb + 1, m.charh + 4, 2 * wb + 5 * wb - 1}));
    EXPECT_EQ(bar.rects[1].left,
              bar.rects[0].right + 1);  // the next label starts one bold width on
    // Help is placed from the window's right edge. Its rectangle ends at W-wb-1 and is also 6*wb-1
    // wide, because "Help" has four letters like "File".
    const int xr = graphicsState.W - 2 * wb;
    EXPECT_EQ(bar.rects[2], (ScreenRect{3, xr - 5 * wb + 1, m.charh + 4, xr + wb - 1}));

    // The strip is black; the labels white.
    EXPECT_EQ(pixel(1, 1), kBlack);
    // Row charh+5, the returned height, is still part of the black strip.
    EXPECT_EQ(pixel(m.charh + 5, graphicsState.W / 2), kBlack);
    int white = 0;
    for (int y = 3; y <= m.charh + 4; ++y)
        for (int x = bar.rects[0].left; x <= bar.rects[0].right; ++x)
            white += pixel(y, x) == kWhite;
    // More than ten white pixels inside File's rectangle show that its label was drawn.
    EXPECT_GT(white, 10);
    // No "$" marker in "File": no underline under its cells.
    EXPECT_EQ(pixel(m.charh + 2, 2 * wb + wb / 2), kBlack);
    // Below the bar nothing was drawn.
    EXPECT_EQ(pixel(m.charh + 8, 5), kWhite);
}

TEST_F(DropMenus, MarkedTitleIsShownWithoutItsMarkerAndUnderlined) {
    std::vector<std::string> titles{"Cancel$C", "Select printer"};
    std::vector<ScreenRect> rects(2);
    int height = 0;
    DRWTOP(2, titles, rects, "Output device", height);
    const auto m = graphicsState.current;
    // A caption adds a strip below the titles, so the height grows from charh+5 to 2*charh+11.
    EXPECT_EQ(height, 2 * m.charh + 11);
    const int wb = m.charwb;
    // The right edge follows the same rule as File: the shown characters plus one bold width. Six
    // characters give 2*wb + 7*wb - 1, because the "$C" is not drawn.
    EXPECT_EQ(rects[0].right, 2 * wb + 7 * wb - 1);  // six characters shown
    // The underline under the "C", the first character.
    for (int x = 2 * wb; x <= 3 * wb; ++x) EXPECT_EQ(pixel(m.charh + 2, x), kWhite) << x;
    EXPECT_EQ(pixel(m.charh + 2, 3 * wb + 2), kBlack);
    // The caption strip: light grey inside, dark outline, white edge below.
    EXPECT_EQ(pixel(m.charh + 8, 3), 0xE1E1E1u);
    EXPECT_EQ(pixel(m.charh + 6, 10), kBlack);
    EXPECT_EQ(pixel(height, 10), kWhite);
    // Drawing leaves the background at 9 and the foreground at its default; SETCOLOURDEFAULTS in
    // SetUp resets them for the next test.
    EXPECT_EQ(MYGRAPHDATA::colourTable.background, 9);
    EXPECT_EQ(MYGRAPHDATA::colourTable.foreground, MYGRAPHDATA::colourTable.defaultForeground);
}

// Before each test the fitted bar is drawn and its key table built, so the rectangles and
// MenuKeyTable are set before any list is opened.
class DropList : public DropMenus {
  protected:
    void SetUp() override {
        DropMenus::SetUp();
        bar_ = parseMenuBar(kFittedBar);
        int height = 0;
        DRWTOP(bar_.n(), bar_.titles, bar_.rects, "", height);
        GETMENUKEYS(bar_.n(), bar_.titles, bar_.drops);
        const auto small = graphicsState.smallFont;
        // s_ is the row pitch of a drop item, one and a half small-font character heights;
        // itemPoint uses it to aim at an item.
        s_ = small.charh * 3 / 2;
        before_ = snapshot();
    }
    // The middle of item k of menu m as INDROPMENU lays it out (small font).
    ScreenPoint itemPoint(int m, int k) const {
        const ScreenRect& t = bar_.rects[m - 1];
        // Item k's row begins (k-1)*s_ below the title's bottom+1, and adding s_/2 aims at its
        // middle. For example, with s_ = 18 and a title ending at row 20, item 2 is aimed at row
        // 21+18+9 = 48, 10 pixels in from the title's left edge.
        return ScreenPoint{t.bottom + 1 + (k - 1) * s_ + s_ / 2, t.left + 10};
    }
    ScreenPoint titlePoint(int m) const {
        const ScreenRect& t = bar_.rects[m - 1];
        return ScreenPoint{(t.top + t.bottom) / 2, (t.left + t.right) / 2};
    }
    // Mode 1 starts from a press at the given point and then reads the queued mouse events. The
    // pair is (menu, item), and (0, 0) means nothing was chosen.
    std::pair<int, int> choose(ScreenPoint press) {
        int menu = -1, item = -1;
        GETDROPMENU(1, 0, press, bar_.n(), bar_.rects, bar_.drops, menu, item);
        return {menu, item};
    }
    MenuBar bar_;
    int s_ = 0;
    // The picture of the drawn bar with no list open; tests compare against it to see that the
    // list's area was restored.
    std::vector<std::uint32_t> before_;
};

TEST_F(DropList, PressDragAndReleaseChoosesTheItem) {
    const ScreenPoint title = titlePoint(1);
    const ScreenPoint open = itemPoint(1, 2);
    // The press is the point passed to choose. The queued move and release are read after the list
    // opens, so dragging down and letting go over item 2 picks it.
    move(open.y, open.x);
    release(open.y, open.x);
    EXPECT_EQ(choose(title), std::make_pair(1, 2));
    EXPECT_EQ(snapshot(), before_) << "the screen under the list is put back";
    // The list is drawn in the small font, and fontSize reads 1 again once it has closed.
    EXPECT_EQ(graphicsState.fontSize, 1);
}

TEST_F(DropList, ClickTitleThenClickItem) {
    const ScreenPoint title = titlePoint(2);
    // A release on the title right after the press leaves the list open, so the later click on an
    // item chooses it.
    release(title.y, title.x);
    const ScreenPoint third = itemPoint(2, 3);  // "View report file": the empty item is not shown
    click(third.y, third.x);
    EXPECT_EQ(choose(title), std::make_pair(2, 3));
}

TEST_F(DropList, ClickOutsideTheOpenListChoosesNothing) {
    const ScreenPoint title = titlePoint(1);
    release(title.y, title.x);
    click(400, 600);
    EXPECT_EQ(choose(title), std::make_pair(0, 0));
    EXPECT_EQ(snapshot(), before_);
}

TEST_F(DropList, DraggingOntoAnotherTitleSwitchesTheList) {
    const ScreenPoint first = titlePoint(1);
    const ScreenPoint second = titlePoint(2);
    // Moving onto the second title while still pressed closes the first list and opens the second,
    // and the release over its item 4 chooses it.
    move(second.y, second.x);
    const ScreenPoint item = itemPoint(2, 4);
    move(item.y, item.x);
    release(item.y, item.x);
    EXPECT_EQ(choose(first), std::make_pair(2, 4));
    EXPECT_EQ(snapshot(), before_);
}

TEST_F(DropList, ASwitchedListStartsAgainAsPressed) {
    // Opened by a click, switched by moving onto the next title: that list is
    // tracked from the pressed state again, so a click on its title keeps it
    // open instead of closing it.
    const ScreenPoint first = titlePoint(1);
    const ScreenPoint second = titlePoint(2);
    // The release opens list 1; the move onto title 2 switches to list 2; the click on title 2
    // leaves that list open.
    release(first.y, first.x);
    move(second.y, second.x);
    click(second.y, second.x);
    const ScreenPoint item = itemPoint(2, 2);
    click(item.y, item.x);
    EXPECT_EQ(choose(first), std::make_pair(2, 2));
    EXPECT_EQ(snapshot(), before_);
}

// Nobody to choose (no display, nothing scripted): the list closes, pressed or
// open, and nothing is chosen, rather than waiting for ever.
TEST_F(DropList, WithoutAUserTheListClosesWithNothingChosen) {
    const ScreenPoint title = titlePoint(1);
    // With nothing queued, the pressed list closes at once.
    EXPECT_EQ(choose(title), std::make_pair(0, 0)) << "pressed";
    EXPECT_EQ(snapshot(), before_);
    release(title.y, title.x);
    // After the release has opened the list, it also closes when no further event comes.
    EXPECT_EQ(choose(title), std::make_pair(0, 0)) << "open";
    EXPECT_EQ(snapshot(), before_);
    EXPECT_EQ(graphicsState.fontSize, 1);
    EXPECT_TRUE(modalTexts().empty()) << "a drop list has no text to report";
}

TEST_F(DropList, RedrawEventClosesTheListAndRestoresTheFont) {
    const ScreenPoint title = titlePoint(1);
    release(title.y, title.x);
    redraw();
    int menu = -1, item = -1, type = -1;
    ScreenPoint point = title;
    // INDROPMENU reports the event type it stopped on. Here that is 4, the redraw, and no menu is
    // chosen.
    INDROPMENU(bar_.n(), bar_.rects, bar_.drops, point, menu, item, type);
    EXPECT_EQ(menu, 0);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(graphicsState.fontSize, 1);
    // Only the title stays inverted.
    RECPLT(2, bar_.rects[0]);
    EXPECT_EQ(snapshot(), before_);
}

TEST_F(DropList, MenuWithoutItemsActsAsAButton) {
    std::vector<std::string> titles{"Cancel$C", "Select printer"};
    // A drop of 200 blanks is a menu with no items. GETDROPMENU rewrites such a string in place,
    // which the check below reads back.
    std::vector<std::string> drops{std::string(200, ' '), textio::padTo("Send to printer$P;", 200)};
    std::vector<ScreenRect> rects(2);
    int height = 0;
    DRWTOP(2, titles, rects, "", height);
    const auto picture = snapshot();
    const ScreenPoint press{(rects[0].top + rects[0].bottom) / 2, rects[0].left + 3};
    release(press.y, press.x);
    int menu = -1, item = -1;
    ScreenPoint point = press;
    // A press and release on a menu without items returns that menu with item 0, and no list is
    // drawn, so the picture is unchanged.
    GETDROPMENU(1, 0, point, 2, rects, drops, menu, item);
    EXPECT_EQ(menu, 1);
    EXPECT_EQ(item, 0);
    EXPECT_EQ(drops[0].substr(0, 2), "; ");  // a blank drop string became ";"
    EXPECT_EQ(snapshot(), picture);

    move(300, 300);
    release(300, 300);
    // The same press, now released away from the title, chooses nothing, and point comes back
    // holding the release position.
    point = press;
    GETDROPMENU(1, 0, point, 2, rects, drops, menu, item);
    EXPECT_EQ(menu, 0);
    EXPECT_EQ(point, (ScreenPoint{300, 300}));
}

TEST_F(DropList, WideListAtTheRightEdgeIsAlignedToItsTitle) {
    std::vector<std::string> titles{"?Help"};
    std::vector<std::string> drops{
        textio::padTo("A rather long help item for the right edge$R;About", 60)};
    std::vector<ScreenRect> rects(1);
    int height = 0;
    DRWTOP(1, titles, rects, "", height);
    const auto picture = snapshot();
    const ScreenPoint title{(rects[0].top + rects[0].bottom) / 2, rects[0].left + 3};
    release(title.y, title.x);
    // The list's right edge is the title's right edge; its first item lies left of the title.
    const int s = graphicsState.smallFont.charh * 3 / 2;
    // About is the second row. Aiming 5 pixels inside the title's right edge hits it only because
    // the list's right edge lines up with the title's.
    const ScreenPoint about{rects[0].bottom + 1 + s + s / 2, rects[0].right - 5};
    click(about.y, about.x);
    int menu = -1, item = -1;
    ScreenPoint point = title;
    GETDROPMENU(1, 0, point, 1, rects, drops, menu, item);
    EXPECT_EQ(menu, 1);
    EXPECT_EQ(item, 2);
    EXPECT_EQ(snapshot(), picture);
}

TEST_F(DropList, PressBelowTheBarOrWithNoMenusDoesNothing) {
    int menu = -1, item = -1, type = -1;
    ScreenPoint point{200, 20};
    INDROPMENU(bar_.n(), bar_.rects, bar_.drops, point, menu, item, type);
    EXPECT_EQ(menu, 0);
    point = titlePoint(1);
    // With zero menus, even a point on a title matches nothing.
    INDROPMENU(0, bar_.rects, bar_.drops, point, menu, item, type);
    EXPECT_EQ(menu, 0);
    // Neither call left an event in the queue.
    EXPECT_EQ(platform::headless::pendingEvents(), 0u);
}

TEST_F(DropList, DropStringLimitsStop) {
    std::vector<ScreenRect> rects{bar_.rects[0]};
    const ScreenPoint title = titlePoint(1);
    // Each drop string stops INDROPMENU as the list opens: "Full" has no ";" and no blank to hold
    // one, the second has one 51-character item, and the third has 16 items.
    struct Case {
        std::string drop;
        const char* text;
    } cases[] = {
        {"Full", "f-indropmenu/Cannot append ; to drop item string"},
        {std::string(51, 'x') + ";", "f-indropmenu/Drop item string too long"},
        {[] {
             std::string s;
             for (int k = 0; k < 16; ++k) s += "Item;";
             return s;
         }(),
         "f-indropmenu/Too many drop menu items"},
    };
    for (auto& c : cases) {
        std::vector<std::string> drops{c.drop};
        // Each case opens the list from the first title, with its own one-menu drops.
        const auto openList = [&] {
            int menu = 0, item = 0, type = 0;
            ScreenPoint point = title;
            INDROPMENU(1, rects, drops, point, menu, item, type);
        };
        EXPECT_STOPS_WITH(openList(), c.text);
    }
}

}  // namespace
