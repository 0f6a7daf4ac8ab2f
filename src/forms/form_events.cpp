/*
 * Wraps the toolkit's event and drop-menu calls for forms around one shared event record and one
 * menu-bar state. Both are put back to default values by lambdas registered on the forms reset
 * list. DRAWMENUBAR parses a menu string into per-menu titles and drop strings, draws the bar and
 * registers the menu keys. CHECKMENUEVENT then passes events to the drop-menu handler along with
 * the title rectangles and drops that DRAWMENUBAR stored, so it only does anything after a bar
 * with at least one menu has been drawn. The two event readers copy the record's y and x into a
 * point and back around the wait or peek call.
 */
#include "forms/form_events.h"

#include <algorithm>

#include "forms_state.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/drop_menus.h"
#include "toolkit/graphics_state.h"
#include "toolkit/status_line.h"
#include "toolkit/vocabulary.h"
#include "toolkit/widget_groundwork.h"

namespace IOTOOLSLIB {

EventRecord currentEvent;
MenuBarState menuBar;
const toolkit::detail::RegisteredReset currentEventReset{detail::formsResets(),
                                                         [] { currentEvent = {}; }};
const toolkit::detail::RegisteredReset menuBarReset{detail::formsResets(), [] { menuBar = {}; }};

namespace {

constexpr int kTitleBufferWidth = 1024;

void setDefaultColours() {
    SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
    SETFORECOLOUR(MYGRAPHDATA::colourTable.defaultForeground);
}

// The caption of a shortened bar: a title wider than the window less two
// characters shows "..." and its last (width - 8) characters.
std::string shortened(std::string_view title) {
    const auto& gs = MYGRAPHDATA::graphicsState;
    // Window width in characters. It is 0 when the character width is not positive, so every
    // title, even an empty one, fails the fit test and becomes "...".
    const int w = gs.current.charw > 0 ? gs.W / gs.current.charw : 0;
    const std::string_view trimmed = textio::trimRight(title);
    const int L = static_cast<int>(trimmed.size());
    // A title that fits is returned as given, trailing blanks included.
    if (L <= w - 2) return std::string(title);
    // With a 40-character window and a 50-character trimmed title, 50 > 38, so kept = min(32, 50)
    // = 32 and the caption is "..." plus the last 32 characters.
    const int kept = std::min(std::max(0, w - 8), L);
    return "..." + std::string(trimmed.substr(static_cast<std::size_t>(L - kept)));
}

}  // namespace

void WAITNEXTEVENT(EventRecord& event) {
    ScreenPoint point{event.y, event.x};
    NXTEVT(event.type, point, event.key);
    event.y = point.y;
    event.x = point.x;
}

void NOWAITNEXTEVENT(EventRecord& event) {
    ScreenPoint point{event.y, event.x};
    PEEKNXTEVT(event.type, point, event.key);
    event.y = point.y;
    event.x = point.x;
}

void DRAWMENUBAR(std::string_view menuString, std::string_view title, int& barHeight,
                 bool shorten) {
    menuBar.menuCount = 0;
    const std::string_view used = textio::trimRight(menuString);
    // Each '|' opens a menu, so characters before the first '|' are dropped. For example,
    // "|File;Open Save|Edit;Cut" gives titles File and Edit and drops "Open Save" and "Cut".
    const std::size_t n = static_cast<std::size_t>(std::count(used.begin(), used.end(), '|'));
    menuBar.titles.assign(n, std::string(MenuTitleWidth, ' '));
    menuBar.drops.assign(n, std::string(DropStringWidth, ' '));
    menuBar.titleRects.assign(n, ScreenRect{});

    bool inDrop = false;
    int p = 0;
    for (const char c : used) {
        if (c == '|') {
            ++menuBar.menuCount;
            inDrop = false;
            p = 0;
        } else if (c == ';' && !inDrop) {
            inDrop = true;
            p = 0;
        } else if (menuBar.menuCount > 0) {
            const std::size_t menu = static_cast<std::size_t>(menuBar.menuCount - 1);
            ++p;
            if (inDrop) {
                // p counts from 1 within the current title or drop, so the limit check is p >
                // width before the 0-based store.
                if (p > DropStringWidth)
                    FATAL_ERROR("f-drawMenuBar/Too many characters in drop string");
                menuBar.drops[menu][static_cast<std::size_t>(p - 1)] = c;
            } else {
                if (p > MenuTitleWidth)
                    FATAL_ERROR("f-drawMenuBar/Too many characters in menu string");
                menuBar.titles[menu][static_cast<std::size_t>(p - 1)] = c;
            }
        }
    }
    // With no '|', nothing is drawn, no keys are registered and the bar height is 0.
    if (menuBar.menuCount == 0) {
        barHeight = 0;
        return;
    }
    setDefaultColours();
    menuBar.titleBuffer =
        textio::padTo(shorten ? shortened(title) : std::string(title), kTitleBufferWidth);
    // The title rectangles passed here are the ones GETDROPMENU receives later in CHECKMENUEVENT.
    DRWTOP(menuBar.menuCount, menuBar.titles, menuBar.titleRects, menuBar.titleBuffer, barHeight);
    GETMENUKEYS(menuBar.menuCount, menuBar.titles, menuBar.drops);
}

void CHECKMENUEVENT(EventRecord& event, int& menu, int& item) {
    // With no menus the event is left untouched and both outputs are 0.
    if (menuBar.menuCount <= 0) {
        menu = 0;
        item = 0;
        return;
    }
    setDefaultColours();
    const ScreenPoint before{event.y, event.x};
    ScreenPoint point = before;
    GETDROPMENU(event.type, event.key, point, menuBar.menuCount, menuBar.titleRects, menuBar.drops,
                menu, item);
    event.y = point.y;
    event.x = point.x;
    // A moved point with no item chosen turns the event into Nothing, so the caller does not act
    // on it again.
    if (point != before && item == 0) event.type = toolkit::EventCode::Nothing;
}

}  // namespace IOTOOLSLIB
