// TXTEDT with its internal steps: mouse handling (UPMOUSE), key handling
// (TEXTKEY) and deletion with redrawing (UPDSTR).
//
// Indices into the working copy are 1-based, as the caret index, the first
// shown character and the selection are counted; at(i) reads character i.
#include "toolkit/text_editor.h"

#include <algorithm>
#include <cstdlib>

#include "toolkit/modal_loop.h"
#include "toolkit/test_interface.h"
#include "toolkit/text_boxes.h"
#include "toolkit/widget_constants.h"
#include "toolkit/widget_groundwork.h"
#include "toolkit_state.h"
#include "widget_metrics.h"

namespace toolkit::detail {

namespace {

// Text past 512 characters is outside the working copy and is never touched by the editor.
constexpr int kCopyLength = 512;
constexpr int kBlinkTicks = 30;
constexpr int kDoubleClickTicks = 30;

// The clipboard, undo text and paste marker, shared by every field and kept between calls until
// the widget-layer reset.
TextEditorMemory memory;
// Clock reading of the last press in any field; a second press soon after
// selects the whole text.
constexpr int kNoPressYet = -1000000;
int lastPressTime = kNoPressYet;

// Edits a working copy padded with blanks to 512 characters, showing width_ characters from
// first_. The caret column runs from 1 to width_+1. anchor_ and end_ mark a selection by index,
// half-open.
class Editor {
  public:
    Editor(const ScreenPoint& position, std::string& text, int width, int style)
        : m_(metrics()), at_(position), text_(text), width_(width), style_(style) {
        copy_ = text.substr(0, std::min<std::size_t>(text.size(), kCopyLength));
        copy_.resize(kCopyLength, ' ');
        // The editable length is never more than the text's own length. For a 20-character text
        // with width 30 it is min(482, 20) = 20, so typing pushes the tail out and never lengthens
        // the text.
        maxLength_ = std::min(kCopyLength - width, static_cast<int>(text.size()));
        frame_ = {at_.y - m_.a - 1, at_.x - 3 * m_.w / 4, at_.y - m_.a + m_.h + 1,
                  at_.x - 3 * m_.w / 4 + width * m_.w + 3 * m_.w / 2};
    }

    // The start: frame, text, caret at the column nearest the click.
    void start(const ScreenPoint& point) {
        // Only style 0 draws a frame.
        if (style_ == 0) RECPLT(0, frame_);
        PLOT(at_.y, at_.x, 1);
        TEXTM(copy_, width_, 0);
        first_ = 1;
        column_ = columnAt(point.x);
        caret_ = first_ + column_ - 1;
        CaretVisible = false;
        showCaret();
        lastBlink_ = clockTicks();
    }

    // Writes back only the text's original length, so the string's size never changes.
    void copyBack() {
        const std::size_t n = std::min<std::size_t>(text_.size(), kCopyLength);
        text_.replace(0, n, copy_, 0, n);
    }

    bool pressOutside(const ScreenPoint& p) const { return !INSIDE(p, frame_); }

    // UPMOUSE. Returns true when the editing ends (a press outside the field
    // or a redraw event, which sets redraw).
    bool mouse(const ScreenPoint& p, int& redraw) {
        if (pressOutside(p)) {
            hideSelection();
            if (style_ == 0) {
                RECPLT(1, frame_);
                CaretVisible = false;
            } else {
                hideCaret();
            }
            return true;
        }
        // A press while a selection is shown removes the selection, and cannot count as a
        // double-click.
        const bool hadSelection = selectionShown_;
        hideSelection();
        hideCaret();
        selecting_ = false;
        column_ = columnAt(p.x);
        caret_ = first_ + column_ - 1;
        anchor_ = end_ = caret_;
        const int previousPress = lastPressTime;
        lastPressTime = clockTicks();

        // Follow the pointer until the button comes up; nobody to answer lets
        // go where the press was.
        int lastX = p.x;
        ScreenPoint at = p;
        bool redrawn = false;
        ModalLoop follow;
        follow
            .onRelease([&](Event& e) {
                at = e.point;
                return Step::Leave;
            })
            .onRedraw([&](Event&) {
                redrawn = true;
                return Step::Leave;
            })
            .onOther([&](Event& e) {
                // Only movements of more than half a character re-invert, and only the columns
                // between the old and new end change.
                if (std::abs(e.point.x - lastX) > m_.w / 2) {
                    const int index = first_ + columnAt(e.point.x) - 1;
                    invertColumns(columnOf(end_), columnOf(index));
                    selectionShown_ = anchor_ != index || selectionShown_;
                    end_ = index;
                    lastX = e.point.x;
                }
                return Step::Stay;
            });
        follow.run();
        if (redrawn) {
            hideSelection();
            redraw = -1;
            return true;
        }

        // A release inside the field, more than half a character from the press, makes a drag
        // selection; the caret goes to its start.
        if (!pressOutside(at) && std::abs(at.x - p.x) > m_.w / 2) {
            // A drag: the selection runs between press and release.
            const int index = first_ + columnAt(at.x) - 1;
            invertColumns(columnOf(end_), columnOf(index));
            end_ = index;
            selecting_ = anchor_ != end_;
            selectionShown_ = selecting_;
            if (!selecting_) {
                hideSelection();
                showCaret();
            } else {
                setCaret(std::min(anchor_, end_));
            }
            return false;
        }
        hideSelection();
        const int lastNonBlank = lastNonBlankIndex();
        // A second press within 30 ticks, with no selection shown before it, selects the whole
        // non-blank text from its start. For "abc  " lastNonBlank is 3, so end_ is 4.
        if (!pressOutside(at) && lastPressTime - previousPress <= kDoubleClickTicks &&
            !hadSelection && lastNonBlank > 0) {
            first_ = 1;
            column_ = 1;
            caret_ = 1;
            anchor_ = 1;
            end_ = lastNonBlank + 1;
            redrawField();
            selecting_ = true;
            showSelection();
            return false;
        }
        selecting_ = false;
        column_ = columnAt(p.x);
        caret_ = first_ + column_ - 1;
        showCaret();
        return false;
    }

    // TEXTKEY for every key but those that end the editing.
    void key(int code) {
        if (selecting_) {
            const int lo = std::min(anchor_, end_), hi = std::max(anchor_, end_);
            const std::string selected = copy_.substr(lo - 1, hi - lo);
            if (code == KeyCode::F2) {  // cut
                memory.clip = selected;
                replaceSelection("");
                return;
            }
            if (code == KeyCode::F3) {  // copy
                memory.clip = selected;
                return;
            }
            // With an empty or one-character clipboard, F4 falls to the branch below: the
            // selection is removed and keyWithoutSelection pastes at the caret without setting the
            // paste marker.
            if (code == KeyCode::F4 && memory.clip.size() > 1) {  // paste
                replaceSelection(memory.clip);
                memory.pasteMarker = true;
                // replaceSelection has set the caret to the selection's start, so an undo with the
                // caret still there first removes the pasted text.
                memory.pasteIndex = caret_;
                return;
            }
            if (code == KeyCode::Escape) {
                hideSelection();
                selecting_ = false;
            } else {
                // Any other key removes the selection; a printable key then types in its place,
                // while Backspace and Delete stop there.
                replaceSelection("");
                if (code == KeyCode::Backspace || code == KeyCode::Delete) return;
            }
        }
        keyWithoutSelection(code);
    }

    // Blinks the caret every 30 ticks while no selection is shown.
    void idle() {
        const int now = clockTicks();
        if (now - lastBlink_ >= kBlinkTicks && !selectionShown_) {
            invertCaret();
            lastBlink_ = now;
        }
    }

    void removeCaret() { hideCaret(); }

  private:
    char at(int i) const { return copy_[i - 1]; }

    // The 1-based index of the last non-blank character within the editable length, or 0 when that
    // part is all blank or empty.
    int lastNonBlankIndex() const {
        const auto end = copy_.find_last_not_of(' ', maxLength_ - 1);
        return (maxLength_ <= 0 || end == std::string::npos) ? 0 : static_cast<int>(end) + 1;
    }

    // The caret column nearest to a pixel column, never past the text's end.
    int columnAt(int px) const {
        const int lastNonBlank = lastNonBlankIndex();
        if (lastNonBlank == 0) return 1;
        const int c = nearestInt(static_cast<float>(px - at_.x) / static_cast<float>(m_.w));
        const int limit = std::min(lastNonBlank - first_ + 1, width_);
        return std::min(limit, std::max(c, 0)) + 1;
    }

    // Clamps to the visible columns, so a selection partly scrolled away draws only its visible
    // part.
    int columnOf(int index) const { return std::clamp(index - first_ + 1, 1, width_ + 1); }

    void invertCaret() {
        const int xc = at_.x + (column_ - 1) * m_.w - 1;
        RECPLT(2, {at_.y - m_.a, xc, at_.y - m_.a + m_.h, xc + 1});
        CaretVisible = !CaretVisible;
    }
    void showCaret() {
        if (!CaretVisible) invertCaret();
    }
    void hideCaret() {
        if (CaretVisible) invertCaret();
    }

    void invertColumns(int i, int j) {
        if (i == j) return;
        const int lo = std::min(i, j), hi = std::max(i, j);
        RECPLT(2, {at_.y - m_.a, at_.x + (lo - 1) * m_.w, at_.y - m_.a + m_.h,
                   at_.x + (hi - 1) * m_.w});
    }
    void showSelection() {
        if (!selectionShown_) invertColumns(columnOf(anchor_), columnOf(end_));
        selectionShown_ = true;
    }
    void hideSelection() {
        if (selectionShown_) invertColumns(columnOf(anchor_), columnOf(end_));
        selectionShown_ = false;
    }

    // Caret index i, scrolling the field so that it shows.
    void setCaret(int i) {
        caret_ = i;
        if (caret_ < first_) first_ = caret_;
        if (caret_ - first_ + 1 > width_ + 1) first_ = caret_ - width_;
        column_ = caret_ - first_ + 1;
    }

    // UPDSTR: erase by style and write the visible part again.
    void redrawField() {
        if (style_ == 0) {
            RECPLT(1, frame_);
            RECPLT(0, frame_);
        } else if (style_ == 1) {
            RECPLT(1, {at_.y - m_.a, at_.x - 3 * m_.w / 4 + 2, at_.y - m_.a + m_.h,
                       at_.x - 3 * m_.w / 4 + 3 * m_.w / 2 + width_ * m_.w + 1});
        } else {
            RECPLT(1, {at_.y - m_.a - 1, at_.x - m_.w / 2, at_.y - m_.a + m_.h + 1,
                       at_.x + width_ * m_.w + 2});
        }
        CaretVisible = false;
        PLOT(at_.y, at_.x, 1);
        TEXTM(std::string_view(copy_).substr(first_ - 1), width_, 0);
    }

    // Removes characters [lo, hi) within the maximum length; the tail moves left.
    void remove(int lo, int hi) {
        const int count = hi - lo;
        for (int i = lo; i <= maxLength_; ++i) {
            copy_[i - 1] = (i + count <= maxLength_) ? copy_[i + count - 1] : ' ';
        }
    }
    // Inserts s before index i; what is pushed past the maximum length is lost,
    // so that an answer is typed over a filled text (a prompt's "   0")
    // without clearing it first.
    void insert(int i, std::string_view s) {
        if (i > maxLength_) return;
        std::string rest(s);
        rest += copy_.substr(i - 1, maxLength_ - i + 1);
        rest.resize(maxLength_ - i + 1);
        copy_.replace(i - 1, rest.size(), rest);
    }

    // Deletes the selection (it becomes the undo text) and puts s in its place.
    void replaceSelection(std::string_view s) {
        const int lo = std::min(anchor_, end_), hi = std::max(anchor_, end_);
        hideSelection();
        selecting_ = false;
        // The removed text becomes the undo text, and any pending paste can no longer be undone.
        memory.undo = copy_.substr(lo - 1, hi - lo);
        memory.pasteMarker = false;
        remove(lo, hi);
        insert(lo, s);
        setCaret(lo);
        redrawField();
        showCaret();
    }

    void changed() {
        memory.pasteMarker = false;
        redrawField();
        showCaret();
    }

    void keyWithoutSelection(int code) {
        const int lastNonBlank = lastNonBlankIndex();
        // Codes 32 to 122 and also 124 and 126 are typed as characters. Other codes in that range
        // are ignored.
        if ((code >= 32 && code <= 122) || code == 124 || code == 126) {
            // No typing past the editable length; a field whose text is empty has length 0 and
            // accepts no characters.
            if (caret_ > maxLength_) {
                BELL();
                return;
            }
            hideCaret();
            insert(caret_, std::string(1, static_cast<char>(code)));
            ++caret_;
            // In the last column the view scrolls by one instead of moving the caret column.
            if (column_ == width_ + 1) {
                ++first_;
            } else {
                ++column_;
            }
            changed();
        } else if (code == KeyCode::Backspace) {
            if (caret_ < 2) {
                BELL();
                return;
            }
            hideCaret();
            memory.undo = std::string(1, at(caret_ - 1));
            remove(caret_ - 1, caret_);
            --caret_;
            if (column_ == 1) {
                --first_;
            } else {
                --column_;
            }
            changed();
        } else if (code == KeyCode::Delete) {
            // Delete and Right stop at one past the last non-blank character.
            if (caret_ > lastNonBlank) {
                BELL();
                return;
            }
            hideCaret();
            memory.undo = std::string(1, at(caret_));
            remove(caret_, caret_ + 1);
            changed();
        } else if (code == KeyCode::Left) {
            if (caret_ < 2) {
                BELL();
                return;
            }
            hideCaret();
            --caret_;
            if (column_ == 1) {
                --first_;
                redrawField();
            } else {
                --column_;
            }
            showCaret();
        } else if (code == KeyCode::Right) {
            if (caret_ > lastNonBlank) {
                BELL();
                return;
            }
            hideCaret();
            ++caret_;
            if (column_ == width_ + 1) {
                ++first_;
                redrawField();
            } else {
                ++column_;
            }
            showCaret();
        } else if (code == KeyCode::Home) {
            hideCaret();
            const bool scrolled = first_ != 1;
            caret_ = column_ = first_ = 1;
            if (scrolled) redrawField();
            showCaret();
        } else if (code == KeyCode::End) {
            hideCaret();
            const int oldFirst = first_;
            // End puts the caret just past the text and scrolls only when that column would be off
            // screen.
            caret_ = lastNonBlank + 1;
            first_ = std::max(1, caret_ - width_ + 1);
            column_ = caret_ - first_ + 1;
            if (first_ != oldFirst) redrawField();
            showCaret();
        } else if (code == KeyCode::F4) {  // paste
            if (caret_ > maxLength_) {
                BELL();
                return;
            }
            hideCaret();
            insert(caret_, memory.clip);
            changed();
        } else if (code == KeyCode::F1) {  // undo
            // Undo inserts the undo text at the caret, first removing a paste made at the same
            // index, and selects what it put back.
            if (memory.undo.empty() || caret_ > maxLength_) {
                BELL();
                return;
            }
            hideCaret();
            if (memory.pasteMarker && memory.pasteIndex == caret_) {
                remove(caret_,
                       std::min(caret_ + static_cast<int>(memory.clip.size()), maxLength_ + 1));
            }
            insert(caret_, memory.undo);
            memory.pasteMarker = false;
            redrawField();
            anchor_ = caret_;
            end_ = std::min(caret_ + static_cast<int>(memory.undo.size()), maxLength_ + 1);
            selecting_ = anchor_ != end_;
            if (selecting_) {
                showSelection();
            } else {
                showCaret();
            }
        } else if (code == KeyCode::Escape) {  // clears, undoably
            hideCaret();
            // Escape keeps the cleared text as the undo text, so F1 brings it back.
            memory.undo = copy_.substr(0, lastNonBlank);
            for (int i = 1; i <= maxLength_; ++i) copy_[i - 1] = ' ';
            caret_ = column_ = first_ = 1;
            changed();
        }
    }

    Metrics m_;
    ScreenPoint at_;
    std::string& text_;
    int width_;
    int style_;
    std::string copy_;
    int maxLength_ = 0;
    ScreenRect frame_;
    int caret_ = 1, first_ = 1, column_ = 1;
    bool selecting_ = false;       // a selection exists
    bool selectionShown_ = false;  // and is drawn inverted
    int anchor_ = 1, end_ = 1;
    int lastBlink_ = 0;
};

}  // namespace

// Forgets the clipboard, the undo state and the last press, so that no double-click spans a reset.
void resetTextEditor() {
    memory = {};
    lastPressTime = kNoPressYet;
}
const RegisteredReset textEditorReset{widgetLayerResets(), &resetTextEditor};

}  // namespace toolkit::detail

toolkit::detail::TextEditorMemory& toolkit::test_interface::textEditorMemory() {
    return detail::memory;
}

void TXTEDT(const ScreenPoint& position, ScreenPoint& point, std::string& text, int width,
            int style, int& redraw) {
    using namespace toolkit;
    using namespace toolkit::detail;
    redraw = 0;
    Editor editor(position, text, width, style);
    editor.start(point);
    ModalLoop loop;
    loop.onClick([&](Event& e) {
            if (!editor.mouse(e.point, redraw)) return Step::Stay;
            if (redraw == 0) point = e.point;
            return Step::Leave;
        })
        .onKey([&](Event& e) {
            // Key codes below 1 end the editing, and are handed back unchanged in point.y.
            if (e.key < 1) {
                point.y = e.key;
                editor.removeCaret();
                return Step::Leave;
            }
            if (e.key == KeyCode::Tab || e.key == KeyCode::Enter) {
                // The keys that leave the field keep a selection as it is.
                point.y = e.key == KeyCode::Tab ? IOTOOLCONS::LeftByTab : 0;
                return Step::Leave;
            }
            editor.key(e.key);
            return Step::Stay;
        })
        .onRedraw([&](Event&) {
            redraw = -1;
            return Step::Leave;
        })
        .onOther([&](Event&) {
            // Events that are not handled above let the caret blink.
            editor.idle();
            return Step::Stay;
        });
    // Nobody to answer: the field ends as after Enter.
    if (loop.run() == ModalLoop::Ending::Unanswered) point.y = 0;
    // Every ending copies the edits back, whichever way the loop ended.
    editor.copyBack();
}
