// The page layout: one page of the compiled form file drawn as a dialog in a
// frame of its own or as a window form under a menu bar, with the tables of
// its fields, buttons, push controls, boxes and tabs that the editing loop
// and the write-back work on.
//
//   SETUPFORM         the frame (title, tabs), every line, then the 3-D boxes,
//                     fields, push controls and list boxes over them
//   DRAWTEXTFIELD     one boxed field as its activeness shows it
//   DRAWCONTROL       one push control, raised or pressed
//   ACTIVE, ISCONTROLACTIVE   the activeness rules
//
// Cells: every character of a page line is one cell w wide; column m starts
// at x(m) = left + 3w/2 + (m - 1)w, and each line's baseline is h + 2 below
// the last. Static text runs on from where the last marker left it, so a
// second group digit of a button (which takes no cell) moves the text after
// it one cell left, while fields, boxes and controls keep their columns.
#include <algorithm>
#include <cassert>
#include <map>

#include "form_run.h"
#include "forms/dialog_helpers.h"
#include "forms/form_events.h"
#include "forms/icon_manager.h"
#include "forms/list_boxes.h"
#include "forms/page_ids.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/radio_buttons.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text.h"
#include "toolkit/text_boxes.h"

namespace IOTOOLSLIB::detail {

namespace {

using toolkit::kBlack;
using toolkit::kBlue;
using toolkit::kLightGrey;
using toolkit::kWhite;

int foreground() {
    return MYGRAPHDATA::colourTable.foreground;
}

int defaultForeground() {
    return MYGRAPHDATA::colourTable.defaultForeground;
}

int defaultBackground() {
    return MYGRAPHDATA::colourTable.defaultBackground;
}

std::string trimmed(std::string_view text) {
    return std::string(textio::trimRight(text));
}

// A line in a colour, the foreground put back afterwards.
void lineIn(int colour, int y1, int x1, int y2, int x2) {
    const int previous = foreground();
    SETFORECOLOUR(colour);
    DRAWLINE(y1, x1, y2, x2);
    SETFORECOLOUR(previous);
}

}  // namespace

// --- activeness ---------------------------------------------------------------------

bool FormManagerRun::ISCONTROLACTIVE(int rule) const {
    using form_pages::buttonPairBase;
    // Rules below alwaysActive are never active and alwaysActive always is. A rule below
    // buttonPairBase names one button. A larger rule names two buttons, so rule = 3 *
    // buttonPairBase + 5 is active only while buttons 3 and 5 are both on.
    if (rule >= form_pages::ruleLimit) FATAL_ERROR("f-drawControl/activeCtlBut exceeds 10^4-1");
    if (rule < form_pages::alwaysActive) return false;
    if (rule == form_pages::alwaysActive) return true;
    auto on = [this](int k) {
        // The assert is compiled out under NDEBUG, leaving an unchecked index.
        assert(k >= 1 && k <= form_.nButtons && "an activeness rule names a button of the page");
        return form_.buttonState[k];
    };
    if (rule < buttonPairBase) return on(rule);
    return on(rule / buttonPairBase) && on(rule % buttonPairBase);
}

int FormManagerRun::ACTIVE(int j) const {
    // Field numbers are 1-based; out-of-range numbers read as Greyed.
    if (j <= 0 || j > static_cast<int>(tables_.fields.size())) return FieldActivity::Greyed;
    const int rule = tables_.fields[static_cast<std::size_t>(j - 1)].rule;
    if (rule == FieldRule::Greyed) return FieldActivity::Greyed;
    if (rule == FieldRule::ShownOnly) return FieldActivity::ShownOnly;
    // Unlike ISCONTROLACTIVE, any other rule at or below alwaysActive makes the field editable.
    if (rule <= form_pages::alwaysActive) return FieldActivity::Editable;
    return ISCONTROLACTIVE(rule) ? FieldActivity::Editable : FieldActivity::Greyed;
}

// --- drawing routines the editing loop calls again ---------------------------------------

void FormManagerRun::DRAWTEXTFIELD(int j) {
    const PageTables::TextField& field = tables_.fields[static_cast<std::size_t>(j - 1)];
    const auto& [h, a, w, wb, W, H] = m_;
    // The box starts a pixel above the ascent and spans h pixels, with 3w/4 to the left of the
    // text. With w = 8, x = 100 and width 10, it runs from 94 to 94 + 12 + 80 = 186.
    const ScreenRect rect{field.y - a - 1, field.x - (3 * w) / 4, field.y - a + h - 1,
                          field.x - (3 * w) / 4 + (3 * w) / 2 + field.width * w};
    const ScreenPoint at{field.y, field.x};
    const std::string& text = form_.text[field.index];
    const int previous = foreground();
    switch (ACTIVE(j)) {
        case FieldActivity::Editable:
            SETBACKCOLOUR(defaultBackground());
            // Window forms use the toolkit text box; dialogs draw the text unboxed and add their
            // own sunken edges.
            if (!isDialog()) {
                TXTBOX(at, text, field.width);
            } else {
                // Sunken: dark along the top and the left.
                BOXLESSTEXT(at, text, field.width, 0);
                lineIn(kBlack, rect.top, rect.left, rect.top, rect.right);
                lineIn(kBlack, rect.top, rect.left, rect.bottom, rect.left);
            }
            break;
        // Greyed: outline plus white lines on the right and bottom on the page background.
        case FieldActivity::Greyed:
            SETBACKCOLOUR(background_);
            BOXLESSTEXT(at, text, field.width, 0);
            RECPLT(0, rect);
            lineIn(kWhite, rect.top, rect.right, rect.bottom, rect.right);
            lineIn(kWhite, rect.bottom, rect.left, rect.bottom, rect.right);
            break;
        // ShownOnly and any other value: the text alone, with no box.
        default:
            SETBACKCOLOUR(background_);
            BOXLESSTEXT(at, text, field.width, 0);
            break;
    }
    // The page background and the caller's foreground are restored for the drawing that follows.
    SETBACKCOLOUR(background_);
    SETFORECOLOUR(previous);
}

void FormManagerRun::DRAWCONTROL(int k, bool pressed, bool face) {
    const PageTables::Control& control = tables_.controls[static_cast<std::size_t>(k - 1)];
    const auto [t, l, b, r] = control.rect;
    // A control is drawn active only when its rule holds and its control flag is set.
    const bool active = ISCONTROLACTIVE(control.activeCtlBut) && control.controlFlag;
    if (face) {
        if (active) {
            SETBACKCOLOUR(background_);
            // Clears a band reaching two pixels above the face before filling the face white.
            RECPLT(1, ScreenRect{t - 2, l, b, r});
            SETBACKCOLOUR(kWhite);
            RECPLT(1, control.rect);
        } else {
            SETBACKCOLOUR(background_);
        }
        const std::string label = trimmed(control.label);
        // The label sits one cell in from the left edge, on the ascent line.
        TXTPOS(t + m_.a, l + m_.w, label, static_cast<int>(label.size()), 0);
        RECPLT(0, control.rect);
        SETBACKCOLOUR(background_);
    }
    // Raised: a white highlight at the top and left and a two-pixel shadow;
    // pressed: the same lines in the background, so both disappear.
    const int light = pressed ? background_ : kWhite;
    const int shadow = pressed ? background_ : kBlack;
    lineIn(light, t + 1, l + 1, t + 1, r);
    lineIn(light, t + 1, l + 1, b, l + 1);
    // Shadow lines lie one and two pixels outside the right and bottom edges.
    for (int d = 1; d <= 2; ++d) {
        lineIn(shadow, b + d, r + d, t, r + d);
        lineIn(shadow, b + d, r + d, b + d, l);
    }
}

// --- the page -------------------------------------------------------------------------

int FormManagerRun::columnX(int column) const {
    // With left 0 and w = 8, column 1 starts at x 12 and column 3 at x 28.
    return form_.left + (3 * m_.w) / 2 + (column - 1) * m_.w;
}

void FormManagerRun::drawRule(int y) const {
    // Two white lines at y and y - 1 over a default-foreground line at y - 2.
    lineIn(kWhite, y, ruleLeft_, y, ruleRight_);
    lineIn(kWhite, y - 1, ruleLeft_, y - 1, ruleRight_);
    lineIn(defaultForeground(), y - 2, ruleLeft_, y - 2, ruleRight_);
}

// Tab rectangles from x along the strip whose text baseline is yt: the active
// tab stands higher and is drawn bold; a window form's tabs are each as wide
// as their names.
void FormManagerRun::layOutTabs(int yt, int x, bool ownWidths) {
    const auto& [h, a, w, wb, W, H] = m_;
    tables_.tabs.clear();
    for (int t = 1; t <= form_.nTabs; ++t) {
        // Dialog tabs share the form's fixed tabWidth when it is non-zero; window tabs, or a zero
        // tabWidth, use the trimmed name length.
        const int N = form_.tabWidth != 0 && !ownWidths
                          ? form_.tabWidth
                          : static_cast<int>(textio::trimRight(form_.tabName[t]).size());
        // The active tab is (N + 2) bold cells wide and starts h above the baseline; others are 2w
        // + Nw wide. With w = 8, N = 4 and x = 16, an inactive tab ends at 64 and the next starts
        // at 69.
        const ScreenRect tab = t == form_.activeTab
                                   ? ScreenRect{yt - h, x, yt - a + h + 3, x + (N + 2) * wb}
                                   : ScreenRect{yt - a, x, yt - a + h + 3, x + 2 * w + N * w};
        tables_.tabs.push_back(tab);
        x = tab.right + 5;
    }
}

void FormManagerRun::drawTabs(int yt) {
    const auto& [h, a, w, wb, W, H] = m_;
    for (int t = 1; t <= form_.nTabs; ++t) {
        const ScreenRect& tab = tables_.tabs[static_cast<std::size_t>(t - 1)];
        const std::string name = trimmed(form_.tabName[t]);
        const int n = static_cast<int>(name.size());
        if (t == form_.activeTab) {
            // The active tab's name is bold and set one bold cell in. Inactive tabs get a plain
            // name one cell in, a white outline and a depth effect on their bottom and right.
            TXTPOS(yt, tab.left + wb, name, n, 1);
            RECPLT(0, tab);
        } else {
            TXTPOS(yt, tab.left + w, name, n, 0);
            const int previous = foreground();
            SETFORECOLOUR(kWhite);
            RECPLT(0, tab);
            SETFORECOLOUR(previous);
            BOXDEPTHEFFECT(tab, BottomAndRightEdges, kWhite, 0);
        }
    }
}

void FormManagerRun::drawWindowFrame(const std::vector<std::string>& lines, bool& titleConsumed) {
    const auto& [h, a, w, wb, W, H] = m_;
    auto& gs = MYGRAPHDATA::graphicsState;
    // A window form fills the whole window from the origin.
    form_.left = 0;
    form_.top = 0;
    form_.dialogRect = ScreenRect{0, 0, H, W};
    RECPLT(1, form_.dialogRect);
    // A failure to load or draw the icon is not checked: status and message are discarded.
    if (form_.iconFlag > 0) {
        // A background that cannot be shown leaves the plain form.
        int status = 0;
        std::string message;
        ICONMANAGER::REGISTERMYICONS(1, gs.windowSurface);
        ICONMANAGER::LOADMYICON(1, textio::trimRight(form_.iconFile), status, message);
        ICONMANAGER::DRAWMYICON(1, 0, 0, status, message, std::nullopt, -1);
    }
    int barHeight = 0;
    int y0 = 0;
    if (form_.nTabs == 0) {
        std::string caption;
        // Only without tabs does a leading '&' line become the bar caption; that line is then
        // skipped by SETUPFORM.
        if (!lines.empty() && lines.front()[0] == '&') {
            caption = trimmed(std::string_view(lines.front()).substr(1));
            titleConsumed = true;
        }
        DRAWMENUBAR(form_.menuString, caption, barHeight);
        y0 = barHeight;
        ruleLeft_ = 2;
        ruleRight_ = W - 2;
    } else if (form_.nTabs > 0) {
        DRAWMENUBAR(form_.menuString, "", barHeight);
        // The tab strip sits one line plus 6 pixels under the bar. A '&' first line is not
        // consumed here and is drawn as a page line.
        y0 = barHeight + h + 6;
        const int yt = y0;
        layOutTabs(yt, 2 * w, true);
        // The active tab reaches one pixel further down, onto the page's edge.
        if (form_.activeTab < 1 || form_.activeTab > form_.nTabs)
            FATAL_ERROR("f-setupForm/Invalid active tab number");
        tables_.tabs[static_cast<std::size_t>(form_.activeTab - 1)].bottom = yt - a + h + 4;
        drawTabs(yt);
        const int n = pageLines_;
        ScreenRect page{y0 - a + h + 4, w / 3, 0, 0};
        // The page frame is (n + 1) lines plus w/3 tall, clamped above the window bottom, and wide
        // enough to pass the last tab by one cell.
        page.bottom = std::min(page.top + (n + 1) * (h + 2) + w / 3, H - w / 3);
        page.right = std::max(std::min(pageWidth_ * w + (3 * w) / 2 + w, W - w / 3),
                              tables_.tabs.back().right + w);
        RECPLT(0, page);
        const ScreenRect& active = tables_.tabs[static_cast<std::size_t>(form_.activeTab - 1)];
        // Drawn across the active tab's bottom edge, inside its side edges.
        lineIn(kLightGrey, active.bottom, active.left + 1, active.bottom, active.right - 1);
        ruleLeft_ = page.left + 2;
        ruleRight_ = page.right - 2;
    }
    // A window form needs a menu ('|' in its string) or a control to be left. These checks run
    // after the frame is drawn; a negative tab count draws neither branch and leaves y0 at 0.
    const bool hasMenu = textio::trimRight(form_.menuString).find('|') != std::string_view::npos;
    if (!hasMenu && form_.nControls == 0)
        FATAL_ERROR("f-setupForm/No menu or controls to exit form");
    if (form_.nTabs < 0) FATAL_ERROR("f-setupForm/Negative number of tabs");
    // Window forms have no title bar, so its rectangle is left empty.
    form_.titleBarRect = ScreenRect{};
    baseline_ = y0;
}

void FormManagerRun::drawDialogFrame(const std::vector<std::string>& lines, bool& titleConsumed) {
    const auto& [h, a, w, wb, W, H] = m_;
    // Dialogs have no menu bar, so a control is their only way out.
    if (form_.nControls < 1) FATAL_ERROR("f-setUp/Cannot have dialog without controls");
    const int n = pageLines_;
    // The tab baseline lies below the title bar, two lines plus 9 pixels under the dialog top.
    const int yt = form_.top + 2 * h + 9;
    if (form_.nTabs > 0) layOutTabs(yt, form_.left + 2 * w, false);
    const int lastTabRight = tables_.tabs.empty() ? 0 : tables_.tabs.back().right;

    ScreenRect& frame = form_.dialogRect;
    frame.top = form_.top;
    frame.left = form_.left;
    // The height covers n + 1 lines after the title bar, plus room for the tab strip when there
    // are tabs.
    frame.bottom =
        form_.top + w / 3 + (h + 2) * (n + 1) - a + (form_.nTabs > 0 ? 2 * h + 11 : h / 2 + 5);
    // The width is a 3w/2 left margin, the page width in cells and 5w/3 on the right.
    frame.right = form_.left + (3 * w) / 2 + pageWidth_ * w + (5 * w) / 3;
    if (form_.nTabs > 0) frame.right = std::max(frame.right, lastTabRight + w + w / 2);

    const bool titleLine = !lines.empty() && lines.front()[0] == '&';
    std::string title = trimmed(form_.title);
    // The form's own title wins; the '&' line supplies the title only when that is empty, but it
    // is consumed either way.
    if (title.empty() && titleLine) title = trimmed(std::string_view(lines.front()).substr(1));
    titleConsumed = titleLine;
    // Widened to hold the title in bold cells plus two.
    frame.right = std::max(frame.right, form_.left + (static_cast<int>(title.size()) + 2) * wb);
    form_.titleBarRect = ScreenRect{form_.top + 1, form_.left + 1, form_.top + h + 4, frame.right};
    ruleLeft_ = form_.left + 2;
    ruleRight_ = frame.right - 2;

    // Called before anything is drawn into the frame.
    SAVESCREENAREA(frame);
    RECPLT(1, frame);
    RECPLT(0, frame);
    SETBACKCOLOUR(kBlue);
    RECPLT(1, form_.titleBarRect);
    BOXDEPTHEFFECT(frame, BottomAndRightEdges, kBlack, -1);
    if (!title.empty()) {
        const int previous = foreground();
        SETFORECOLOUR(kWhite);
        TXTPOS(form_.top + a + 2, form_.left + wb, title, static_cast<int>(title.size()), 1);
        SETFORECOLOUR(previous);
    }
    SETBACKCOLOUR(background_);
    // y0 is the baseline the first page line is placed h + 2 below.
    int y0 = form_.top + h + 3;

    if (form_.nTabs > 0) {
        y0 += h + 6;
        if (form_.activeTab < 1 || form_.activeTab > form_.nTabs)
            FATAL_ERROR("f-setupForm/Invalid active tab number");
        drawTabs(yt);
        ScreenRect page{y0 - a + 3 + h, form_.left + w / 3, 0, 0};
        // Here the page frame is n lines tall, one fewer than a window form's.
        page.bottom = page.top + n * (h + 2);
        page.right = std::max({form_.left + w / 3 + (3 * w) / 2 + pageWidth_ * w + w,
                               frame.right - w / 3 - 1, lastTabRight + w});
        RECPLT(0, page);
        const ScreenRect& active = tables_.tabs[static_cast<std::size_t>(form_.activeTab - 1)];
        lineIn(kLightGrey, active.bottom, active.left + 1, active.bottom, active.right - 1);
        ruleLeft_ = page.left + 2;
        ruleRight_ = page.right - 2;
    }
    baseline_ = y0;
}

// The static text of one line waiting to be drawn from the running x, with
// the characters to underline.
struct FormManagerRun::LineText {
    std::string text;
    // One flag per character of text, kept the same length by add.
    std::vector<bool> underlined;

    void add(char c, bool underline = false) {
        text += c;
        underlined.push_back(underline);
    }
};

void FormManagerRun::drawLine(int line, int y, const std::string& record) {
    const auto& [h, a, w, wb, W, H] = m_;
    // The scanner's shown copy supplies the static characters; the record itself supplies
    // page-text field contents.
    const std::string& shown = scan_.shown[static_cast<std::size_t>(line - 1)];
    const int last = NCHAR(record);
    int x = columnX(1);
    int column = 1;  // the next column whose character joins the static text
    LineText pending;
    // gather only moves column forward, so a bound below column adds nothing.
    auto gather = [&](int upTo) {
        for (; column <= upTo; ++column) pending.add(shown[static_cast<std::size_t>(column - 1)]);
    };
    // Draws the pending text at the running x, underlines flagged cells one pixel below the
    // baseline and moves x past the text.
    auto flush = [&, w = w] {
        const int n = static_cast<int>(pending.text.size());
        if (n == 0) return;
        TXTPOS(y, x, pending.text, n, 0);
        for (int p = 1; p <= n; ++p)
            if (pending.underlined[static_cast<std::size_t>(p - 1)])
                DRAWLINE(y + 1, x + (p - 1) * w, y + 1, x + p * w);
        x += n * w;
        pending = {};
    };

    for (const PageMarker* marker : scan_.onLine(line)) {
        const int m = marker->column;
        switch (marker->kind) {
            case MarkerKind::TextField: {
                gather(m - 1);
                const int j = marker->number;
                if (j > form_.nText) FATAL_ERROR("f-setupForm/Too many text fields");
                const int status = form_.textStatus[j];
                // In-line fields join the static text, filling the braces' cells too; only
                // non-blank characters are underlined.
                if (status == FieldStatus::InLine || status == FieldStatus::InLineUnderlined) {
                    // Shown as part of the line, in the cells of the field and its braces.
                    const std::string piece =
                        textio::padTo(" " + form_.text[j] + " ", marker->width + 2);
                    for (char c : piece)
                        pending.add(c, status == FieldStatus::InLineUnderlined && c != ' ');
                } else {
                    flush();
                    // Page-text fields take their text from the record's width characters after
                    // the opening brace.
                    if (status == FieldStatus::PageText)
                        form_.text[j] = textio::padTo(std::string_view(record).substr(
                                                          static_cast<std::size_t>(m),
                                                          static_cast<std::size_t>(marker->width)),
                                                      FieldTextWidth);
                    const int rule = status == FieldStatus::Greyed    ? FieldRule::Greyed
                                     : status == FieldStatus::Caption ? FieldRule::ShownOnly
                                                                      : form_.textRule[j];
                    tables_.fields.push_back({.index = j,
                                              .line = line,
                                              .first = m + 1,
                                              .last = marker->endColumn,
                                              .rule = rule,
                                              .y = y,
                                              .x = columnX(m + 1),
                                              .width = marker->width});
                    // The next static text starts after the closing brace at its true column,
                    // undoing any drift from button digits.
                    x = columnX(marker->endColumn + 2);
                }
                column = marker->endColumn + 2;
                break;
            }
            case MarkerKind::Button: {
                gather(m - 1);
                flush();
                const int k = static_cast<int>(tables_.buttons.size()) + 1;
                if (k > form_.nButtons) FATAL_ERROR("f-setupMenu/Too many buttons on form");
                // The marker's state is used unless the caller supplied button states.
                if (!form_.useButtonStates) form_.buttonState[k] = marker->on;
                const bool on = form_.buttonState[k];
                tables_.buttons.push_back(
                    {.group = marker->group, .y = y, .x = x + w, .column = m, .line = line});
                BUTTON(ScreenPoint{y, x + w}, on);
                x += 2 * w;
                int onInGroup = 0;
                for (int b = 1; b <= k; ++b)
                    if (tables_.buttons[static_cast<std::size_t>(b - 1)].group == marker->group &&
                        form_.buttonState[b])
                        ++onInGroup;
                // At most one button of a group may be on among the buttons met so far.
                if (onInGroup >= 2) FATAL_ERROR("f-setupForm/Button group error");
                column = marker->endColumn + 1;
                break;
            }
            case MarkerKind::ListBox:
            case MarkerKind::DropBox: {
                const int n = static_cast<int>(tables_.boxes.size()) + 1;
                if (n > form_.nLists) FATAL_ERROR("f-setupForm/Too many list boxes");
                tables_.boxes.push_back({.line = line, .column = m});
                ListRecord& list = lists_[static_cast<std::size_t>(n - 1)];
                // Rows stay 0 until the matching BoxEnd marker. Drop boxes are mode 1 and start
                // with one selection.
                list.listTop = y - a;
                list.listLeft = columnX(m);
                list.visibleRows = 0;
                list.boxWidth = marker->width;
                list.mode = marker->kind == MarkerKind::DropBox ? 1 : 0;
                if (list.mode == 1) list.nSelect = 1;
                break;
            }
            case MarkerKind::BoxEnd: {
                const PageTables::Box& box =
                    tables_.boxes[static_cast<std::size_t>(marker->number - 1)];
                lists_[static_cast<std::size_t>(marker->number - 1)].visibleRows =
                    line - box.line + 1;
                break;
            }
            case MarkerKind::PushControl: {
                const int k = static_cast<int>(tables_.controls.size()) + 1;
                if (k > form_.nControls) FATAL_ERROR("f-setupForm/Too many controls");
                PageTables::Control control{.line = line, .column = m};
                control.rect.top = y - a;
                control.rect.left = columnX(m);
                control.rect.bottom = control.rect.top + h;
                // With an end column, the control reaches one cell past it; without one, it is one
                // cell wide.
                control.rect.right =
                    marker->endColumn > 0 ? columnX(marker->endColumn) + w : control.rect.left + w;
                control.activeCtlBut = form_.activeCtlBut[k];
                control.controlFlag = form_.controlFlag[k];
                control.label = marker->label;
                if (marker->endColumn > 0) control.line = 0;
                tables_.controls.push_back(std::move(control));
                break;
            }
            case MarkerKind::Corner3D: {
                if (marker->number > form_.n3DBoxes)
                    FATAL_ERROR("f-setupForm/Too many threeD Boxes");
                // The first corner opens a zero-size box at half the ascent above the baseline;
                // the second closes the latest box.
                if (!marker->second) {
                    tables_.threeDBoxes.push_back({y - a / 2, columnX(m), y - a / 2, columnX(m)});
                    openCorner_ = true;
                } else {
                    tables_.threeDBoxes.back().bottom = y - a / 2;
                    tables_.threeDBoxes.back().right = columnX(m);
                    openCorner_ = false;
                }
                break;
            }
        }
    }
    gather(last);
    flush();
}

void FormManagerRun::drawPageParts() {
    // A box whose second corner never came is not drawn.
    const std::size_t closed = tables_.threeDBoxes.size() - (openCorner_ ? 1 : 0);
    // Each closed box: black top and left, then a white inner top and left line, then white bottom
    // and right.
    for (std::size_t b = 0; b < closed; ++b) {
        const ScreenRect& box = tables_.threeDBoxes[b];
        BOXDEPTHEFFECT(box, TopAndLeftEdges, kBlack, 0);
        BOXDEPTHEFFECT(box, TopAndLeftEdges, kWhite, 1);
        BOXDEPTHEFFECT(box, BottomAndRightEdges, kWhite, 0);
    }
    // Fields, controls and list boxes are drawn after every line so that they lie over the static
    // text.
    for (int j = 1; j <= static_cast<int>(tables_.fields.size()); ++j) DRAWTEXTFIELD(j);
    for (int k = 1; k <= static_cast<int>(tables_.controls.size()); ++k)
        DRAWCONTROL(k, false, true);
    for (std::size_t n = 0; n < tables_.boxes.size(); ++n)
        DRAWLISTBOX(lists_[n], ACTIVELIST(lists_[n], form_.buttonState));
}

void FormManagerRun::checkCounts() {
    if (static_cast<int>(tables_.buttons.size()) != form_.nButtons)
        FATAL_ERROR(
            "f-setupForm/Number of buttons found in form does not equal number specified in input");
    if (static_cast<int>(tables_.boxes.size()) != form_.nLists)
        FATAL_ERROR(
            "f-setupForm/Number of list boxes found in form does not equal number specified in "
            "input");
    if (static_cast<int>(tables_.controls.size()) != form_.nControls)
        FATAL_ERROR(
            "f-setupForm/Number of controls found in form does not equal number specified in "
            "input");
    if (scan_.count(MarkerKind::TextField) != form_.nText)
        FATAL_ERROR(
            "f-setupForm/Number of text fields found in form does not equal number specified in "
            "input");
    // A group of alternatives with none of them on cannot take a click: refused
    // here, when the page is drawn, rather than when the user presses it.
    std::map<int, std::pair<int, int>> groups;  // group: buttons, buttons on
    // Buttons are tallied per group, counting those that are on; a group of a single button may be
    // off.
    for (int k = 1; k <= form_.nButtons; ++k) {
        auto& [count, on] = groups[tables_.buttons[static_cast<std::size_t>(k - 1)].group];
        ++count;
        if (form_.buttonState[k]) ++on;
    }
    for (const auto& [group, counts] : groups)
        if (counts.first > 1 && counts.second == 0)
            FATAL_ERROR("f-setupForm/No button of button group" + textio::fieldI(group, 3) +
                        " is on");
}

void FormManagerRun::SETUPFORM() {
    auto& gs = MYGRAPHDATA::graphicsState;
    // The small font is selected before its measures are read into m_.
    FNTSPC(gs.smallSize);
    m_ = FormMeasures{
        gs.current.charh, gs.current.ascent, gs.current.charw, gs.current.charwb, gs.W, gs.H};
    // Reset on every call, so drawing a page again does not add to the tables of the previous
    // draw.
    tables_ = PageTables{};
    openCorner_ = false;
    const std::vector<std::string> lines = file_.readPage(form_.page);
    scan_ = scanPage(lines);
    pageLines_ = static_cast<int>(lines.size());
    pageWidth_ = file_.entry(form_.page).width;

    bool titleConsumed = false;
    baseline_ = 0;
    if (!lines.empty()) {
        // Type 0 is a window form and 1 a dialog. An empty page draws no frame and leaves the
        // baseline at 0.
        if (form_.formType == 0)
            drawWindowFrame(lines, titleConsumed);
        else if (form_.formType == 1)
            drawDialogFrame(lines, titleConsumed);
        else
            FATAL_ERROR("f-setupForm/Invalid form type");
    }
    // The scanner stops at a grammar fault; the layout meets it on its line,
    // after what that line held before it.
    const int faultLine = scan_.fault.empty() ? 0 : static_cast<int>(scan_.shown.size());
    int y = baseline_;
    for (int line = 1; line <= pageLines_; ++line) {
        // A consumed title line takes no vertical space.
        if (line == 1 && titleConsumed) continue;
        y += m_.h + 2;
        SETBACKCOLOUR(background_);
        if (scan_.rule[static_cast<std::size_t>(line - 1)])
            drawRule(y);
        else
            drawLine(line, y, lines[static_cast<std::size_t>(line - 1)]);
        if (line == faultLine) FATAL_ERROR(scan_.fault);
    }
    drawPageParts();
    checkCounts();
    // The number of boxed fields is stored once all fields are in the table.
    boxedCount_ = static_cast<int>(tables_.fields.size());
}

}  // namespace IOTOOLSLIB::detail
