// The form manager's run and its editing loop.
//
//   FORMMANAGER   opens the compiled file (compiling it when missing), checks
//                 the record, then layout, editing pass and write-back until
//                 a pass ends the run; takes the dialog off the screen
//   EDITFORM      one editing pass on the toolkit's modal loop: the title
//                 drag, the menu check, redraw events, push controls, buttons,
//                 text fields, list and drop boxes and tabs; the wheel over a
//                 list box, and the keys on a page to read, scroll its rows
//
// A pass asks for another layout (again) after a dialog moved, a button that
// other parts of the page depend on changed, a drop box changed, or a redraw
// event came to a window form. The saved area under a dialog is pushed by
// every layout and popped before every new layout and when the run ends, so
// the saved-area stack is as the caller left it (a display run, and a run
// with restoreScreen false, leave the dialog and its area for CLOSEFORM).
#include "forms/form_manager.h"

#include "form_run.h"
#include "forms/dialog_helpers.h"
#include "forms/drop_boxes.h"
#include "forms/field_editor.h"
#include "forms/form_events.h"
#include "forms/list_box_parts.h"
#include "forms/list_boxes.h"
#include "forms/page_ids.h"
#include "forms/test_interface.h"
#include "forms_state.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/radio_buttons.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"

namespace IOTOOLSLIB::detail {

namespace {

using toolkit::Event;
using toolkit::ModalLoop;
using toolkit::Step;
namespace EventCode = toolkit::EventCode;
namespace KeyCode = toolkit::KeyCode;

PageTables& pageTables() {
    static PageTables tables;
    return tables;
}
const toolkit::detail::RegisteredReset pageTablesReset{formsResets(), [] { pageTables() = {}; }};

bool boxed(int status) {
    return isEditable(status) || status == FieldStatus::Greyed || status == FieldStatus::Caption;
}

void setCurrentEvent(const Event& e) {
    currentEvent.type = e.type;
    currentEvent.key = e.key;
    currentEvent.y = e.point.y;
    currentEvent.x = e.point.x;
}

Event fromCurrentEvent() {
    return Event{currentEvent.type, ScreenPoint{currentEvent.y, currentEvent.x}, currentEvent.key};
}

// Waits for the left button to come up; other events are dropped. Nothing
// when nobody can answer.
std::optional<ScreenPoint> leftRelease() {
    std::optional<ScreenPoint> at;
    ModalLoop wait;
    wait.onRelease([&](Event& e) {
        at = e.point;
        return Step::Leave;
    });
    wait.run();
    return at;
}

}  // namespace

FormManagerRun::FormManagerRun(FormRecord& form, std::span<ListRecord> lists, FormManagerFile& file)
    : form_(form),
      lists_(lists),
      file_(file),
      tables_(pageTables()),
      background_(form.formType == 1 ? toolkit::kLightGrey : toolkit::kGrey220) {
    const std::string title(textio::trimRight(form.title));
    loopText_ = "Form page " + std::to_string(form.page) + (title.empty() ? "" : ": " + title);
}

void FormManagerRun::writeBack() {
    PageValues values;
    for (int j = 1; j <= form_.nText; ++j) {
        if (boxed(form_.textStatus[j]))
            values.fieldText.emplace_back(form_.text[j]);
        else
            values.fieldText.emplace_back(std::nullopt);
    }
    for (int k = 1; k <= form_.nButtons; ++k) values.buttonOn.push_back(form_.buttonState[k]);
    file_.writeBackPage(form_.page, scan_, values);
}

// --- editing ---------------------------------------------------------------------------

bool FormManagerRun::buttonsMatter() const {
    for (int j = 1; j <= form_.nText; ++j)
        if (form_.textRule[j] > form_pages::alwaysActive) return true;
    for (int n = 0; n < form_.nLists; ++n)
        if (lists_[static_cast<std::size_t>(n)].controlButton >= 1) return true;
    for (int k = 1; k <= form_.nControls; ++k)
        if (form_.activeCtlBut[k] > form_pages::alwaysActive) return true;
    return false;
}

// The next boxed field from j that can be edited, stepping forwards (+1) or
// backwards (-1) and wrapping round; j itself when no other can.
int FormManagerRun::nextEditable(int j, int step) const {
    const int m = boxedCount_;
    int k = j;
    for (int tried = 0; tried < m; ++tried) {
        k = (k - 1 + step + m) % m + 1;
        if (ACTIVE(k) == FieldActivity::Editable) return k;
    }
    return j;
}

// A redraw event: a dialog ends the run for the caller to redraw the window
// behind; a window form draws itself again. The field being edited gets the
// focus again.
bool FormManagerRun::redrawNeeded(bool& again) {
    int ordinal = 0;
    if (form_.currentField > 0) {
        const int index = tables_.fields[static_cast<std::size_t>(form_.currentField - 1)].index;
        for (int k = 1; k <= index; ++k)
            if (isEditable(form_.textStatus[k])) ++ordinal;
    }
    form_.firstField = ordinal;
    if (isDialog())
        form_.redraw = true;
    else
        again = true;
    return true;
}

bool FormManagerRun::editField(int j, ScreenPoint press, bool& again) {
    for (;;) {
        form_.currentField = j;
        const PageTables::TextField& field = tables_.fields[static_cast<std::size_t>(j - 1)];
        currentEvent.type = EventCode::Click;
        currentEvent.y = press.y;
        currentEvent.x = press.x;
        int exitKey = 0, cancelled = 0;
        EDITTEXT(ScreenPoint{field.y, field.x}, currentEvent, form_.text[field.index], field.width,
                 1, exitKey, cancelled, form_.textFlag[field.index]);
        if (cancelled != 0) return redrawNeeded(again);
        if (exitKey == KeyCode::Tab || exitKey == KeyCode::Down || exitKey == KeyCode::Enter ||
            exitKey == KeyCode::Up) {
            j = nextEditable(j, exitKey == KeyCode::Up ? -1 : 1);
            const PageTables::TextField& next = tables_.fields[static_cast<std::size_t>(j - 1)];
            press = ScreenPoint{next.y + 1, next.x + 1};
            continue;
        }
        // A key the editor does not take (a Ctrl shortcut for the menus) or the
        // press that ended the edit comes next.
        if (exitKey != 0)
            next_ = Event{EventCode::Key, press, exitKey};
        else if (currentEvent.y != EventUsedUp)
            next_ = Event{EventCode::Click, ScreenPoint{currentEvent.y, currentEvent.x}, 0};
        return false;
    }
}

bool FormManagerRun::pressedFieldBoxOrTab(const ScreenPoint& point, bool& again) {
    const auto& [h, a, w, wb, W, H] = m_;
    for (int j = 1; j <= boxedCount_; ++j) {
        const PageTables::TextField& f = tables_.fields[static_cast<std::size_t>(j - 1)];
        const ScreenRect rect{f.y - a - 1, f.x - (3 * w) / 4, f.y - a + h + 1,
                              f.x - (3 * w) / 4 + (3 * w) / 2 + f.width * w};
        if (!INSIDE(point, rect)) continue;
        if (ACTIVE(j) == FieldActivity::Editable) return editField(j, point, again);
        break;
    }
    form_.currentField = 0;

    for (int n = 0; n < form_.nLists; ++n) {
        ListRecord& list = lists_[static_cast<std::size_t>(n)];
        if (!ACTIVELIST(list, form_.buttonState)) continue;
        if (list.mode == 0 && INSIDE(point, list.frameRect)) {
            currentEvent.type = EventCode::Click;
            currentEvent.y = point.y;
            currentEvent.x = point.x;
            int result = 0;
            EDITLISTBOX(list, result);
            if (list.isHierarchy && list.hierarchyRow > 0) return true;
            // The list editor leaves what comes next in the event record.
            if (currentEvent.y != EventUsedUp) next_ = fromCurrentEvent();
            return false;
        }
        if (list.mode == 1 &&
            (INSIDE(point, list.dropFieldRect) || INSIDE(point, list.dropButtonRect))) {
            switch (pressDropBox(list, isDialog())) {
                case DropBoxPress::Changed:
                    again = true;
                    return true;
                case DropBoxPress::Redraw:
                    // The redraw event that closed the list is the page's too.
                    return redrawNeeded(again);
                default:
                    return false;
            }
        }
    }

    for (int t = 1; t <= static_cast<int>(tables_.tabs.size()); ++t) {
        const ScreenRect& tab = tables_.tabs[static_cast<std::size_t>(t - 1)];
        if (t == form_.activeTab || !INSIDE(point, tab)) continue;
        BOXDEPTHEFFECT(tab, TopAndLeftEdges, toolkit::kBlack, -1);
        const std::optional<ScreenPoint> release = leftRelease();
        if (release && INSIDE(*release, tab)) {
            form_.activeTab = t;
            return true;
        }
        BOXDEPTHEFFECT(tab, TopAndLeftEdges, toolkit::kLightGrey, -1);
        return false;
    }
    return false;
}

bool FormManagerRun::pressed(const ScreenPoint& point, bool& again) {
    for (int k = 1; k <= form_.nControls; ++k) {
        const PageTables::Control& control = tables_.controls[static_cast<std::size_t>(k - 1)];
        if (!control.controlFlag || !INSIDE(point, control.rect) ||
            !ISCONTROLACTIVE(control.activeCtlBut))
            continue;
        DRAWCONTROL(k, true, false);
        bool redraw = false;
        std::optional<ScreenPoint> release;
        ModalLoop wait;
        wait.onRelease([&](Event& e) {
                release = e.point;
                return Step::Leave;
            })
            .onRedraw([&](Event&) {
                redraw = true;
                return Step::Leave;
            });
        wait.run();
        if (redraw) return redrawNeeded(again);
        if (release && INSIDE(*release, control.rect)) {
            form_.exitCode = k;
            return true;
        }
        DRAWCONTROL(k, false, false);
        return false;
    }

    for (int k = 1; k <= form_.nButtons; ++k) {
        const PageTables::Button& button = tables_.buttons[static_cast<std::size_t>(k - 1)];
        const ScreenPoint at{button.y, button.x};
        if (!INBUT(at, point)) continue;
        const std::optional<ScreenPoint> release = leftRelease();
        if (!release) return false;
        if (!INBUT(at, *release)) return pressedFieldBoxOrTab(*release, again);

        SETBACKCOLOUR(background_);
        bool changed = false;
        std::vector<int> group;
        for (int b = 1; b <= form_.nButtons; ++b)
            if (tables_.buttons[static_cast<std::size_t>(b - 1)].group == button.group)
                group.push_back(b);
        if (group.size() == 1) {
            form_.buttonState[k] = !form_.buttonState[k];
            BUTTON(at, form_.buttonState[k]);
            changed = true;
        } else {
            int on = 0;
            for (int b : group)
                if (form_.buttonState[b]) on = b;
            if (on == 0) FATAL_ERROR("f-editForm/Cannot find one group button set to on");
            if (on != k) {
                const PageTables::Button& old = tables_.buttons[static_cast<std::size_t>(on - 1)];
                form_.buttonState[on] = false;
                BUTTON(ScreenPoint{old.y, old.x}, false);
                form_.buttonState[k] = true;
                BUTTON(at, true);
                changed = true;
            }
        }
        if (changed && buttonsMatter()) {
            if (isDialog()) RESTORESCREENAREA();
            again = true;
            return true;
        }
        SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
        return false;
    }
    return pressedFieldBoxOrTab(point, again);
}

std::optional<ScreenPoint> FormManagerRun::firstPress() {
    const auto& [h, a, w, wb, W, H] = m_;
    if (form_.firstField > 0 && boxedCount_ > 0) {
        int position = 0, editable = 0;
        for (int k = 1; k <= form_.nText && editable < form_.firstField; ++k) {
            if (!boxed(form_.textStatus[k])) continue;
            ++position;
            if (isEditable(form_.textStatus[k])) ++editable;
        }
        if (position < 1 || position > boxedCount_) FATAL_ERROR("f-editForm/Invalid first field");
        form_.currentField = position;
        const PageTables::TextField& field = tables_.fields[static_cast<std::size_t>(position - 1)];
        return ScreenPoint{field.y, field.x};
    }
    for (int n = 0; n < form_.nLists; ++n) {
        const ListRecord& list = lists_[static_cast<std::size_t>(n)];
        if (list.nSelect != 0 || list.editRow <= 0) continue;
        // The row under the header, where the list draws it.
        const int y =
            h / 2 + list.rowsRect.top + list.headerHeight + (h + 2) * list.editRow - h - 2;
        int s = 0;
        if (list.isTable && list.editColumn > 1) {
            int bars = 0;
            for (std::size_t c = 0; c < list.tableTemplate.size(); ++c)
                if (list.tableTemplate[c] == '|' && ++bars == list.editColumn - 1) {
                    s = static_cast<int>(c) + 1;
                    break;
                }
        }
        const int x = list.isTable ? list.rowsRect.left + (s + 1) * w : list.rowsRect.left + w;
        return ScreenPoint{y, x};
    }
    return std::nullopt;
}

ListRecord* FormManagerRun::listUnder(const ScreenPoint& point) {
    for (ListRecord& list : lists_.first(static_cast<std::size_t>(form_.nLists)))
        if (list.mode == 0 && ACTIVELIST(list, form_.buttonState) && INSIDE(point, list.frameRect))
            return &list;
    return nullptr;
}

ListRecord* FormManagerRun::listForKeys() {
    for (int j = 1; j <= boxedCount_; ++j)
        if (ACTIVE(j) == FieldActivity::Editable) return nullptr;
    ListRecord* only = nullptr;
    for (ListRecord& list : lists_.first(static_cast<std::size_t>(form_.nLists))) {
        if (list.mode != 0 || !ACTIVELIST(list, form_.buttonState)) continue;
        if (only) return nullptr;
        only = &list;
    }
    return only;
}

bool FormManagerRun::EDITFORM() {
    // Nothing the user did before the page appeared acts on it.
    ModalLoop settle;
    settle.onOther(
        [](Event& e) { return e.type == EventCode::Nothing ? Step::Leave : Step::Stay; });
    settle.run();
    SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
    form_.currentField = 0;

    ModalLoop loop(ModalLoop::Report::Text, loopText_);
    if (firstPass_) {
        firstPass_ = false;
        if (const std::optional<ScreenPoint> at = firstPress())
            loop.post(Event{EventCode::Click, *at, 0});
    }
    form_.firstField = 0;
    for (int n = 0; n < form_.nLists; ++n) {
        lists_[static_cast<std::size_t>(n)].editRow = 0;
        lists_[static_cast<std::size_t>(n)].editColumn = 0;
    }
    form_.exitCode = 0;

    bool again = false;
    loop.first([&](Event& e) {
            setCurrentEvent(e);
            if (isDialog() && e.type == EventCode::Click) {
                if (INSIDE(e.point, form_.titleBarRect)) {
                    int moved = 0;
                    ScreenRect frame = form_.dialogRect;
                    MOVEDIALOG(form_.titleBarRect, frame, currentEvent, form_.top, form_.left,
                               moved);
                    if (moved != 0) {
                        again = true;
                        return Step::Leave;
                    }
                } else if (!INSIDE(e.point, form_.dialogRect)) {
                    BELL();
                    e.type = EventCode::Nothing;
                    return Step::Stay;
                }
            }
            if (menuBar.menuCount > 0) {
                CHECKMENUEVENT(currentEvent, form_.menuChosen, form_.itemChosen);
                e = fromCurrentEvent();
            } else {
                form_.menuChosen = 0;
                form_.itemChosen = 0;
            }
            return form_.menuChosen > 0 ? Step::Leave : Step::Stay;
        })
        .onRedraw([&](Event&) {
            redrawNeeded(again);
            return Step::Leave;
        })
        .onClick([&](Event& e) {
            next_.reset();
            if (pressed(e.point, again)) return Step::Leave;
            if (next_) loop.post(*next_);
            return Step::Stay;
        })
        .onKey([&](Event& e) {
            if (ListRecord* list = listForKeys()) scrollRows(*list, e.type, e.key);
            return Step::Stay;
        })
        .onOther([&](Event& e) {
            if (ListRecord* list = listUnder(e.point)) scrollRows(*list, e.type, e.key);
            return Step::Stay;
        });
    loop.run();
    return again;
}

}  // namespace IOTOOLSLIB::detail

namespace IOTOOLSLIB {

void FORMMANAGER(FormRecord& form, std::span<ListRecord> lists) {
    FormManagerFile file = openFormManagerFile(form.formFile, form.textFormFile);
    if (form.nLists >= 1 && static_cast<int>(lists.size()) < form.nLists)
        FATAL_ERROR("f-formManager/Forgot list optional argument");
    file.checkPage(form.page);

    form.menuChosen = 0;
    form.exitCode = 0;
    if (form.display != 0 && form.display != 1)
        FATAL_ERROR("f-formManager/Invalid option for for form%display");
    detail::buildFieldOrder(form);
    int boxedFields = 0;
    for (int k = 1; k <= form.nText; ++k) {
        const int status = form.textStatus[k];
        if (status < FieldStatus::Caption || status > FieldStatus::Editable)
            FATAL_ERROR("f-formManager/Invalid text status");
        if (detail::boxed(status)) ++boxedFields;
    }

    detail::FormManagerRun run(form, lists, file);
    formBackground = run.background();
    bool edited = false;
    for (;;) {
        form.redraw = false;
        SETBACKCOLOUR(run.background());
        run.SETUPFORM();
        if (form.display == 1) {
            form.display = 0;
            break;
        }
        const bool again = run.EDITFORM();
        edited = true;
        if (form.nText != 0 || form.nButtons != 0) run.writeBack();
        if (!again) break;
    }

    SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
    // A display run leaves the dialog for CLOSEFORM, as does restoreScreen
    // false, unless the window behind must be drawn again.
    if (run.isDialog() && edited && (form.redraw || form.restoreScreen)) RESTORESCREENAREA();
    form.nShown = boxedFields;
    form.lastTab = form.activeTab;
}

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::test_interface {

const detail::PageTables& lastPageTables() {
    return detail::pageTables();
}

}  // namespace IOTOOLSLIB::test_interface
