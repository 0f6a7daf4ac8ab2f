// The parts of a list box that drop boxes (drop_boxes.h) and hierarchy lists
// (hierarchy_lists.h) draw too: where the rows, the frame and the scroll bar
// go, the rows with their check boxes and expand marks, the frame, the scroll
// bar and a press on it.
//
//   FILLLISTBOX          the header and the visible rows
//   DRAWSLIDERINLISTBOX  the scroll track and thumb
//   DRAWTEXTINBOX        one row, cell or field text in a highlight style
//   FLASHBOX, DRAWCHECKBOX
//
// A table's template describes the columns of every row, character by
// character: "|" ends a column; its first character gives its kind: "#" row
// number (never edited), "%" check box ("x" off, "X" on somewhere in the
// column), "S" long text (the edit may run to the end of the row), anything
// else an ordinary cell.
#pragma once

#include <string_view>

#include "forms/form_records.h"
#include "toolkit/screen_types.h"

namespace IOTOOLSLIB {

// The background of the form being shown; the form manager sets it before
// the layout: light grey (9) for a dialog, grey 220 (28) for a window form.
extern int formBackground;

void FILLLISTBOX(ListRecord& list, bool active);
void DRAWSLIDERINLISTBOX(ListRecord& list);
// style 0 plain, 1 selected (grey 190), 2 inactive (light grey), 3 header
// (light grey with a dark grey line along the bottom).
void DRAWTEXTINBOX(std::string_view text, const ScreenRect& rect, int style, int length);
void FLASHBOX(int ticks, const ScreenRect& rect);
void DRAWCHECKBOX(const ScreenRect& rect, char cell, bool active);

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::detail {

// The rows rectangle, frame, arrows and track of a list box of visibleRows
// rows whose frame starts at top; hasScrollBar and maxFirstShown with them.
void placeListBox(ListRecord& list, int top);
// The thumb in the track for firstShown: the part of the strings shown. A
// list without strings fills the track; a track of no height has no thumb
// (an empty rectangle at its top).
ScreenRect thumbRect(const ListRecord& list);
// firstShown for the thumb dragged to row y (clamped to the track); a track
// of no height leaves firstShown as it is.
int draggedFirstShown(const ListRecord& list, int y);
// The rectangle of window row k (0 the first row under the header).
ScreenRect rowRect(const ListRecord& list, int k);
// The pixel column where character position c of a row string is drawn.
int textColumnX(const ListRecord& list, int c);
// The check box of the row whose top is rowTop at character position c.
ScreenRect checkBoxRect(const ListRecord& list, int rowTop, int c);

// The column of a table that holds character position c: its first
// position, the position of its closing "|" (or one past the box's width for
// a last column without one) and its kind, the template's character at first.
struct TableColumn {
    int first = 0;
    int end = 0;
    char kind = ' ';
    // The characters an in-place edit spans: the column less its "|".
    int editWidth() const { return end - first; }
    bool editable() const { return kind != '#' && kind != '%'; }
};
TableColumn tableColumn(const ListRecord& list, int c);
// The character position of a table row under pixel column x, from 1.
int positionUnder(const ListRecord& list, int x);

// A left press on the scroll bar: arrows step one row, the track pages and
// the thumb drags; false when the point is not on the scroll bar.
bool pressScrollBar(ListRecord& list, const ScreenPoint& point);
// The wheel (three rows a turn) or a key: Down and Up a row, Page Down and
// the space bar a window on, Page Up one back, Home the first rows, End the
// last (Ctrl+Home and Ctrl+End arrive as Home and End); true when the event
// was one of these, whether or not the list could move.
bool scrollRows(ListRecord& list, int type, int key);
// One string drawn in its row, when it is in the window.
void drawRow(ListRecord& list, int s, bool active);
// The rows and the thumb again after a scroll.
void redrawRows(ListRecord& list);
// Erases the box and draws its frame, arrows and track, or the outline of
// the rows without a scroll bar, on the form's background.
void drawFrame(const ListRecord& list);
// The outline of rect in the colour, which stays the foreground.
void outlineIn(int colour, const ScreenRect& rect);

}  // namespace IOTOOLSLIB::detail
