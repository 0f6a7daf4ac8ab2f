// EDITTEXT with its contained steps: the key rules (FieldText::TEXTKEY and
// UPDSTR, no drawing) and the widget that shows them, follows the mouse
// (UPMOUSE) and runs the edit on the toolkit's modal loop.
//
//   FieldText       the working copy, caret, scrolling and selection; the
//                   transfer and undo buffers that outlive an edit
//   FieldWidget     drawing in the field's style, the caret and its blink,
//                   the selection's inverted cells, mouse selection
//   EDITTEXT        the event loop and what it hands back
#include "forms/field_editor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "forms/dialog_helpers.h"
#include "forms/form_files.h"
#include "forms/test_interface.h"
#include "forms_state.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/screen_startup.h"
#include "toolkit/system_services.h"
#include "toolkit/text_boxes.h"

namespace IOTOOLSLIB::detail {

namespace {

using toolkit::KeyCode::ctrl;
namespace KeyCode = toolkit::KeyCode;

FieldEditorMemory memory;
const toolkit::detail::RegisteredReset memoryReset{formsResets(), [] { memory = {}; }};

// Codes from F1 (26) to this one are characters and editing keys: the edit
// goes on after them; those above it name other keys.
constexpr int kLastEditingKey = 132;

bool isCut(int key) {
    return key == KeyCode::F2 || key == ctrl('X');
}
bool isCopy(int key) {
    return key == KeyCode::F3 || key == ctrl('C');
}
bool isPaste(int key) {
    return key == KeyCode::F4 || key == ctrl('V');
}
bool isUndo(int key) {
    return key == KeyCode::F1 || key == ctrl('Z');
}

}  // namespace

KeyExit keyExit(int key) {
    switch (key) {
        case KeyCode::Tab:
        case KeyCode::Up:
        case KeyCode::Down:
        case KeyCode::Enter:
            return KeyExit::MovesFocus;
        case KeyCode::Left:
        case KeyCode::Right:
        case KeyCode::Home:
        case KeyCode::End:
        case KeyCode::Delete:
            return KeyExit::Stays;
        default:
            break;
    }
    if (key >= KeyCode::F1 && key <= kLastEditingKey) return KeyExit::Stays;
    if (key == ctrl('C') || key == ctrl('V') || key == ctrl('X') || key == ctrl('Z'))
        return KeyExit::Stays;
    return KeyExit::Leaves;
}

FieldText::FieldText(std::string_view text, int fieldWidth, bool wholeText)
    : copy(text.substr(0, std::min<std::size_t>(text.size(), FieldCopyLength))),
      width(fieldWidth),
      maxLength(std::min(FieldCopyLength - fieldWidth, static_cast<int>(text.size()))) {
    // Only the visible characters go back to such a caller: the text may not
    // grow past them, or its start would be lost.
    if (!wholeText) maxLength = std::min(maxLength, fieldWidth);
    copy.resize(FieldCopyLength, ' ');
}

int FieldText::lastNonBlank() const {
    return NCHAR(copy);
}

// Characters [lo, hi) leave; the tail moves left and blanks enter at the
// maximum length.
void FieldText::remove(int lo, int hi) {
    hi = std::min(hi, maxLength + 1);
    const int count = hi - lo;
    if (count <= 0) return;
    for (int i = lo; i <= maxLength; ++i)
        copy[static_cast<std::size_t>(i - 1)] =
            i + count <= maxLength ? copy[static_cast<std::size_t>(i + count - 1)] : ' ';
}

namespace {
bool blankText(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}
}  // namespace

// s goes in before character i. A text that would push characters past the
// maximum length, or not fit itself, is refused (false) and nothing changes:
// a field never drops what was typed or what it held.
bool FieldText::insert(int i, std::string_view s) {
    if (i > maxLength) return s.empty();
    const std::size_t room = static_cast<std::size_t>(maxLength - i + 1);
    std::string moved(s);
    moved += copy.substr(static_cast<std::size_t>(i - 1), room);
    if (!blankText(std::string_view(moved).substr(std::min(room, moved.size())))) return false;
    moved.resize(room);
    copy.replace(static_cast<std::size_t>(i - 1), room, moved);
    return true;
}

// s over the characters from i; refused (false) when s does not fit before
// the maximum length.
bool FieldText::overwrite(int i, std::string_view s) {
    const std::size_t room = i > maxLength ? 0 : static_cast<std::size_t>(maxLength - i + 1);
    if (!blankText(s.substr(std::min(room, s.size())))) return false;
    for (std::size_t k = 0; k < s.size() && k < room; ++k)
        copy[static_cast<std::size_t>(i - 1) + k] = s[k];
    return true;
}

void FieldText::setCaret(int index) {
    caret = index;
    if (caret < first) first = caret;
    if (caret - first + 1 > width + 1) first = caret - width;
    column = caret - first + 1;
}

void FieldText::select(int anchorIndex, int endIndex) {
    anchor = anchorIndex;
    end = endIndex;
    selecting = anchor != end;
}

int FieldText::indexAt(int pixelOffset, int charWidth) const {
    const int L = lastNonBlank();
    int c = 1;
    if (L > 0 && charWidth > 0) {
        const int nearest =
            static_cast<int>(std::lround(static_cast<double>(pixelOffset) / charWidth));
        c = std::max(1, std::min({L - first + 1, width, std::max(0, nearest)}) + 1);
    }
    return first + c - 1;
}

std::string FieldText::handedBack(std::size_t length, bool wholeText) const {
    std::string out = wholeText ? copy
                                : copy.substr(static_cast<std::size_t>(first - 1),
                                              static_cast<std::size_t>(std::max(width, 0)));
    out.resize(length, ' ');
    return out;
}

std::string FieldText::readClipboard() {
    std::string clip(FieldCopyLength, ' ');
    int count = 0;
    PASTETEXTCLIPBOARD(&clip, count);
    // Form files keep field texts between braces.
    return withoutBraces(clip.substr(0, static_cast<std::size_t>(count)));
}

bool FieldText::UPDSTR(std::string_view replacement) {
    const int lo = selectionStart(), hi = selectionEnd();
    const std::string before = copy;
    remove(lo, hi);
    if (!insert(lo, replacement)) {
        copy = before;
        return false;
    }
    memory.undo =
        before.substr(static_cast<std::size_t>(lo - 1), static_cast<std::size_t>(hi - lo));
    selecting = false;
    setCaret(lo);
    return true;
}

void FieldText::caretLeft() {
    --caret;
    if (column == 1) {
        --first;
    } else {
        --column;
    }
}

void FieldText::caretRight() {
    ++caret;
    if (column > width) {
        ++first;
    } else {
        ++column;
    }
}

FieldText::Outcome FieldText::TEXTKEY(int key) {
    // With a selection, copy, cut and paste act on it; every other key first
    // deletes it.
    bool selectionDeleted = false;
    if (selecting) {
        memory.pasteMarker = false;
        const std::string selected =
            copy.substr(static_cast<std::size_t>(selectionStart() - 1),
                        static_cast<std::size_t>(selectionEnd() - selectionStart()));
        if (isCut(key)) {
            memory.transfer = selected;
            COPYTEXTCLIPBOARD(selected);
            UPDSTR("");
            return {};
        }
        if (isCopy(key)) {
            memory.transfer = selected;
            COPYTEXTCLIPBOARD(selected);
            return {};
        }
        if (isPaste(key) && memory.transfer.size() > 1) {
            memory.transfer = readClipboard();
            if (!UPDSTR(memory.transfer)) return {.beep = true};
            memory.pasteMarker = true;
            memory.pasteIndex = caret;
            return {};
        }
        memory.preEdit = copy;
        UPDSTR("");
        selectionDeleted = true;
    }

    // Then the key at caret index i.
    const int i = caret, m = maxLength, L = lastNonBlank();
    if (key == KeyCode::Tab || key == KeyCode::Enter) return {};
    if (isPaste(key)) {
        memory.transfer = readClipboard();
        memory.pasteMarker = false;
        if (i > m) return {.beep = true};
        const bool kept = m - static_cast<int>(memory.transfer.size()) < i
                              ? overwrite(i, memory.transfer)
                              : insert(i, memory.transfer);
        if (!kept && selectionDeleted) {
            // A refused paste leaves the selection it would have replaced.
            copy = memory.preEdit;
            selecting = true;
            return {.beep = true};
        }
        selecting = false;
        return {.beep = !kept};
    }
    if (isUndo(key)) {
        const int length = static_cast<int>(memory.undo.size());
        if (length == 0 || i > m) return {.beep = true};
        const std::string before = copy;
        bool kept = true;
        if (m - length < i) {
            kept = overwrite(i, memory.undo);
        } else {
            if (memory.pasteMarker && i == memory.pasteIndex)
                remove(i, i + static_cast<int>(memory.transfer.size()));
            kept = insert(i, memory.undo);
        }
        if (!kept) {
            copy = before;
            return {.beep = true};
        }
        memory.pasteMarker = false;
        select(i, std::min(m + 1, i + length));
        return {};
    }
    if (key == KeyCode::Escape) {
        const std::string& whole = selectionDeleted ? memory.preEdit : copy;
        memory.undo = whole.substr(0, static_cast<std::size_t>(NCHAR(whole)));
        copy.assign(FieldCopyLength, ' ');
        caret = first = column = 1;
        selecting = false;
        return {};
    }
    if (key >= ' ' && key <= '~') {
        selecting = false;
        if (key == '{' || key == '}') return {};  // form files keep texts between braces
        if (i > m || !insert(i, std::string(1, static_cast<char>(key)))) return {.beep = true};
        caretRight();
        return {};
    }
    if (key == KeyCode::Backspace) {
        selecting = false;
        if (selectionDeleted) return {};
        if (i < 2) return {.beep = true};
        memory.undo = copy.substr(static_cast<std::size_t>(i - 2), 1);
        remove(i - 1, i);
        caretLeft();
        memory.pasteMarker = false;
        return {};
    }
    if (key == KeyCode::Delete) {
        selecting = false;
        if (selectionDeleted) return {};
        if (i > L) return {.beep = true};
        memory.undo = copy.substr(static_cast<std::size_t>(i - 1), 1);
        remove(i, i + 1);
        memory.pasteMarker = false;
        return {};
    }
    if (key == KeyCode::Left) {
        selecting = false;
        if (i < 2) return {.beep = true};
        caretLeft();
        return {};
    }
    if (key == KeyCode::Right) {
        selecting = false;
        if (i > L) return {.beep = true};
        caretRight();
        return {};
    }
    if (key == KeyCode::Home) {
        selecting = false;
        caret = first = column = 1;
        return {};
    }
    if (key == KeyCode::End) {
        selecting = false;
        caret = L + 1;
        first = std::max(1, L - width + 1);
        column = L + 2 - first;
        return {};
    }
    if (key >= 0) selecting = false;
    return {};
}

namespace {

// A second press within this many ticks is a double click.
constexpr int kDoubleClickTicks = 30;
constexpr int kBlinkTicks = 30;

int clockTicks() {
    int ticks = 0;
    CLOCK(ticks);
    return ticks;
}

// The widget: one field on the screen while EDITTEXT runs.
class FieldWidget {
  public:
    FieldWidget(const ScreenPoint& position, std::string_view text, int width, int style,
                bool wholeText)
        : at_(position),
          style_(style),
          field_(text, width, wholeText),
          m_(MYGRAPHDATA::graphicsState.current) {
        const int top = at_.y - m_.ascent - 1;
        const int left = at_.x - 3 * m_.charw / 4;
        fieldRect_ = {top, left, top + m_.charh, left + width * m_.charw + 3 * m_.charw / 2};
    }

    FieldText& text() { return field_; }

    // The caret goes to the column under the press that opened the field.
    void start(const ScreenPoint& press) {
        if (style_ == 0) RECPLT(0, fieldRect_);
        drawText();
        field_.setCaret(field_.indexAt(press.x - at_.x, m_.charw));
        CaretVisible = false;
        showCaret();
        lastToggle_ = lastPress_ = clockTicks();
    }

    // One key through the rules, then the field as the rules left it.
    void key(int key) {
        hideCaret();
        const int firstBefore = field_.first;
        const std::string before = field_.copy;
        const bool beep = field_.TEXTKEY(key).beep;
        if (beep) BELL();
        if (field_.copy != before || field_.first != firstBefore) {
            drawText();
        } else {
            hideSelection();
        }
        showState();
    }

    enum class Press { Inside, Outside, Redraw };
    // A left press at p (UPMOUSE).
    Press UPMOUSE(const ScreenPoint& p) {
        if (!INSIDE(p, fieldRect_)) {
            hideSelection();
            if (style_ == 0) {
                RECPLT(1, fieldRect_);
                caretShown_ = CaretVisible = false;
            } else {
                hideCaret();
            }
            return Press::Outside;
        }
        const bool hadSelection = field_.selecting;
        hideSelection();
        hideCaret();
        const int pressIndex = indexUnder(p.x);
        field_.setCaret(pressIndex);
        const int previousPress = lastPress_;
        lastPress_ = clockTicks();

        // Follow the pointer until the button comes up; nobody to answer lets
        // go where the press was.
        ScreenPoint releasedAt = p;
        bool redrawn = false;
        int lastX = p.x;
        toolkit::ModalLoop follow;
        follow
            .onRelease([&](toolkit::Event& e) {
                releasedAt = e.point;
                return toolkit::Step::Leave;
            })
            .onRedraw([&](toolkit::Event&) {
                redrawn = true;
                return toolkit::Step::Leave;
            })
            .onOther([&](toolkit::Event& e) {
                if (std::abs(e.point.x - lastX) > m_.charw / 2) {
                    field_.select(pressIndex, indexUnder(e.point.x));
                    showSelectionOnly();
                    lastX = e.point.x;
                }
                return toolkit::Step::Stay;
            });
        follow.run();
        if (redrawn) {
            hideSelection();
            return Press::Redraw;
        }

        const int L = field_.lastNonBlank();
        if (!INSIDE(releasedAt, fieldRect_)) {
            field_.deselect();
            field_.setCaret(pressIndex);
        } else if (std::abs(releasedAt.x - p.x) > m_.charw / 2) {
            const int endIndex = indexUnder(releasedAt.x);
            field_.select(pressIndex, endIndex);
            field_.setCaret(endIndex < pressIndex ? endIndex : pressIndex);
        } else if (lastPress_ - previousPress <= kDoubleClickTicks && !hadSelection && L > 0) {
            field_.first = 1;
            field_.setCaret(1);
            field_.select(1, L + 1);
            drawText();
        } else {
            field_.deselect();
            field_.setCaret(pressIndex);
        }
        showState();
        return Press::Inside;
    }

    // The caret blinks while no selection is shown.
    void idle() {
        const int now = clockTicks();
        if (selectionShown_ || now - lastToggle_ <= kBlinkTicks) return;
        invertCaret();
        lastToggle_ = now;
    }

    // Leaves the field drawn plain: no caret, no inverted cells.
    void leave() {
        hideCaret();
        hideSelection();
    }

    bool selecting() const { return field_.selecting; }

  private:
    int indexUnder(int x) const { return field_.indexAt(x - at_.x, m_.charw); }

    // The visible part in the field's style (UPDSTR's redraw).
    void drawText() {
        selectionShown_ = false;
        caretShown_ = CaretVisible = false;
        const std::string_view visible =
            std::string_view(field_.copy).substr(static_cast<std::size_t>(field_.first - 1));
        if (style_ == 0) {
            TXTBOX(at_, visible, field_.width);
        } else {
            BOXLESSTEXT(at_, visible, field_.width, style_ == 1 ? 0 : 1);
        }
    }

    void invertCaret() {
        caretX_ = at_.x + (field_.column - 1) * m_.charw - 1;
        CURSOR(ScreenPoint{at_.y, caretX_});
        caretShown_ = !caretShown_;
    }
    void showCaret() {
        if (!caretShown_) {
            invertCaret();
            lastToggle_ = clockTicks();
        }
    }
    void hideCaret() {
        if (caretShown_) {
            CURSOR(ScreenPoint{at_.y, caretX_});
            caretShown_ = false;
        }
    }

    int visibleColumn(int index) const {
        return std::clamp(index - field_.first + 1, 1, field_.width + 1);
    }
    void invertShownCells() { TXTHILITE(at_, shownFrom_, shownTo_); }
    void hideSelection() {
        if (selectionShown_) invertShownCells();
        selectionShown_ = false;
    }
    void showSelectionOnly() {
        hideSelection();
        if (!field_.selecting) return;
        shownFrom_ = visibleColumn(field_.selectionStart());
        shownTo_ = visibleColumn(field_.selectionEnd());
        invertShownCells();
        selectionShown_ = true;
    }
    // The selection inverted, or else the caret.
    void showState() {
        if (field_.selecting) {
            showSelectionOnly();
        } else {
            hideSelection();
            showCaret();
        }
    }

    ScreenPoint at_;
    int style_;
    FieldText field_;
    MYGRAPHDATA::CurrentFontMetrics m_;
    ScreenRect fieldRect_;
    bool caretShown_ = false;
    int caretX_ = 0;
    bool selectionShown_ = false;
    int shownFrom_ = 1, shownTo_ = 1;
    int lastToggle_ = 0;
    int lastPress_ = 0;
};

// The right button's menu: the clipboard keys it stands for.
constexpr std::array<int, 4> kSelectionMenuKeys = {ctrl('C'), ctrl('V'), ctrl('X'), ctrl('Z')};
constexpr std::array<int, 2> kCaretMenuKeys = {ctrl('V'), ctrl('Z')};

int rightButtonKey(const ScreenPoint& point, bool selecting) {
    const int choice = POPUPBOX(point, " ", selecting ? "Copy;Paste;Cut;Undo;" : "Paste;Undo;");
    if (selecting && choice >= 1 && choice <= 4) return kSelectionMenuKeys[choice - 1];
    if (!selecting && choice >= 1 && choice <= 2) return kCaretMenuKeys[choice - 1];
    return 0;
}

}  // namespace

}  // namespace IOTOOLSLIB::detail

namespace IOTOOLSLIB {

void EDITTEXT(const ScreenPoint& position, ScreenPoint& eventPoint, std::string& text, int width,
              int style, int& exitKey, int& cancelled, int wholeText) {
    using namespace toolkit;
    using detail::KeyExit;
    exitKey = 0;
    cancelled = 0;
    detail::FieldWidget field(position, text, width, style, wholeText != 0);
    field.start(eventPoint);

    auto keyStep = [&](int key) {
        field.key(key);
        switch (detail::keyExit(key)) {
            case KeyExit::Stays:
                return Step::Stay;
            case KeyExit::MovesFocus:
                eventPoint.y = detail::EventUsedUp;
                break;
            case KeyExit::Leaves:
                break;
        }
        exitKey = key;
        return Step::Leave;
    };

    ModalLoop loop;
    loop.first([&](Event& e) {
            eventPoint = e.point;
            return Step::Stay;
        })
        .onClick([&](Event& e) {
            switch (field.UPMOUSE(e.point)) {
                case detail::FieldWidget::Press::Inside:
                    return Step::Stay;
                case detail::FieldWidget::Press::Redraw:
                    cancelled = -1;
                    break;
                case detail::FieldWidget::Press::Outside:
                    break;
            }
            return Step::Leave;
        })
        .onKey([&](Event& e) { return keyStep(e.key); })
        .onRedraw([&](Event&) {
            cancelled = -1;
            return Step::Leave;
        })
        .onOther([&](Event& e) {
            switch (e.type) {
                case EventCode::WheelTowards:
                    return keyStep(KeyCode::Down);
                case EventCode::WheelAway:
                    return keyStep(KeyCode::Up);
                case EventCode::RightDown: {
                    const int key = detail::rightButtonKey(e.point, field.selecting());
                    return key != 0 ? keyStep(key) : Step::Stay;
                }
                default:
                    field.idle();
                    return Step::Stay;
            }
        });
    // Nobody left to answer: the edit ends and the event is used up, so that
    // the caller's own loop asks next.
    if (loop.run() == ModalLoop::Ending::Unanswered) eventPoint.y = detail::EventUsedUp;
    field.leave();
    text = field.text().handedBack(text.size(), wholeText != 0);
}

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::test_interface {

detail::FieldEditorMemory& fieldEditorMemory() {
    return detail::memory;
}

}  // namespace IOTOOLSLIB::test_interface
