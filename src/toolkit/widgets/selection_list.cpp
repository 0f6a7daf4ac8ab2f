// The scrolling selection list.
//
// Geometry (small font s*, large font L*): the list of r rows starts one
// large line below the title strip; the scroll column (up box, track, down
// box) lies right of it, the button panel right of that. The thumb shows the
// visible rows' share of the list; an empty list has no thumb.
#include "toolkit/selection_list.h"

#include <algorithm>
#include <vector>

#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/dialog.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text.h"
#include "toolkit/text_boxes.h"
#include "toolkit/widget_groundwork.h"
#include "widget_metrics.h"

using MYGRAPHDATA::colourTable;
using MYGRAPHDATA::graphicsState;
using namespace toolkit;

namespace {

constexpr int kMaxRows = 30;
constexpr int kMaxShown = 50;
constexpr int kUpArrow = 9, kDownArrow = 11;  // symbols

const char* const kSelectAll = " Select all ";
const char* const kDeselectAll = "Deselect all";
const char* const kOk = "     OK     ";
const char* const kCancel = "   Cancel   ";

// Holds the caller's flags and count by reference and changes them as rows are pressed, so the
// caller sees every change at once. entryFlags_ and entryCount_ keep the state from entry so that
// Cancel can put it back. Needs at least count entries in selected and in strings.
class SelectionBox {
  public:
    SelectionBox(int top, int left, int rows, std::string_view title,
                 std::span<const std::string> strings, int count, std::span<int> selected,
                 int& nSelected, int nSelect)
        : top_(top),
          left_(left),
          title_(title),
          strings_(strings),
          count_(count),
          selected_(selected),
          nSelected_(nSelected),
          nSelect_(nSelect),
          entryFlags_(selected.begin(), selected.begin() + count),
          entryCount_(nSelected) {
        // Rows shown are the least of the list length, 30 and the rows asked for; for example rows
        // 40 with count 12 gives 12, and a negative count or rows value is raised to 0.
        r_ = std::min({count, kMaxRows, rows});
        r_ = std::max(r_, 0);
        // Every row is drawn with the first string's length as its character count; an empty span
        // gives width 0.
        stringLength_ = strings.empty() ? 0 : static_cast<int>(strings[0].size());
        layOut();
    }

    int run();

  private:
    void layOut();
    void draw();
    void drawButton(const ScreenRect& rect, const char* label);
    // Repaints rows first_ to last_ and then inverts the selected ones.
    void fillRows() { LBFILL2(list_, strings_, first_, last_, selected_, stringLength_); }
    void moveThumb();
    void flash(const ScreenRect& rect) { MFLASH(kFlashTicks, rect); }
    // Row i is counted from 1 and placed relative to first_; with first_ 5, row 7 is the third
    // line, starting two small-font lines below the list's top. Only rows first_ to last_ fall
    // inside the list.
    ScreenRect rowRect(int i) const {
        const auto& s = graphicsState.smallFont;
        return ScreenRect{list_.top + 1 + (i - first_) * s.charh, list_.left + 1,
                          list_.top + 1 + (i - first_ + 1) * s.charh, list_.right - 1};
    }
    // Shown only for more than one choice with a limit that covers the whole list; nSelect_ 10
    // with count_ 8 shows it, while nSelect_ 5 with count_ 8 hides it, since selecting every row
    // would pass the limit.
    bool selectAllShown() const { return nSelect_ != 1 && nSelect_ >= count_; }
    bool deselectAllShown() const { return nSelect_ > 1; }
    // With nSelect_ below 1 the list only shows its rows: row presses are ignored and there is no
    // Cancel button.
    bool cancelShown() const { return nSelect_ >= 1; }
    void clearAll() {
        for (int i = 0; i < count_; ++i) selected_[i] = 0;
    }
    void pressRow(int i);
    toolkit::Step press(const ScreenPoint& point);

    // Top-left of the box. A drag in the title strip changes it through MOVESCROLL2, and layOut
    // then rebuilds every rectangle from it.
    int top_, left_;
    std::string_view title_;
    std::span<const std::string> strings_;
    int count_;
    std::span<int> selected_;
    int& nSelected_;
    int nSelect_;
    std::vector<int> entryFlags_;
    int entryCount_;
    int r_ = 0, stringLength_ = 0;
    // 1-based indices of the first and last rows shown; last_ below first_ means no row is shown.
    int first_ = 1, last_ = 0;
    ScreenRect outer_, strip_, list_, up_, track_, down_, panel_;
    ScreenRect selectAll_, deselectAll_, ok_, cancel_;
    ScreenRect thumb_;
    // RECPLT mode 2 inverts, so a second plot undoes the first. This flag records whether thumb_
    // is inverted on screen now, so moveThumb erases it only when it is there.
    bool thumbShown_ = false;
};

// Derives every rectangle from top_ and left_, the two fonts, the string length and the trimmed
// title. It runs again after each drag.
void SelectionBox::layOut() {
    const auto& s = graphicsState.smallFont;
    const auto& L = graphicsState.largeFont;
    const int c = std::min(stringLength_, kMaxShown);
    const int T = top_ + L.charh + 4;
    const int R = left_ + c * s.charw + 2;
    const int column = 2 * s.charw;
    const int titleLength = static_cast<int>(textio::trimRight(title_).size());
    // Right edge: room for the scroll column plus 15 small characters of panel, or the title plus
    // two large characters, whichever is wider.
    const int E = std::max(R + column + 15 * s.charwb, left_ + L.charwb * (titleLength + 2));
    // Centres the 13-character buttons in the panel. If the panel starts at 200 and E is 320 with
    // charwb 8, then (320 - 104 - 200) / 2 = 8, so the buttons start at 208.
    const int buttonLeft = R + column + (E - 13 * s.charwb - (R + column)) / 2;
    const int b0 = T + L.charh + s.charh;
    auto button = [&](int k) {
        const int bt = b0 + k * (2 * s.charh + 3);
        return ScreenRect{bt, buttonLeft, bt + s.charh + 3, buttonLeft + 13 * s.charwb};
    };
    selectAll_ = button(0);
    deselectAll_ = button(1);
    ok_ = button(2);
    cancel_ = button(3);
    // The box is at least as tall as the rows, and at least as tall as the four buttons. The last
    // button ends at b0 + 7 small lines + 12, and this bound allows one more line below it.
    const int bottom = std::max(T + r_ * s.charh + 2, b0 + 8 * s.charh + 12);
    list_ = ScreenRect{T, left_, bottom, R};
    up_ = ScreenRect{T, R, T + column, R + column};
    track_ = ScreenRect{T + column, R, bottom - column, R + column};
    down_ = ScreenRect{bottom - column, R, bottom, R + column};
    panel_ = ScreenRect{T, R + column, bottom, E};
    // outer_ reaches 2 to 3 pixels past the parts inside it. It is the area that is saved,
    // restored and dragged.
    outer_ = ScreenRect{top_ - 2, left_ - 3, bottom + 3, E + 3};
    strip_ = ScreenRect{top_ + 1, left_ + 1, T - 2, E};
}

// Frames rect and writes exactly 12 characters of label, using the current font's metrics; draw
// sets the small font first.
void SelectionBox::drawButton(const ScreenRect& rect, const char* label) {
    const auto& s = graphicsState.current;
    RECPLT(0, rect);
    TXTPOS(rect.top + s.ascent + 2, rect.left + s.charwb / 2, label, 12, 1);
}

void SelectionBox::draw() {
    FNTSPC(graphicsState.smallSize);
    const auto& s = graphicsState.smallFont;
    SETBACKCOLOUR(kLightGrey);
    // The whole box is filled with light grey, and the background colour goes back to the default
    // before the outlines are drawn.
    RECPLT(1, outer_);
    SETBACKCOLOUR(colourTable.defaultBackground);
    RECPLT(0, outer_);
    RECPLT(0, ScreenRect{outer_.top + 1, outer_.left + 1, outer_.bottom - 1, outer_.right - 1});
    for (const ScreenRect& r : {list_, track_, up_, down_, panel_}) RECPLT(0, r);
    const int size = 2 * s.charw - 3;
    SYMBOL(kUpArrow, (up_.top + up_.bottom) / 2, (up_.left + up_.right) / 2, size);
    SYMBOL(kDownArrow, (down_.top + down_.bottom) / 2, (down_.left + down_.right) / 2, size);
    if (selectAllShown()) drawButton(selectAll_, kSelectAll);
    if (deselectAllShown()) drawButton(deselectAll_, kDeselectAll);
    if (cancelShown()) drawButton(cancel_, kCancel);
    drawButton(ok_, kOk);

    FNTSPC(graphicsState.largeSize);
    const auto& L = graphicsState.largeFont;
    const int room = 52 * L.charwb / L.charw - 1;
    const int n = std::min(static_cast<int>(textio::trimRight(title_).size()), room);
    if (n > 0) TXTPOS(top_ + L.ascent + 1, left_ + L.charw / 2, title_, n, 1);
    RECPLT(2, strip_);
    FNTSPC(graphicsState.smallSize);
    // Each full draw scrolls back to the first row, so a redraw or a drag also returns the view to
    // the top.
    first_ = 1;
    last_ = std::min(count_, r_);
    // The track was just repainted, so any old thumb is gone. Leaving the flag set would make
    // moveThumb invert a clean area.
    thumbShown_ = false;
    fillRows();
    moveThumb();
}

void SelectionBox::moveThumb() {
    if (thumbShown_) RECPLT(2, thumb_);
    thumbShown_ = false;
    // An empty list has no share to show.
    if (count_ < 1) return;
    const auto& s = graphicsState.smallFont;
    const int span = track_.bottom - track_.top;
    // The top is track.top + (first_-1)(span-2)/count_ + 1 and the bottom is track.top +
    // (span-2)·last_/count_ + 1. With span 102, count_ 50, first_ 11 and last_ 20, the thumb runs
    // from 21 to 41 pixels into the track.
    thumb_ = ScreenRect{track_.top + ((first_ - 1) * span - 2 * first_ + 2) / count_ + 1,
                        track_.left + 2, track_.top + (span - 2) * last_ / count_ + 1,
                        track_.left + 2 * s.charw - 1};
    RECPLT(2, thumb_);
    thumbShown_ = true;
}

// With one choice allowed, pressing the chosen row clears it, and pressing any other row moves the
// choice there. All rows are repainted, since the former choice may be on screen. With more
// choices allowed, a row toggles, up to the limit of nSelect_.
void SelectionBox::pressRow(int i) {
    const ScreenRect row = rowRect(i);
    int& flag = selected_[i - 1];
    if (nSelect_ == 1) {
        if (flag == 1) {
            flag = 0;
            nSelected_ = 0;
            RECPLT(2, row);
        } else {
            clearAll();
            flag = 1;
            nSelected_ = 1;
            fillRows();
        }
        return;
    }
    if (flag == 1) {
        flag = 0;
        --nSelected_;
        RECPLT(2, row);
    } else if (nSelected_ < nSelect_) {
        flag = 1;
        ++nSelected_;
        RECPLT(2, row);
    } else {
        // A further selection at the limit is refused with an alert, and the flags are left as
        // they were.
        ALERTDIALOG("You can select no more than" + textio::fieldI(nSelect_, 3) + " items");
    }
}

// A press in the box; Leave after OK or Cancel.
Step SelectionBox::press(const ScreenPoint& point) {
    if (INSIDE(point, strip_)) {
        int moved = 0;
        // If the strip was dragged, MOVESCROLL2 has already restored the old area and shifted top_
        // and left_. The box is then laid out, saved and drawn at its new place, in that order.
        MOVESCROLL2(top_, left_, outer_, point, moved);
        if (moved != 0) {
            layOut();
            SAVESCREENAREA(outer_);
            draw();
        }
        return Step::Stay;
    }
    // OK leaves with the selections as they stand.
    if (INSIDE(point, ok_)) {
        flash(ok_);
        return Step::Leave;
    }
    if (cancelShown() && INSIDE(point, cancel_)) {
        flash(cancel_);
        // Cancel with one choice leaves nothing chosen. With more choices allowed, it restores the
        // flags and count from entry.
        if (nSelect_ == 1) {
            clearAll();
            nSelected_ = 0;
        } else {
            std::copy(entryFlags_.begin(), entryFlags_.end(), selected_.begin());
            nSelected_ = entryCount_;
        }
        return Step::Leave;
    }
    if (selectAllShown() && INSIDE(point, selectAll_)) {
        flash(selectAll_);
        for (int i = 0; i < count_; ++i) selected_[i] = 1;
        nSelected_ = count_;
        fillRows();
        return Step::Stay;
    }
    if (deselectAllShown() && INSIDE(point, deselectAll_)) {
        flash(deselectAll_);
        clearAll();
        nSelected_ = 0;
        fillRows();
        return Step::Stay;
    }
    // The arrows scroll by one row and keep a window of r_ rows. A press in the track's lower half
    // pages down by r_-1 rows, keeping one row of overlap. With r_ 10 and rows 1–10 shown among
    // 25, the window becomes rows 10–19.
    if (INSIDE(point, up_)) {
        flash(up_);
        first_ = std::max(1, first_ - 1);
        last_ = std::min(count_, first_ + r_ - 1);
    } else if (INSIDE(point, down_)) {
        flash(down_);
        last_ = std::min(count_, last_ + 1);
        first_ = std::max(1, last_ - r_ + 1);
    } else if (INSIDE(point, track_)) {
        if (point.y > (track_.top + track_.bottom) / 2) {
            last_ = std::min(count_, last_ + r_ - 1);
            first_ = std::max(1, last_ - r_ + 1);
        } else {
            first_ = std::max(1, first_ - r_ + 1);
            last_ = std::min(count_, first_ + r_ - 1);
        }
    } else {
        // Only a press on a shown row counts; a press anywhere else returns without repainting.
        if (nSelect_ >= 1 && INSIDE(point, list_)) {
            for (int i = first_; i <= last_; ++i) {
                if (INSIDE(point, rowRect(i))) {
                    pressRow(i);
                    break;
                }
            }
        }
        return Step::Stay;
    }
    fillRows();
    moveThumb();
    return Step::Stay;
}

int SelectionBox::run() {
    const int sizeOnEntry = graphicsState.fontSize;
    // A zero count clears any flags the caller left set, so that no row shows as selected.
    if (nSelected_ == 0) clearAll();
    SAVESCREENAREA(outer_);
    draw();
    // Nobody to choose (no display): the list stands, as after OK.
    ModalLoop loop(ModalLoop::Report::Text, title_);
    loop.onRedraw([&](Event&) {
            draw();
            return Step::Stay;
        })
        .onKey([&](Event& e) {
            // Enter acts as OK.
            if (e.key != KeyCode::Enter) return Step::Stay;
            flash(ok_);
            return Step::Leave;
        })
        .onClick([&](Event& e) { return press(e.point); });
    loop.run();
    FNTSPC(sizeOnEntry);
    RESTORESCREENAREA();
    // Always returns 0; the results reach the caller through selected and nSelected.
    return 0;
}

}  // namespace

void SCROLL2(int top, int left, int rows, std::string_view title,
             std::span<const std::string> strings, int count, std::span<int> selected,
             int& nSelected, int nSelect) {
    SelectionBox box(top, left, rows, title, strings, count, selected, nSelected, nSelect);
    box.run();
}

// Clears the list, writes each shown row, and then inverts the selected rows in a second pass over
// the same rectangles that rowRect gives.
void LBFILL2(const ScreenRect& list, std::span<const std::string> strings, int first, int last,
             std::span<const int> selected, int stringLength) {
    const auto& s = graphicsState.smallFont;
    RECPLT(1, list);
    RECPLT(0, list);
    // Characters per row fit the list width less one character, and are never more than
    // stringLength. With a width of 402 and charw 8 this gives 49; with stringLength 30 it gives
    // 30.
    const int shown = std::max(0, std::min((list.right - list.left) / s.charw - 1, stringLength));
    for (int i = first; i <= last; ++i) {
        const ScreenRect row{list.top + 1 + (i - first) * s.charh, list.left + 1,
                             list.top + 1 + (i - first + 1) * s.charh, list.right - 1};
        TXTPOS(row.top + s.ascent, row.left + s.charw / 2, strings[i - 1], shown, 0);
    }
    for (int i = first; i <= last; ++i) {
        if (selected[i - 1] != 1) continue;
        RECPLT(2, ScreenRect{list.top + 1 + (i - first) * s.charh, list.left + 1,
                             list.top + 1 + (i - first + 1) * s.charh, list.right - 1});
    }
}
