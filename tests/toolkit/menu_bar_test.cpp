// The plain menu bar: titles as commands, chosen by Ctrl with their letter or
// by a press tracked along the bar.
#include "toolkit/menu_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/host_path.h"
#include "toolkit/drop_menus.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace testing_support;
namespace KeyCode = toolkit::KeyCode;
using PlainMenuBar = HeadlessScreen;

// Pads each title to 20 characters, the form in which GETNODROPMENUKEYS and DRAWMENU receive them.
std::vector<std::string> titles(std::initializer_list<const char*> texts) {
    std::vector<std::string> out;
    for (const char* t : texts) out.push_back(textio::padTo(t, 20));
    return out;
}

ScreenPoint centre(const ScreenRect& r) {
    return ScreenPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2};
}

TEST_F(PlainMenuBar, CtrlWithTheMarkedLetterChoosesItsTitle) {
    auto bar = titles({"File$F", "Exit$x", "Trail$"});
    GETNODROPMENUKEYS(3, bar);
    EXPECT_EQ(IOTOOLSINC::MenuKeyTable[2], std::string(20, ' ')) << "a final $ marks nothing";
    std::vector<ScreenRect> rects(3);
    struct Case {
        int key, item;
        const char* why;
    } cases[] = {
        {KeyCode::ctrl('F'), 1, "Ctrl+F"},
        {KeyCode::ctrl('X'), 2, "Ctrl+X, the marker letter in lower case"},
        {KeyCode::ctrl('Q'), 0, "Ctrl+Q: no title"},
        {KeyCode::ctrl('F') - 256, 1, "only the low eight bits count"},
        {'F', 0, "a typed F is no shortcut"},
    };
    // item is the 1-based title whose marker matches, or 0 when none does. Ctrl+F minus 256 still
    // gives title 1, and a plain 'F' gives none.
    for (const auto& c : cases) {
        int item = -1;
        GETMENU(toolkit::EventCode::Key, c.key, rects, 3, ScreenPoint{}, item);
        EXPECT_EQ(item, c.item) << c.why;
    }
    // Twenty-one titles stop the program with its own message.
    EXPECT_STOPS_WITH(GETNODROPMENUKEYS(21, std::vector<std::string>(21, "A$A")),
                      "f-getNoDropMenuKeys/Too many menu items");
}

TEST(UpChar, LettersUpperCaseAnythingElseBlank) {
    EXPECT_EQ(UPCHAR('a'), 'A');
    EXPECT_EQ(UPCHAR('Q'), 'Q');
    EXPECT_EQ(UPCHAR('7'), ' ');
    // 0xe9 is not one of 'A' to 'Z' or 'a' to 'z', so it gives a blank just as a digit does.
    EXPECT_EQ(UPCHAR('\xe9'), ' ');
}

TEST_F(PlainMenuBar, PressFollowedAlongTheBarChoosesWhereItIsReleased) {
    auto bar = titles({"File$F", "Plot$P", "Exit$x"});
    std::vector<ScreenRect> rects(3);
    DRAWMENU(3, bar, rects);
    saveScreen("toolkit_plain_menu_bar");
    const auto before = snapshot();

    // The press is the middle title passed to GETMENU; dragged onto the third title and released
    // there, it gives item 3.
    move(centre(rects[2]).y, centre(rects[2]).x);
    release(centre(rects[2]).y, centre(rects[2]).x);
    int item = 0;
    GETMENU(toolkit::EventCode::Click, 0, rects, 3, centre(rects[1]), item);
    EXPECT_EQ(item, 3);
    EXPECT_EQ(snapshot(), before) << "the highlight is gone";

    // After a press on title 2, a release 40 rows below the bar chooses nothing.
    release(rects[0].bottom + 40, centre(rects[1]).x);
    INMENU(3, rects, centre(rects[1]), item);
    EXPECT_EQ(item, 0) << "released below the bar";

    // A press that starts below the bar gives 0, and the queue is left empty.
    INMENU(3, rects, ScreenPoint{rects[0].bottom + 40, centre(rects[1]).x}, item);
    EXPECT_EQ(item, 0) << "a press below the bar tracks nothing";
    EXPECT_EQ(pending(), 0u);
}

}  // namespace
