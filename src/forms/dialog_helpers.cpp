/*
 * Draws small dialog parts and runs pop-up menus. POPUPBOX parses a ';'-terminated item string and
 * may first wait for the opening press to be released or watch for a second press. It then
 * switches to the small font and either draws a PopupBox and runs a modal loop that inverts the
 * row under the pointer, or uses a selection list when the box is too tall. The screen under the
 * box, the font and the background colour are restored afterwards. BOXDEPTHEFFECT, DRAWARROW and
 * MOVEDIALOG draw edges, arrows and drag outlines. Everything reads the shared MYGRAPHDATA
 * graphics state and colour table.
 */
#include "forms/dialog_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/selection_list.h"
#include "toolkit/system_services.h"
#include "toolkit/text.h"
#include "toolkit/text_boxes.h"
#include "toolkit/vocabulary.h"

namespace IOTOOLSLIB {

namespace {

using toolkit::Event;
using toolkit::ModalLoop;
using toolkit::Step;
using toolkit::EventCode::Nothing;

// Rounds towards minus infinity, whereas / truncates: floorHalf(3) is 1 and floorHalf(-3) is -2.
int floorHalf(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

constexpr int kNearPixels = 2;      // a release or second press this close is at the point
constexpr int kHoldTicks = 20;      // how long a second press is watched for
constexpr int kSelectionRows = 30;  // rows of the selection list that stands in
constexpr int kSelectionItemWidth = 60;

// A square test: both axes must be within kNearPixels.
bool near(const ScreenPoint& a, const ScreenPoint& b) {
    return std::abs(a.y - b.y) <= kNearPixels && std::abs(a.x - b.x) <= kNearPixels;
}

struct PopupItem {
    std::string text;  // as shown, without a leading "&"
    bool separated = false;
};

// Each ';' ends an item, and a leading '&' marks an item drawn with a line above it. "a;&b;" gives
// "a" and a separated "b"; ";;" gives an empty item. The trailing-';' check guarantees that find
// always succeeds.
std::vector<PopupItem> popupItems(std::string_view items) {
    if (items == ";") FATAL_ERROR("f-popUpBox/String cannot only contain ;");
    if (items.empty() || items.back() != ';') FATAL_ERROR("f-popUpBox/String must end with ;");
    std::vector<PopupItem> out;
    for (std::size_t start = 0; start < items.size();) {
        const std::size_t end = items.find(';', start);
        std::string_view text = items.substr(start, end - start);
        PopupItem item;
        if (!text.empty() && text[0] == '&') {
            item.separated = true;
            text.remove_prefix(1);
        }
        item.text = std::string(text);
        out.push_back(std::move(item));
        start = end + 1;
    }
    return out;
}

// The pop-up's box while it is open.
class PopupBox {
  public:
    // Height is charh + (t_+count-1)*lineSpacing + 2 and width is (longest+1)*charwb. With charh
    // 12, lineSpacing 14, a title and 3 items, the height is 56. Top and left are pulled back so
    // the box ends at least one character short of the window edge.
    PopupBox(const ScreenPoint& point, std::string_view title, const std::vector<PopupItem>& items,
             bool whiteBox)
        : title_(textio::trimRight(title)), items_(items), whiteBox_(whiteBox) {
        const auto& gs = MYGRAPHDATA::graphicsState;
        const auto& m = gs.current;
        std::size_t longest = title_.size();
        for (const PopupItem& item : items_) longest = std::max(longest, item.text.size());
        // A title pushes every item row down one line.
        t_ = title_.empty() ? 0 : 1;
        const int count = static_cast<int>(items_.size());
        const int height = m.charh + (t_ + count - 1) * m.lineSpacing + 2;
        const int width = (static_cast<int>(longest) + 1) * m.charwb;
        // A box taller than the window can end up with a negative top; fitsTheWindow catches that
        // case.
        box_.top = std::min(point.y, gs.H - height - m.charh);
        box_.left = std::min(point.x, gs.W - width - m.charwb);
        box_.bottom = box_.top + height;
        box_.right = box_.left + width;
    }

    bool fitsTheWindow() const { return box_.bottom - box_.top <= MYGRAPHDATA::graphicsState.H; }
    const ScreenRect& box() const { return box_; }

    // Item k's row (from 1).
    ScreenRect row(int k) const {
        const auto& m = MYGRAPHDATA::graphicsState.current;
        // Rows are inset by 1 pixel from the box on every side.
        const int top = box_.top + m.lineSpacing * (k + t_ - 1) + 1;
        return ScreenRect{top, box_.left + 1, top + m.charh, box_.right - 1};
    }
    // The item under the pointer, 0 for none.
    int itemAt(const ScreenPoint& p) const {
        for (int k = 1; k <= static_cast<int>(items_.size()); ++k)
            if (INSIDE(p, row(k))) return k;
        return 0;
    }

    void draw() const {
        const auto& m = MYGRAPHDATA::graphicsState.current;
        // The white style fills and frames the box. The grey style fills it and draws only its
        // right and bottom edges.
        if (whiteBox_) {
            SETBACKCOLOUR(toolkit::kWhite);
            RECPLT(1, box_);
            RECPLT(0, box_);
        } else {
            SETBACKCOLOUR(toolkit::kLightGrey);
            RECPLT(1, box_);
            DRAWLINE(box_.top, box_.right, box_.bottom, box_.right);
            DRAWLINE(box_.bottom, box_.left, box_.bottom, box_.right);
        }
        const int x = box_.left + m.charwb / 2;
        if (t_ == 1) {
            TXTPOS(box_.top + 1 + m.ascent, x, title_, static_cast<int>(title_.size()), 1);
            DRAWLINE(box_.top + m.lineSpacing, box_.left, box_.top + m.lineSpacing, box_.right);
        }
        for (int k = 1; k <= static_cast<int>(items_.size()); ++k) {
            const PopupItem& item = items_[static_cast<std::size_t>(k - 1)];
            const ScreenRect r = row(k);
            TXTPOS(r.top + m.ascent, x, item.text, static_cast<int>(item.text.size()), 1);
            // The white line sits one pixel above the row, and the foreground colour is put back
            // afterwards.
            if (item.separated) {
                const int foreground = MYGRAPHDATA::colourTable.foreground;
                SETFORECOLOUR(toolkit::kWhite);
                DRAWLINE(r.top - 1, box_.left + 1, r.top - 1, box_.right - 1);
                SETFORECOLOUR(foreground);
            }
        }
    }

    // Draws the box again with no row inverted.
    void redraw() {
        // A full redraw removes any inversion, so the highlight record is cleared to match.
        highlighted_ = 0;
        draw();
    }
    // Inverts the row of the item under the pointer and puts back the one
    // inverted before.
    void highlight(int k) {
        if (k == highlighted_) return;
        if (highlighted_ > 0) RECPLT(2, row(highlighted_));
        if (k > 0) RECPLT(2, row(k));
        highlighted_ = k;
    }
    int highlighted() const { return highlighted_; }

  private:
    std::string title_;
    // Only a reference is held, so the item vector must outlive the box; in POPUPBOX, parsed does.
    const std::vector<PopupItem>& items_;
    bool whiteBox_;
    int t_ = 0;
    ScreenRect box_;
    int highlighted_ = 0;
};

// The stand-in for a list taller than the window: the selection list with
// single selection; the item selected, 0 for none or Cancel.
int chooseFromSelectionList(const ScreenPoint& point, std::string_view title,
                            const std::vector<PopupItem>& items) {
    std::vector<std::string> strings;
    for (const PopupItem& item : items)
        strings.push_back(textio::padTo(item.text, kSelectionItemWidth));
    std::vector<int> selected(strings.size(), 0);
    int nSelected = 0;
    const int count = static_cast<int>(strings.size());
    SCROLL2(MYGRAPHDATA::graphicsState.current.charh, std::max(point.x, 0), kSelectionRows, title,
            strings, count, selected, nSelected, 1);
    const auto chosen = std::find(selected.begin(), selected.end(), 1);
    return chosen == selected.end() ? 0 : static_cast<int>(chosen - selected.begin()) + 1;
}

}  // namespace

// The foreground changes only for a positive colour that differs from the current one, and is
// restored afterwards. A side other than the two named edges draws nothing.
void BOXDEPTHEFFECT(const ScreenRect& rect, int side, int colour, int depth) {
    const int previous = MYGRAPHDATA::colourTable.foreground;
    const bool recolour = colour > 0 && colour != previous;
    if (recolour) SETFORECOLOUR(colour);
    const int d = depth;
    if (side == TopAndLeftEdges) {
        DRAWLINE(rect.top + d, rect.left + d, rect.top + d, rect.right);
        DRAWLINE(rect.top + d, rect.left + d, rect.bottom, rect.left + d);
    } else if (side == BottomAndRightEdges) {
        DRAWLINE(rect.bottom + d, rect.right + d, rect.top, rect.right + d);
        DRAWLINE(rect.bottom + d, rect.right + d, rect.bottom + d, rect.left);
    }
    if (recolour) SETFORECOLOUR(previous);
}

int DRAWARROW(const ScreenRect& rect, int type) {
    if (type != ArrowUp && type != ArrowDown) FATAL_ERROR("f-drawArrow/Unsupported type");
    // f is half the smaller inner side. For a rect from 0 to 10 on both axes, f=4 and c=r=5; an up
    // arrow draws rows 2 to 5 with half-widths 0 to 3 and returns 6, the row after the last line.
    const int f =
        std::min(floorHalf(rect.right - rect.left - 2), floorHalf(rect.bottom - rect.top - 2));
    const int c = floorHalf(rect.left + rect.right);
    const int r = floorHalf(rect.top + rect.bottom);
    // Up: the point first, then rows downwards; down: the point first, upwards.
    const int step = type == ArrowUp ? 1 : -1;
    int row = type == ArrowUp ? r - f / 2 - 1 : r + f / 2 + 1;
    for (int i = 0; i < f; ++i, row += step) DRAWLINE(row, c - i, row, c + i);
    return row;
}

// Returns the chosen item counted from 1, or 0. With holdCheck, 1 means a second press near the
// point and 0 a press elsewhere.
int POPUPBOX(const ScreenPoint& point, std::string_view title, std::string_view items,
             const PopupOptions& options) {
    int start = 0;
    // The start time is taken before the release wait, so the hold window includes that wait.
    if (options.holdCheck) CLOCK(start);

    // Opened by a press: the list comes only when that button comes up at the point.
    if (!options.atPoint) {
        ScreenPoint released = point;
        ModalLoop opening;
        const auto up = [&released](Event& e) {
            released = e.point;
            return Step::Leave;
        };
        opening.onRelease(up).onOther(
            [&up](Event& e) { return e.type == toolkit::EventCode::RightUp ? up(e) : Step::Stay; });
        // No list opens when the wait is unanswered or the release is more than kNearPixels away.
        if (opening.run() == ModalLoop::Ending::Unanswered || !near(released, point)) return 0;
    }

    // A second press at the point within 20 ticks is a double click.
    if (options.holdCheck) {
        ScreenPoint pointer = point;
        int answer = -1;
        ModalLoop watch;
        watch.first([&](Event& e) {
            pointer = e.point;
            if (e.type == toolkit::EventCode::Click || e.type == toolkit::EventCode::RightDown) {
                answer = near(e.point, point) ? 1 : 0;
                return Step::Leave;
            }
            int now = 0;
            CLOCK(now);
            // The watch ends kHoldTicks after start even without a press.
            return now - start > kHoldTicks ? Step::Leave : Step::Stay;
        });
        watch.run();
        if (answer >= 0) return answer;
        // A pointer that has moved away without a press closes with 0.
        if (!near(pointer, point)) return 0;
    }

    const int sizeOnEntry = MYGRAPHDATA::graphicsState.fontSize;
    FNTSPC(MYGRAPHDATA::graphicsState.smallSize);
    const std::vector<PopupItem> parsed = popupItems(items);
    PopupBox popup(point, title, parsed, options.whiteBox);
    int choice = 0;
    if (!popup.fitsTheWindow()) {
        choice = chooseFromSelectionList(point, title, parsed);
    } else {
        SAVESCREENAREA(popup.box());
        popup.draw();
        ScreenPoint last = point;
        ModalLoop list(ModalLoop::Report::Text, items);
        const auto up = [&](Event&) {
            // With stayOpen, a release off every item keeps the list open.
            if (options.stayOpen && popup.highlighted() == 0) return Step::Stay;
            choice = popup.highlighted();
            return Step::Leave;
        };
        list.onRelease(up)
            .onRedraw([&](Event&) {
                // A redraw event closes the list unless stayOpen is set.
                if (!options.stayOpen) return Step::Leave;
                popup.redraw();
                return Step::Stay;
            })
            .onOther([&](Event& e) {
                if (e.type == toolkit::EventCode::RightUp) return up(e);
                // Only idle events with a new pointer position update the highlight.
                if (e.type == Nothing && e.point != last) {
                    last = e.point;
                    popup.highlight(popup.itemAt(e.point));
                }
                return Step::Stay;  // presses and keys are ignored
            });
        list.run();
        RESTORESCREENAREA();
    }
    SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
    FNTSPC(sizeOnEntry);
    return choice;
}

void MOVEDIALOG(const ScreenRect& titleRect, ScreenRect& dialogRect, const EventRecord& event,
                int& top, int& left, int& moved, bool update) {
    // Nothing happens unless the event is a click inside the title rect.
    moved = 0;
    const ScreenPoint pressed{event.y, event.x};
    if (event.type != toolkit::EventCode::Click || !INSIDE(pressed, titleRect)) return;
    // Pointer moves move the outline; a redraw event lets go as the release does.
    toolkit::OutlineDrag how;
    how.onRedraw = [] { return Step::Leave; };
    const toolkit::OutlineDragEnd end = toolkit::dragOutline(dialogRect, pressed, how);
    const int dy = end.pointer.y - pressed.y, dx = end.pointer.x - pressed.x;
    // top and left shift by the pointer's offset whether or not the drag moved.
    top += dy;
    left += dx;
    // moved becomes -1 and the saved screen is put back when the outline was redrawn or the
    // pointer ended elsewhere.
    if (end.redrawn || end.pointer != pressed) {
        moved = -1;
        RESTORESCREENAREA();
    }
    // The dialog rect takes the final outline only when update is set.
    if (update) dialogRect = end.outline;
}

void DRAWLINE(int y1, int x1, int y2, int x2) {
    // Coordinates go row first. The start is plotted with code 1 and the end with code 0.
    PLOT(y1, x1, 1);
    PLOT(y2, x2, 0);
}

}  // namespace IOTOOLSLIB
