// The menu bar and its drop-down lists.
//
//   DRWTOP        the bar (black, white bold labels) and the caption strip
//   GETMENUKEYS   the Ctrl shortcuts of a bar into the MenuKeyTable
//   GETDROPMENU   one event to a (menu, item) choice
//   INDROPMENU    the drop list as a modal loop: pressed (the button is still
//                 down on the title) and open (released on the title, the list
//                 stays until the next press)
#include "toolkit/drop_menus.h"

#include <algorithm>
#include <cctype>
#include <vector>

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
#include "toolkit_state.h"

namespace IOTOOLSINC {
// Row m holds the shortcuts of menu m + 1: position 0 holds the title's letter, and positions from
// 1 hold its drop items' letters by item number, blank where an item has none. GETMENUKEYS fills
// it, KEYMENU reads it and the registered reset empties it.
std::array<std::string, MenuKeyEntries> MenuKeyTable;
const toolkit::detail::RegisteredReset menuKeysReset{toolkit::detail::widgetLayerResets(),
                                                     [] { MenuKeyTable = {}; }};
}  // namespace IOTOOLSINC

using MYGRAPHDATA::colourTable;
using MYGRAPHDATA::graphicsState;
using namespace toolkit;

namespace {

// Limits checked while splitting a drop string; an item's length is counted before any "$x" is
// removed.
constexpr int kMaxDropItems = 15;
constexpr int kMaxDropItemLength = 50;

// A label as shown: the text before its first "$" that is not its last
// non-blank character, and the position (from 1) of the underlined letter in
// it, 0 when none.
struct ShownLabel {
    std::string text;
    int underline = 0;
};

// The letter after '$' is searched for case-sensitively in the text before it. "Edit$t" shows Edit
// with letter 4 underlined, "File$x" shows File with no underline, and a '$' as the last character
// leaves the whole label shown.
ShownLabel shownLabel(std::string_view label) {
    const std::string_view trimmed = textio::trimRight(label);
    const std::size_t dollar = trimmed.find('$');
    if (dollar == std::string_view::npos || dollar + 1 >= trimmed.size())
        return ShownLabel{std::string(trimmed), 0};
    ShownLabel shown{std::string(trimmed.substr(0, dollar)), 0};
    const std::size_t at = shown.text.find(trimmed[dollar + 1]);
    if (at != std::string::npos) shown.underline = static_cast<int>(at) + 1;
    return shown;
}

// One drop item: the text shown and its shortcut letter (0 when none).
struct DropItem {
    std::string text;
    char shortcut = 0;
};

// Splits a drop string that ends in ";" into its non-empty items.
std::vector<DropItem> splitDropString(std::string_view drop) {
    std::vector<DropItem> items;
    const std::string_view trimmed = textio::trimRight(drop);
    std::size_t start = 0;
    while (start < trimmed.size()) {
        std::size_t end = trimmed.find(';', start);
        if (end == std::string_view::npos) end = trimmed.size();
        const std::string_view piece = trimmed.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        if (static_cast<int>(piece.size()) > kMaxDropItemLength)
            FATAL_ERROR("f-indropmenu/Drop item string too long");
        if (static_cast<int>(items.size()) == kMaxDropItems)
            FATAL_ERROR("f-indropmenu/Too many drop menu items");
        DropItem item;
        const std::size_t n = piece.size();
        if (n >= 2 && piece[n - 2] == '$') {
            item.text = std::string(piece.substr(0, n - 2));
            item.shortcut =
                static_cast<char>(std::toupper(static_cast<unsigned char>(piece[n - 1])));
        } else {
            item.text = std::string(piece);
        }
        items.push_back(item);
    }
    return items;
}

// A blank drop string becomes ";", one without a final ";" gets one.
void closeDropString(std::string& drop) {
    const std::size_t length = textio::trimRight(drop).size();
    if (length == 0) {
        if (drop.empty())
            drop.assign(1, ';');
        else
            drop[0] = ';';
        return;
    }
    if (drop[length - 1] == ';') return;
    if (length >= drop.size()) FATAL_ERROR("f-indropmenu/Cannot append ; to drop item string");
    drop[length] = ';';
}

// The drop list of one title while it is shown.
class DropList {
  public:
    // The caller's drop string can be changed here by closeDropString.
    DropList(const ScreenRect& title, std::string& drop) : title_(title) {
        closeDropString(drop);
        items_ = splitDropString(drop);
        layOut();
    }

    bool empty() const { return items_.empty(); }
    int highlighted() const { return highlighted_; }

    // Saves the area under the box before drawing, so every show of a non-empty list must be
    // matched by one hide before another list is shown.
    void show() {
        if (empty()) return;
        SAVESCREENAREA(box_);
        RECPLT(1, box_);
        RECPLT(0, box_);
        const auto& m = graphicsState.current;
        for (std::size_t k = 0; k < items_.size(); ++k) {
            const ScreenRect& r = rects_[k];
            const int baseline = r.top + m.ascent + m.charh / 4;
            const int x = r.left + m.charwb;
            TXTPOS(baseline, x, items_[k].text, static_cast<int>(items_[k].text.size()), 1);
            if (items_[k].shortcut != 0) {
                const std::string mark{'^', items_[k].shortcut};
                // The "^X" mark starts one column after the longest text, inside the 3 extra
                // columns that layOut adds when any item has a shortcut.
                TXTPOS(baseline, x + (longest_ + 1) * m.charwb, mark, 2, 1);
            }
        }
    }

    void hide() {
        if (!empty()) RESTORESCREENAREA();
    }

    // The item (from 1) under point, 0 when none.
    int itemAt(const ScreenPoint& point) const {
        for (std::size_t k = 0; k < rects_.size(); ++k)
            if (INSIDE(point, rects_[k])) return static_cast<int>(k) + 1;
        return 0;
    }

    // The old item gets RECPLT(2) once more to unmark it before the new one is marked. 0 means no
    // item, and asking for the current item does nothing.
    void highlight(int k) {
        if (k == highlighted_) return;
        if (highlighted_ > 0) RECPLT(2, rects_[highlighted_ - 1]);
        highlighted_ = k;
        if (highlighted_ > 0) RECPLT(2, rects_[highlighted_ - 1]);
    }

    void flashHighlighted() {
        if (highlighted_ > 0) MFLASH(kFlashTicks, rects_[highlighted_ - 1]);
    }

  private:
    // For example, a longest text of 6 with a shortcut and charwb 8 gives width (6 + 2 + 3) * 8 =
    // 88. The box hangs below the title from its left edge, or from its right edge when it would
    // pass W - 1.
    void layOut() {
        const auto& m = graphicsState.current;
        bool anyShortcut = false;
        longest_ = 0;
        for (const auto& item : items_) {
            longest_ = std::max(longest_, static_cast<int>(item.text.size()));
            anyShortcut = anyShortcut || item.shortcut != 0;
        }
        const int width = (longest_ + 2 + (anyShortcut ? 3 : 0)) * m.charwb;
        const int count = static_cast<int>(items_.size());
        box_.top = title_.bottom + 1;
        box_.left = title_.left;
        box_.right = box_.left + width;
        box_.bottom = box_.top + count * m.lineSpacing;
        if (box_.right > graphicsState.W - 1) {
            box_.right = title_.right;
            box_.left = box_.right - width;
        }
        rects_.clear();
        // Item k starts at box.top + (k - 1) * lineSpacing, and only the first is pulled in one
        // pixel at top and bottom. With box.top 30 and spacing 20, item 1 spans 31..49 and item 2
        // spans 50..70.
        for (int k = 1; k <= count; ++k) {
            const int top = k == 1 ? box_.top + 1 : box_.top + (k - 1) * m.lineSpacing;
            rects_.push_back(ScreenRect{top, box_.left + 1, box_.top + k * m.lineSpacing - (k == 1),
                                        box_.right - 1});
        }
    }

    ScreenRect title_;
    ScreenRect box_;
    std::vector<DropItem> items_;
    std::vector<ScreenRect> rects_;
    int longest_ = 0;
    int highlighted_ = 0;
};

}  // namespace

// Only x is compared and the first match wins, counted from 1; callers check y against rects[0]
// themselves.
int toolkit::detail::titleAt(int n, std::span<const ScreenRect> rects, const ScreenPoint& point) {
    for (int i = 0; i < n; ++i)
        if (point.x >= rects[i].left && point.x <= rects[i].right) return i + 1;
    return 0;
}

using toolkit::detail::titleAt;

// Non-letters and bytes of 128 and above give ' ', which KEYMENU and the key table treat as no
// shortcut.
char UPCHAR(char character) {
    const unsigned char u = static_cast<unsigned char>(character);
    if (u < 128 && std::isalpha(u)) return static_cast<char>(std::toupper(u));
    return ' ';
}

// A key from -1 to -255 carries its character as -key; any other key chooses nothing. Menus are
// tried in order and the first hit wins. A title letter gives the menu with item 0; otherwise a
// letter at position p gives item p, so row " OS" and key -'s' give menu 1, item 2.
void KEYMENU(int key, int count, int& menu, int& item) {
    menu = 0;
    item = 0;
    if (key >= 0 || -key > 255) return;
    const char letter = UPCHAR(static_cast<char>(-key));
    if (letter == ' ') return;
    for (int m = 0; m < count; ++m) {
        const std::string& entry = IOTOOLSINC::MenuKeyTable[m];
        if (!entry.empty() && entry[0] == letter) {
            menu = m + 1;
            return;
        }
        const std::string_view used = textio::trimRight(entry);
        for (std::size_t p = 1; p < used.size(); ++p) {
            if (used[p] == letter) {
                menu = m + 1;
                item = static_cast<int>(p);
                return;
            }
        }
    }
}

void DRWTOP(int n, std::span<std::string> labels, std::span<ScreenRect> rects,
            std::string_view title, int& barHeight) {
    const auto& m = graphicsState.current;
    const int W = graphicsState.W;
    const bool hasTitle = !textio::trimRight(title).empty();
    // The bar is charh + 5 high, or 2 * charh + 11 when it has a caption strip under it.
    barHeight = hasTitle ? 2 * m.charh + 11 : m.charh + 5;
    RECPLT(1, ScreenRect{0, 0, barHeight, W});

    SETBACKCOLOUR(kBlack);
    SETFORECOLOUR(kWhite);
    RECPLT(1, ScreenRect{0, 0, m.charh + 5, W});
    int left = 2 * m.charwb;
    int right = W - 2 * m.charwb;
    for (int i = 0; i < n; ++i) {
        std::string& label = labels[i];
        // A leading '?' places the label at the right, packed leftwards from the screen's right
        // edge. The caller's label is changed: the '?' is removed and a blank appended (shownLabel
        // trims it), so the same labels drawn again lose the right placement unless another '?'
        // follows.
        const bool atRight = !label.empty() && label[0] == '?';
        if (atRight) {
            label.erase(0, 1);
            label.push_back(' ');
        }
        const ShownLabel shown = shownLabel(label);
        const int L = static_cast<int>(shown.text.size());
        int x = 0;
        if (atRight) {
            x = right - L * m.charwb;
            rects[i] =
                ScreenRect{3, right - (L + 1) * m.charwb + 1, m.charh + 4, right + m.charwb - 1};
            right = rects[i].left - m.charwb;
        } else {
            x = left;
            // Each hot rectangle starts one column left of the text and ends inside the column
            // after it. With charwb 8, x = 16 and L = 4 it spans 9..55, and the next label starts
            // at 63.
            rects[i] = ScreenRect{3, x - m.charwb + 1, m.charh + 4, x + (L + 1) * m.charwb - 1};
            left = rects[i].right + m.charwb;
        }
        TXTPOS(m.ascent + 2, x, shown.text, L, 1);
        // The underline goes at y = charh + 2 across the cell of the underlined letter.
        if (shown.underline > 0) {
            const int y = m.charh + 2;
            PLOT(y, x + (shown.underline - 1) * m.charwb, 1);
            PLOT(y, x + shown.underline * m.charwb, 0);
        }
    }
    SETFORECOLOUR(colourTable.defaultForeground);
    SETBACKCOLOUR(kLightGrey);

    if (!hasTitle) return;
    // The caption strip fills the rest of the bar; the title is cut to W / charwb - 4 characters
    // and centred.
    const ScreenRect caption{m.charh + 6, 0, barHeight - 1, W};
    RECPLT(1, caption);
    RECPLT(0, caption);
    SETFORECOLOUR(kWhite);
    for (int y : {barHeight - 1, barHeight}) {
        PLOT(y, 0, 1);
        PLOT(y, W - 1, 0);
    }
    for (int x : {W - 2, W - 1}) {
        PLOT(caption.top, x, 1);
        PLOT(barHeight, x, 0);
    }
    SETFORECOLOUR(colourTable.defaultForeground);
    const int length =
        std::min(static_cast<int>(textio::trimRight(title).size()), W / m.charwb - 4);
    if (length > 0) TXTPOS(m.ascent + m.charh + 8, (W - length * m.charwb) / 2, title, length, 1);
}

void GETMENUKEYS(int n, std::span<const std::string> titles, std::span<const std::string> drops) {
    using IOTOOLSINC::MenuKeyTable;
    // Having more titles than MenuKeyEntries is fatal. A title with a "$x" stores only its letter
    // at position 0, so that menu's items get no key letters.
    if (n > IOTOOLSINC::MenuKeyEntries) FATAL_ERROR("f-getMenuKeys/Too many menu items");
    for (int m = 0; m < n; ++m) {
        std::string& entry = MenuKeyTable[m];
        entry.assign(IOTOOLSINC::MenuKeyWidth, ' ');
        const std::string_view title = textio::trimRight(titles[m]);
        const std::size_t dollar = title.find('$');
        if (dollar != std::string_view::npos && dollar + 1 < title.size()) {
            entry[0] = UPCHAR(title[dollar + 1]);
            continue;
        }
        // Items are counted as the drop list shows them: each non-empty item
        // once, at its "$" or at the ";" that ends it.
        const std::string_view drop = textio::trimRight(drops[m]);
        // For example, "Open$o;;Save;Quit$q;" counts Open as 1 with O, skips the empty piece,
        // counts Save as 2 with no letter and Quit as 3 with Q. These are the same numbers
        // DropList gives them.
        int k = 0;
        bool itemCounted = false;
        bool itemEmpty = true;
        for (std::size_t i = 0; i < drop.size(); ++i) {
            const char c = drop[i];
            if (c == ';') {
                if (!itemCounted && !itemEmpty) ++k;
                itemCounted = false;
                itemEmpty = true;
                continue;
            }
            itemEmpty = false;
            if (c == '$' && i + 1 < drop.size() && !itemCounted) {
                ++k;
                itemCounted = true;
                if (k + 1 > IOTOOLSINC::MenuKeyWidth)
                    FATAL_ERROR("f-getMenuKeys/Too many drop items");
                entry[k] = UPCHAR(drop[i + 1]);
            }
        }
    }
}

void GETDROPMENU(int type, int key, ScreenPoint& point, int n, std::span<const ScreenRect> rects,
                 std::span<std::string> drops, int& menu, int& item) {
    menu = 0;
    item = 0;
    // A press opens the drop lists, a key goes to KEYMENU, and any other event chooses nothing.
    // Only the press can change point.
    if (type == EventCode::Click) {
        int closedBy = 0;
        INDROPMENU(n, rects, drops, point, menu, item, closedBy);
        return;
    }
    if (type == EventCode::Key) KEYMENU(key, n, menu, item);
}

void INDROPMENU(int n, std::span<const ScreenRect> rects, std::span<std::string> drops,
                ScreenPoint& point, int& menu, int& item, int& type) {
    menu = 0;
    item = 0;
    type = EventCode::Nothing;
    // Nothing happens unless there are titles and the press lies within the bar's height, taken
    // from rects[0]. Every later exit puts the font size back.
    if (n == 0 || point.y < rects[0].top || point.y > rects[0].bottom) return;
    const int sizeOnEntry = graphicsState.fontSize;
    FNTSPC(graphicsState.smallSize);

    int current = titleAt(n, rects, point);
    if (current == 0) {
        FNTSPC(sizeOnEntry);
        return;
    }
    RECPLT(2, rects[current - 1]);
    DropList list(rects[current - 1], drops[current - 1]);
    list.show();

    // open is false while the button is still down after the press on the title, and true once it
    // was released on the title. last is the last position followed, and it is handed back through
    // point.
    bool open = false;
    bool redrawn = false;
    ScreenPoint last = point;
    // Pointer moves highlight the item under the pointer or switch to the
    // list of another title.
    auto follow = [&](const Event& e) {
        const ScreenPoint at = e.point;
        // Moves of at most one pixel on each axis are ignored.
        if (std::abs(at.y - last.y) <= 1 && std::abs(at.x - last.x) <= 1) return Step::Stay;
        last = at;
        if (const int k = list.itemAt(at); k > 0) {
            list.highlight(k);
            return Step::Stay;
        }
        const int other =
            at.y >= rects[0].top && at.y <= rects[0].bottom ? titleAt(n, rects, at) : 0;
        // Moving onto another title swaps the highlighted title and its list; the old list is
        // hidden before the new one saves its area.
        if (other > 0 && other != current) {
            RECPLT(2, rects[current - 1]);
            list.hide();
            current = other;
            RECPLT(2, rects[current - 1]);
            list = DropList(rects[current - 1], drops[current - 1]);
            list.show();
            // The new list is tracked from the start again: pressed.
            open = false;
            return Step::Stay;
        }
        // Anywhere else, no item is highlighted.
        list.highlight(0);
        return Step::Stay;
    };
    // The ending event's own position counts for the item under it.
    auto choose = [&](const Event& e) {
        list.highlight(list.itemAt(e.point));
        last = e.point;
        return Step::Leave;
    };
    // While pressed, a release away from the title chooses and other events follow the pointer.
    // Once open, a press chooses and releases follow. A release on the title opens the list, or
    // leaves at once when the list is empty.
    ModalLoop loop;
    // A redraw request ends the loop, and the caller gets type Redraw with the request's position.
    loop.onRedraw([&](Event& e) {
            redrawn = true;
            last = e.point;
            return Step::Leave;
        })
        .onRelease([&](Event& e) {
            if (INSIDE(e.point, rects[current - 1])) {
                last = e.point;
                if (list.empty()) return Step::Leave;
                open = true;
                return Step::Stay;
            }
            return open ? follow(e) : choose(e);
        })
        .onClick([&](Event& e) { return open ? choose(e) : follow(e); })
        .onOther(follow);
    // Nobody to answer: the list closes and nothing is chosen.
    const bool answered = loop.run() == ModalLoop::Ending::Left;
    // On a redraw the list is hidden and nothing is chosen.
    if (redrawn) {
        list.hide();
        point = last;
        type = EventCode::Redraw;
        FNTSPC(sizeOnEntry);
        return;
    }

    const ScreenRect& titleRect = rects[current - 1];
    // A title without items is chosen by itself, with item 0, when the loop was left with the last
    // position on the title.
    if (list.empty()) {
        RECPLT(2, titleRect);
        if (answered && INSIDE(last, titleRect)) {
            MFLASH(kFlashTicks, titleRect);
            menu = current;
        }
    } else {
        // When the loop ended unanswered, the highlight is cleared so no item is chosen. Otherwise
        // the highlighted item flashes and becomes the choice.
        if (!answered) list.highlight(0);
        list.flashHighlighted();
        RECPLT(2, titleRect);
        list.hide();
        if (list.highlighted() > 0) {
            menu = current;
            item = list.highlighted();
        }
    }
    FNTSPC(sizeOnEntry);
    point = last;
    type = EventCode::Nothing;
}
