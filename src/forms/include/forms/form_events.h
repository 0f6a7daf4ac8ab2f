// The event record every loop of the forms and the front end reads, the two
// routines that fill it, and the application's menu bar: DRAWMENUBAR turns a
// menu-bar string into the toolkit's menu bar, CHECKMENUEVENT turns the
// current event into (menu, item). A loop calls WAITNEXTEVENT, then
// CHECKMENUEVENT, and dispatches on the menu and item first, then on the
// event itself.
//
// A menu-bar string: "|" opens a menu, its title runs to the first ";", the
// rest up to the next "|" is its drop string of ";"-separated items; "$"
// before a letter marks a Ctrl shortcut; an empty item is neither shown nor
// counted. Text before the first "|" belongs to no menu and is ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/screen_types.h"

namespace IOTOOLSLIB {

struct EventRecord {
    int type = 0;  // its EventCode (toolkit/vocabulary.h)
    int key = 0;   // the key of a key event
    int y = 0, x = 0;
};

// The one current event: the form controls write presses and keys into it to
// have them handled next, and the field editor marks a consumed event with y
// -9999.
extern EventRecord currentEvent;

inline constexpr int MenuTitleWidth = 100;
inline constexpr int DropStringWidth = 300;

// The bar drawn last, replaced as a whole by every DRAWMENUBAR; menuCount 0
// means no menu bar is active.
struct MenuBarState {
    int menuCount = 0;
    std::vector<std::string> titles;  // 100 characters each
    std::vector<std::string> drops;   // 300 characters each
    std::vector<ScreenRect> titleRects;
    std::string titleBuffer;  // the caption, 1024 characters
};
extern MenuBarState menuBar;

// The next event, recorded or played back as the toolkit does.
void WAITNEXTEVENT(EventRecord& event);
// The same without waiting: type 0 at once when nothing is pending.
void NOWAITNEXTEVENT(EventRecord& event);
// Draws the bar of menuString with title as its caption (none when blank);
// barHeight receives its height, 0 when the string holds no menu. With
// shorten a caption too long for the window shows "..." and its end.
void DRAWMENUBAR(std::string_view menuString, std::string_view title, int& barHeight,
                 bool shorten = false);
// The menu and item that the event chose on the bar, (0, 0) for none. A drop
// list opened and closed without a choice leaves no click behind: the event's
// type becomes 0.
void CHECKMENUEVENT(EventRecord& event, int& menu, int& item);

}  // namespace IOTOOLSLIB
