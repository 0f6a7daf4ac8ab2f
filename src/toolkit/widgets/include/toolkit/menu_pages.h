// The menu-page engine: whole-window pages of text on a character grid with
// text fields ("<" and ">" around the field's columns), radio buttons and
// check boxes ("b" or "B", selected, with a group number of one or two
// digits), under a menu bar, kept in a MenuPageFile and edited until a menu
// choice; the edited texts and button states are written back into the page.
//
// MenuPageFile: records of 80 bytes. Records 1 and 2 index up to 40 pages
// (twenty signed 32-bit little-endian integers each: entry p is page p's first
// record, the entry after the last page's one past its end, then 0); every
// other record is one page line of 79 characters. A page's first record, when
// it begins with "&", is its title.
//
// The menu bar comes from the caller: blank gives "Quit$Q" and "Exit$E"; a
// string beginning with "|" gives drop menus in the MenuBarString form; any
// other string gives "Quit$Q" and its labels separated by ";" (a leading "?"
// makes Quit ask first). Choice codes: 2 - k for label k, 100 x menu + item
// for a drop menu.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/screen_types.h"

inline constexpr int MenuPageIndexSize = 40;

// The page being edited, as SETUP_MENU lays it out.
struct MenuPageTables {
    // The menu bar: labels (or drop-menu titles with their drop strings).
    bool dropMenus = false;
    bool confirmQuit = false;
    std::vector<std::string> labels, drops;
    std::vector<ScreenRect> rects;
    std::string title;
    // The editable fields in page order, and the buttons.
    struct Field {
        int record = 0;  // the page line's record in the file
        ScreenPoint position;
        int width = 0;
        int startColumn = 0, endColumn = 0;
    };
    struct Button {
        int record = 0;
        int group = 0;
        int column = 0;  // that of its "b"
        ScreenPoint position;
        bool selected = false;
    };
    std::vector<Field> fields;
    std::vector<Button> buttons;
};

// Shows page of the file (opened when its name differs from the one open)
// and edits it until a menu choice, then writes the page back. nfield holds
// one flag per field of the page in page order (1 editable with the caller's
// text, 0 editable with the page's text, -1 the caller's text shown plain, -2
// shown underlined); on return the start columns of the editable fields.
// texts: the non-editable fields' texts move to the end (the first to element
// kmax), the editable ones close up at the front and come back edited.
// fieldCount: in the number of flags, out the field current at the end.
// firstField: in the field to start in (0 or less: draw the page first;
// positive: the page is still shown), out the choice code. buttonStates: in
// when useStoredStates, out for every button; nbut buttons are drawn.
void BMREAD(std::string_view fileName, int page, std::span<int> nfield,
            std::span<std::string> texts, int& fieldCount, int& firstField, int kmax,
            std::string_view menuString, bool useStoredStates, std::span<bool> buttonStates,
            int nbut);
// Reads the open file's page index and counts its pages.
void PAGESCAN(int& pageCount, std::span<int> pageIndex, int indexSize);
// Parses and draws the page; editable fields' start columns go to nfield.
void SETUP_MENU(std::span<const int> pageIndex, int page, std::string_view menuString,
                std::span<int> nfield, std::span<std::string> texts, int kmax, bool useStoredStates,
                std::span<const bool> buttonStates, int nbut, MenuPageTables& tables);
// Edits the page until a choice (firstField := its code, redraw 0) or until
// the page must be set up again (redraw -1); currentField is the field last
// clicked or reached by Tab, 0 after a click on no field.
void EDIT_MENU(std::span<std::string> texts, MenuPageTables& tables, int& firstField, int& redraw,
               int& currentField, int nbut);
// Writes the page's fields and buttons back into their records.
void UPDATE_MENU(const MenuPageTables& tables, std::span<const std::string> texts);
