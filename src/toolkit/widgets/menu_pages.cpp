// BMREAD, PAGESCAN, SETUP_MENU, EDIT_MENU, UPDATE_MENU.
//
// Layout (current font h, a, w): column c of a page lies at x = 3w/2 +
// (c - 1) w; each content line is h + 3 below the one before, the first
// below the menu bar. A button takes two columns' room whatever its number's
// digits; an editable field's box frames its columns.
#include "toolkit/menu_pages.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <fstream>

#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/drop_menus.h"
#include "toolkit/menu_bar.h"
#include "toolkit/modal_loop.h"
#include "toolkit/radio_buttons.h"
#include "toolkit/text_boxes.h"
#include "toolkit/text_editor.h"
#include "toolkit/widget_constants.h"
#include "toolkit/widget_groundwork.h"
#include "toolkit_state.h"
#include "widget_metrics.h"

using namespace toolkit;
using namespace toolkit::detail;

namespace {

// Each page-file record is 80 bytes, numbered from 1, so record r starts at byte (r - 1) x 80;
// record 3, for example, starts at byte 160.
constexpr int kRecordLength = 80;
// Only the first 79 characters of a record are read as a page line.
constexpr int kLineLength = 79;
// The most records a page may span between its index entries, its title line included.
constexpr int kMaxPageLines = 23;
constexpr int kMaxButtons = 30;
constexpr int kMaxTexts = 240;
// The most labels, or drop menus, the bar takes; Quit counts as one of them on a plain bar.
constexpr int kMaxMenus = 8;
constexpr std::size_t kLabelLength = 20;
constexpr std::size_t kDropLength = 100;
// Fatal messages that name the file are cut to this many characters.
constexpr std::size_t kFileNameMessage = 79;
constexpr const char* kFooter = "Tab: next field   Ctrl and an underlined letter: menu choice";

// The open page file and the page set up last.
struct Engine {
    // The trimmed name the file was opened under. BMREAD reopens the file when a different name is
    // asked for.
    std::string fileName;
    std::fstream file;
    // Page boundaries as PAGESCAN read them: page p spans records index[p - 1] to index[p] - 1.
    std::array<int, MenuPageIndexSize> index{};
    int pageCount = 0;
    // The bar, fields and buttons of the page set up last. They are kept so that BMREAD can resume
    // editing without reading the page again.
    MenuPageTables tables;
};

Engine& engine() {
    // One engine for the process; resetMenuPages replaces it as a whole.
    static Engine e;
    return e;
}

std::string readRecord(int record) {
    std::string bytes(kRecordLength, ' ');
    std::fstream& f = engine().file;
    // A short read leaves eof and fail set, and the next seek and read would then fail. Clearing
    // the flags first lets every record be read.
    f.clear();
    f.seekg(static_cast<std::streamoff>(record - 1) * kRecordLength);
    f.read(bytes.data(), kRecordLength);
    // What lies past the end of the file reads as blanks.
    std::fill(bytes.begin() + f.gcount(), bytes.end(), ' ');
    return bytes;
}

// bytes must hold at least 80 characters, as readRecord's do. The flush makes the record visible
// to the next read through the same stream.
void writeRecord(int record, const std::string& bytes) {
    std::fstream& f = engine().file;
    f.clear();
    f.seekp(static_cast<std::streamoff>(record - 1) * kRecordLength);
    f.write(bytes.data(), kRecordLength);
    f.flush();
}

// The caller's menu string as the bar's labels or titles and drop strings.
void buildMenuBar(std::string_view menuString, MenuPageTables& t) {
    // The tables are rebuilt from scratch on every page set-up.
    t.labels.clear();
    t.drops.clear();
    t.dropMenus = false;
    t.confirmQuit = false;
    const std::string_view used = textio::trimRight(menuString);
    // An empty string gives the default bar of Quit and Exit.
    if (used.empty()) {
        t.labels = {"Quit$Q", "Exit$E"};
    } else if (used.front() == '|') {
        t.dropMenus = true;
        std::size_t at = 0;
        while (at < used.size()) {
            std::size_t next = used.find('|', at + 1);
            if (next == std::string_view::npos) next = used.size();
            const std::string_view menu = used.substr(at + 1, next - at - 1);
            const std::size_t semicolon = std::min(menu.find(';'), menu.size());
            const std::string_view title = menu.substr(0, semicolon);
            const std::string_view items =
                semicolon < menu.size() ? menu.substr(semicolon + 1) : std::string_view{};
            if (title.size() > kLabelLength)
                FATAL_ERROR("More than 20 characters in menu bar field");
            if (items.size() > kDropLength)
                FATAL_ERROR("More than 100 characters in menu bar field");
            // The check runs before each push, so a ninth menu is the first one refused.
            if (static_cast<int>(t.labels.size()) == kMaxMenus)
                FATAL_ERROR("f-setup_menu/nmx too small");
            t.labels.push_back(textio::padTo(title, kLabelLength));
            t.drops.push_back(textio::padTo(items, kDropLength + 1));
            at = next;
        }
    } else {
        std::string_view rest = used;
        // A leading "?" makes Quit ask before ending the program.
        if (rest.front() == '?') {
            t.confirmQuit = true;
            rest.remove_prefix(1);
        }
        std::vector<std::string_view> pieces;
        // Splits on ";": "Save$S;Load$L;" gives the pieces Save$S, Load$L and an empty one.
        for (std::size_t at = 0;;) {
            const std::size_t semicolon = std::min(rest.find(';', at), rest.size());
            pieces.push_back(rest.substr(at, semicolon - at));
            if (semicolon == rest.size()) break;
            at = semicolon + 1;
        }
        // A final ";" adds no label but counts toward the limit.
        if (1 + static_cast<int>(pieces.size()) > kMaxMenus)
            FATAL_ERROR("f-setup_menu/nmx too small");
        if (pieces.back().empty()) pieces.pop_back();
        // Quit is always label 1 of a plain bar, ahead of the caller's labels; the pieces above
        // give Quit$Q, Save$S, Load$L.
        t.labels = {"Quit$Q"};
        for (const std::string_view label : pieces) {
            if (label.size() > kLabelLength)
                FATAL_ERROR("More than 20 characters in menu bar field");
            t.labels.emplace_back(label);
        }
    }
    // One rectangle for each label, filled in by DRWTOP when the bar is drawn.
    t.rects.assign(t.labels.size(), ScreenRect{});
}

// Returns the bar height that DRWTOP reports; SETUP_MENU starts a titled page's content from it.
int drawMenuBar(MenuPageTables& t) {
    int barHeight = 0;
    const int n = static_cast<int>(t.labels.size());
    DRWTOP(n, t.labels, t.rects, t.title, barHeight);
    // The page is text on the default background, not the bar's grey.
    SETBACKCOLOUR(defaultBackground());
    return barHeight;
}

// Writes the literal text collected so far at (y, x) and moves x on; with
// marks, the marked characters are underlined.
void writePending(std::string& pending, std::vector<bool>& marks, int y, int& x, bool underline) {
    const Metrics m = metrics();
    if (!pending.empty()) {
        TXTPOS(y, x, pending, static_cast<int>(pending.size()), 0);
        // Each marked character gets a segment one pixel below the baseline, running from its
        // cell's left edge to the next cell's.
        if (underline) {
            for (std::size_t i = 0; i < marks.size(); ++i) {
                if (!marks[i]) continue;
                PLOT(y + 1, x + static_cast<int>(i) * m.w, 1);
                PLOT(y + 1, x + static_cast<int>(i + 1) * m.w, 0);
            }
        }
    }
    // x moves on by zero when nothing was pending. Text and marks are always emptied, so the next
    // run starts fresh.
    x += static_cast<int>(pending.size()) * m.w;
    pending.clear();
    marks.clear();
}

bool isDigit(char c) {
    // The cast keeps negative char values, which std::isdigit may not take, out of the call.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

namespace toolkit::detail {
void resetMenuPages() {
    // Assigning a fresh Engine closes any page file still open and forgets the index and tables.
    engine() = Engine{};
}
// Registered with the widget layer's resets, so a test can start again with no file open.
const RegisteredReset menuPagesReset{widgetLayerResets(), &resetMenuPages};
}  // namespace toolkit::detail

void PAGESCAN(int& pageCount, std::span<int> pageIndex, int indexSize) {
    if (indexSize != MenuPageIndexSize) FATAL_ERROR("f-pagescan/npx dimension error");
    // The index fills the first two records: MenuPageIndexSize little-endian 32-bit integers, 4
    // bytes each.
    const std::string records = readRecord(1) + readRecord(2);
    int leading = 0;
    for (int k = 0; k < MenuPageIndexSize; ++k) {
        const auto* b = reinterpret_cast<const unsigned char*>(records.data()) + 4 * k;
        // Bytes are assembled low byte first; the top byte is widened to 32 bits before its shift
        // so that it never shifts into an int's sign bit.
        const std::uint32_t value = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
        pageIndex[k] = static_cast<std::int32_t>(value);
        // leading counts only the unbroken run of entries of 1 or more from the start; 3, 10, 18,
        // 0, ... gives 3.
        if (pageIndex[k] >= 1 && leading == k) ++leading;
    }
    // Without an entry below 1 the last page has no end.
    if (leading == MenuPageIndexSize)
        FATAL_ERROR("f-pagescan/Page index has no end: all 40 entries are in use");
    // n boundaries bound n - 1 pages. With 3, 10, 18, page 1 is records 3 to 9 and page 2 is
    // records 10 to 17, so pageCount is 2.
    pageCount = std::max(0, leading - 1);
}

void SETUP_MENU(std::span<const int> pageIndex, int page, std::string_view menuString,
                std::span<int> nfield, std::span<std::string> texts, int kmax, bool useStoredStates,
                std::span<const bool> buttonStates, int nbut, MenuPageTables& t) {
    const Metrics m = metrics();
    RECPLT(1, ScreenRect{0, 0, m.H, m.W});
    buildMenuBar(menuString, t);
    const int n = static_cast<int>(t.labels.size());
    // The menu keys follow the bar's form: drop menus take their keys from titles and items, a
    // plain bar from its labels alone.
    if (t.dropMenus)
        GETMENUKEYS(n, t.labels, t.drops);
    else
        GETNODROPMENUKEYS(n, t.labels);

    // page counts from 1; BMREAD has checked it against pageCount.
    const int first = pageIndex[page - 1], end = pageIndex[page];
    int record = first;
    std::string line = record < end ? readRecord(record).substr(0, kLineLength) : std::string();
    int y = 0;
    t.title.clear();
    // A first line beginning "&" is the page title, shown in the bar and not as a content line.
    if (!line.empty() && line[0] == '&') {
        t.title = std::string(textio::trimRight(line.substr(1)));
        y = drawMenuBar(t);
        ++record;
    } else {
        y = drawMenuBar(t);
        // Without a title, content starts below the bar's first rectangle; with no rectangle, at
        // the bar height.
        y = t.rects.empty() ? y : t.rects[0].bottom;
    }

    // The caller's flags are copied first because the loop overwrites nfield's entries with field
    // start columns.
    const std::vector<int> flags(nfield.begin(), nfield.end());
    t.fields.clear();
    t.buttons.clear();
    int fieldNumber = 0, nonEditable = 0;
    for (; record < end; ++record) {
        line = readRecord(record).substr(0, kLineLength);
        const std::string_view text = textio::trimRight(line);
        const int length = static_cast<int>(text.size());
        // Each line's baseline lies h + 3 below the last one's, even for a blank line.
        y += m.h + 3;
        int x = 3 * m.w / 2;
        std::string pending;
        std::vector<bool> marks;
        for (int i = 0; i < length;) {
            const char c = text[i];
            // "b" or "B" followed by one or two digits is a button of that group, and "B" starts
            // it selected. "B12", for example, is a selected button of group 12, and i moves past
            // all three characters.
            if ((c == 'b' || c == 'B') && i + 1 < length && isDigit(text[i + 1])) {
                int group = text[i + 1] - '0';
                int next = i + 2;
                if (next < length && isDigit(text[next])) group = 10 * group + (text[next++] - '0');
                writePending(pending, marks, y, x, false);
                if (static_cast<int>(t.buttons.size()) == kMaxButtons)
                    FATAL_ERROR("f-setup_menu/maxbut exceeded");
                // Column i + 1 is the 1-based column of the letter, which UPDATE_MENU rewrites to
                // b or B. The button is drawn one character width right of x.
                MenuPageTables::Button button{record, group, i + 1, ScreenPoint{y, x + m.w},
                                              c == 'B'};
                const int number = static_cast<int>(t.buttons.size()) + 1;
                // Only the first nbut buttons are drawn or take stored states; the rest are still
                // kept and still count in the group check.
                if (number <= nbut) {
                    if (useStoredStates) button.selected = buttonStates[number - 1];
                    BUTTON(button.position, button.selected);
                }
                t.buttons.push_back(button);
                // A button takes two columns of room whatever its digits, so text after "b12" sits
                // one column further left than in the file.
                x += 2 * m.w;
                const auto selectedInGroup =
                    std::count_if(t.buttons.begin(), t.buttons.end(),
                                  [&](const auto& b) { return b.group == group && b.selected; });
                // A group may hold at most one selected button; if the page or the stored states
                // select two, the program ends.
                if (selectedInGroup >= 2) {
                    PROMPT("f-setup_menu/Button group error");
                    endProgram(1);
                }
                i = next;
                continue;
            }
            if (c != '<') {
                pending += c;
                marks.push_back(false);
                ++i;
                continue;
            }
            // "<...>" is a field whose width is the count of characters between the brackets. In
            // "Name <abcd>", "<" is at index 5 and ">" at 10, which gives width 4 and start column
            // 7.
            const std::size_t close = text.find('>', static_cast<std::size_t>(i) + 1);
            if (close == std::string_view::npos) FATAL_ERROR("f-setup_menu/Unclosed text field");
            const int width = static_cast<int>(close) - i - 1;
            const int start = i + 2;
            // Fields beyond the flags given count as flag 0.
            const int flag = fieldNumber < static_cast<int>(flags.size()) ? flags[fieldNumber] : 0;
            ++fieldNumber;
            // A negative flag shows caller text instead of a field. These texts are taken from the
            // end of texts backward, the first at kmax - 1, where BMREAD placed them.
            if (flag < 0) {
                // The caller's text in place of the brackets and the field.
                if (nonEditable >= kmax) FATAL_ERROR("f-bmread/dim maxk too small");
                const std::string& shown = texts[kmax - 1 - nonEditable++];
                // The blank-framed text is cut to width + 2 characters, the room of the brackets
                // and field, so the rest of the line keeps its columns. With flag -2 its non-blank
                // characters are underlined.
                const std::string replacement =
                    (" " + shown + " ").substr(0, static_cast<std::size_t>(width) + 2);
                for (std::size_t k = 0; k < replacement.size(); ++k) {
                    pending += replacement[k];
                    marks.push_back(flag == -2 && k >= 1 && k <= shown.size() &&
                                    replacement[k] != ' ');
                }
            } else {
                // Pending text is written first so the line reads in order. The box itself is
                // placed by its start column, not by x.
                writePending(pending, marks, y, x, true);
                const int e = static_cast<int>(t.fields.size());
                // Editable fields are limited both by kmax and by one less than kMaxTexts.
                if (e + 1 == kMaxTexts || e >= kmax) {
                    PROMPT("f-setup_menu/Too many text fields");
                    endProgram(1);
                }
                // x = (start - 1) w + 3w/2 puts the box at its own column in the page layout.
                MenuPageTables::Field field{record, ScreenPoint{y, (start - 1) * m.w + 3 * m.w / 2},
                                            width, start, start + width - 1};
                // From here on, nfield[e] holds the field's start column instead of its flag.
                nfield[e] = start;
                std::string& own = texts[e];
                // Flag 0 takes the text from the page, padded to the caller's string length; flag
                // 1 keeps the caller's text.
                if (flag == 0) own = textio::padTo(text.substr(i + 1, width), own.size());
                TXTBOX(field.position, own, width);
                t.fields.push_back(field);
                // x continues past the field and its closing bracket.
                x = field.position.x + m.w + width * m.w;
            }
            i = static_cast<int>(close) + 1;
        }
        writePending(pending, marks, y, x, true);
    }
    // Only page 1 shows the key help, in the small font at the bottom; the large font becomes
    // current again afterwards.
    if (page == 1) {
        FNTSPC(MYGRAPHDATA::graphicsState.smallSize);
        const auto& s = MYGRAPHDATA::graphicsState.smallFont;
        TXTPOS(m.H + s.ascent - s.charh - 1, 1, kFooter,
               static_cast<int>(std::string_view(kFooter).size()), 1);
        FNTSPC(MYGRAPHDATA::graphicsState.largeSize);
    }
    if (static_cast<int>(t.buttons.size()) < nbut)
        FATAL_ERROR("f-setup_menu/nbut exceeds number of buttons");
}

void EDIT_MENU(std::span<std::string> texts, MenuPageTables& t, int& firstField, int& redraw,
               int& currentField, int nbut) {
    const Metrics m = metrics();
    const int nFields = static_cast<int>(t.fields.size());
    const int n = static_cast<int>(t.labels.size());
    // The sign of firstField is ignored, so -2 and 2 both begin in field 2.
    const int start = std::max(1, std::abs(firstField));
    if (nFields > 0 && start > nFields)
        FATAL_ERROR("f-edit_menu/first_field > max number of boxes");
    redraw = 0;
    currentField = 0;
    // choice is handed back in firstField. It is 0 when nothing was chosen, 2 - k for plain label
    // k (label 3 gives -1), or 100 x menu + item for a drop menu (menu 2, item 3 gives 203).
    int choice = 0;

    ModalLoop loop(ModalLoop::Report::Text, t.title);
    // A label chosen: Quit ends the program (after the question, when the
    // bar asks it), any other returns its code.
    auto chooseLabel = [&](int k) {
        // Label 1 is Quit. With confirmQuit, the question decides and the loop stays; otherwise
        // the page file is closed before FINISH.
        if (k == 1) {
            if (t.confirmQuit) {
                QUITDIALOG();
                return Step::Stay;
            }
            engine().file.close();
            FINISH();
        }
        choice = 2 - k;
        return Step::Leave;
    };
    // Edits field i from the press at point, on through Tab; what ended the
    // edit comes back to the loop.
    auto edit = [&](int i, ScreenPoint point) {
        for (;;) {
            currentField = i;
            const MenuPageTables::Field& f = t.fields[i - 1];
            int changed = 0;
            // Style 1 is used because SETUP_MENU already framed the field with TXTBOX.
            TXTEDT(f.position, point, texts[i - 1], f.width, 1, changed);
            // A redraw event during editing ends EDIT_MENU with redraw -1, so BMREAD sets the page
            // up again.
            if (changed != 0) {
                redraw = -1;
                return Step::Leave;
            }
            if (point.y == IOTOOLCONS::LeftByTab) {
                // Tab cycles through the fields: from field 3 of 3 it returns to field 1.
                i = i % nFields + 1;
                const ScreenPoint at = t.fields[i - 1].position;
                point = ScreenPoint{at.y + 1, at.x + 1};
                continue;
            }
            // A key the editor did not take, or a press (after Enter one in
            // row 0, on nothing).
            if (point.y < 0)
                loop.post(Event{EventCode::Key, ScreenPoint{}, point.y});
            else
                loop.post(Event{EventCode::Click, point, 0});
            // The event that ended the edit is reposted, so the loop's own click and key handlers
            // act on it as if it had just arrived.
            return Step::Stay;
        }
    };
    auto click = [&](Event& e) {
        // With drop menus, INDROPMENU handles the press; a chosen item ends the loop with its
        // code. Otherwise the press falls through to the buttons and fields.
        if (t.dropMenus) {
            int menu = 0, item = 0, closedBy = 0;
            ScreenPoint at = e.point;
            INDROPMENU(n, t.rects, t.drops, at, menu, item, closedBy);
            if (menu > 0) {
                choice = 100 * menu + item;
                return Step::Leave;
            }
        } else if (n > 0 && e.point.y >= t.rects[0].top && e.point.y <= t.rects[0].bottom) {
            int k = 0;
            INMENU(n, t.rects, e.point, k);
            if (k > 0) return chooseLabel(k);
        }
        // Only the first nbut buttons answer presses.
        const int hittable = std::min(nbut, static_cast<int>(t.buttons.size()));
        for (int b = 0; b < hittable; ++b) {
            MenuPageTables::Button& button = t.buttons[b];
            if (!INBUT(button.position, e.point)) continue;
            currentField = 0;
            const bool alone =
                std::count_if(t.buttons.begin(), t.buttons.end(),
                              [&](const auto& o) { return o.group == button.group; }) == 1;
            // A button alone in its group toggles. In a group, pressing an unselected button
            // selects it and clears the others; pressing the selected one changes nothing.
            if (alone) {
                button.selected = !button.selected;
                BUTTON(button.position, button.selected);
            } else if (!button.selected) {
                for (int o = 0; o < static_cast<int>(t.buttons.size()); ++o) {
                    MenuPageTables::Button& other = t.buttons[o];
                    if (o == b || other.group != button.group || !other.selected) continue;
                    other.selected = false;
                    // Buttons beyond nbut are cleared without drawing, because they were never
                    // drawn.
                    if (o < nbut) BUTTON(other.position, false);
                }
                button.selected = true;
                BUTTON(button.position, true);
            }
            return Step::Stay;
        }
        std::vector<ScreenPoint> positions;
        std::vector<int> widths;
        for (const auto& f : t.fields) {
            positions.push_back(f.position);
            widths.push_back(f.width);
        }
        int k = 0;
        // INBOX gives the 1-based field under the press, or 0 for none.
        INBOX(e.point, nFields, positions, widths, k);
        currentField = 0;
        return k > 0 ? edit(k, e.point) : Step::Stay;
    };
    loop.onClick(click)
        .onKey([&](Event& e) {
            int menu = 0, item = 0;
            // A key that maps to no menu is ignored.
            KEYMENU(e.key, n, menu, item);
            if (menu == 0) return Step::Stay;
            if (!t.dropMenus) return chooseLabel(menu);
            choice = 100 * menu + item;
            return Step::Leave;
        })
        .onRedraw([&](Event&) {
            redraw = -1;
            return Step::Leave;
        });
    // Editing begins in the first field at once.
    const ScreenPoint begin =
        nFields > 0 ? t.fields[start - 1].position : ScreenPoint{m.H / 2, m.W / 2};
    // The posted click begins editing in field start at once. A page without fields gets a click
    // at the window centre instead.
    loop.post(Event{EventCode::Click, begin, 0});
    // Nobody to answer: as the choice 0.
    loop.run();
    // firstField carries the choice back to BMREAD's caller.
    firstField = choice;
}

void UPDATE_MENU(const MenuPageTables& t, std::span<const std::string> texts) {
    // Each record that holds a field or button is rewritten exactly once, so edits and button
    // states persist in the page file.
    std::vector<int> records;
    for (const auto& f : t.fields) records.push_back(f.record);
    for (const auto& b : t.buttons) records.push_back(b.record);
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    for (const int record : records) {
        std::string bytes = readRecord(record);
        for (std::size_t e = 0; e < t.fields.size(); ++e) {
            const auto& f = t.fields[e];
            if (f.record != record) continue;
            // The field's columns from startColumn take its text padded to the width; the brackets
            // stay.
            bytes.replace(f.startColumn - 1, f.width, textio::padTo(texts[e], f.width));
        }
        for (const auto& b : t.buttons)
            if (b.record == record) bytes[b.column - 1] = b.selected ? 'B' : 'b';
        writeRecord(record, bytes);
    }
}

void BMREAD(std::string_view fileName, int page, std::span<int> nfield,
            std::span<std::string> texts, int& fieldCount, int& firstField, int kmax,
            std::string_view menuString, bool useStoredStates, std::span<bool> buttonStates,
            int nbut) {
    // nfield and texts are read up to kmax entries.
    assert(static_cast<int>(nfield.size()) >= kmax && static_cast<int>(texts.size()) >= kmax &&
           "BMREAD's arrays must hold kmax entries");
    Engine& en = engine();
    const std::string name(textio::trimRight(fileName));
    // The whole name is kept: two files whose names share their first 30
    // characters are two files.
    if (name != en.fileName || !en.file.is_open()) {
        if (en.file.is_open()) en.file.close();
        en.fileName.clear();
        // The file is opened for reading and writing in binary so records can be rewritten in
        // place. fileName is set only after the open succeeds, so a failure leaves no name to
        // match.
        en.file.open(textio::hostPath(name), std::ios::in | std::ios::out | std::ios::binary);
        if (!en.file)
            FATAL_ERROR(("f-bmread/failed to open menu file: " + name).substr(0, kFileNameMessage));
        en.fileName = name;
        PAGESCAN(en.pageCount, en.index, MenuPageIndexSize);
    }
    if (page < 1) FATAL_ERROR("f-bmread/page number must be 1 or more");
    if (page > en.pageCount) FATAL_ERROR("f-bmread/page number too big");
    // The span includes the title line.
    if (en.index[page] - en.index[page - 1] > kMaxPageLines)
        FATAL_ERROR("f-bmread/More than 23 lines encountered in menu page");
    if (nbut > kMaxButtons) FATAL_ERROR("f-bmread/Too many buttons");

    MenuPageTables& t = en.tables;
    int redraw = 0, current = 0;
    // A positive firstField resumes editing the page set up last, from that field, without reading
    // the page again; only the bar is redrawn.
    if (firstField > 0) {
        drawMenuBar(t);
        EDIT_MENU(texts, t, firstField, redraw, current, nbut);
    } else {
        // With no flags given, every field is editable and shows the page's text.
        if (fieldCount < 1) {
            fieldCount = 0;
            std::fill(nfield.begin(), nfield.begin() + std::min<std::size_t>(kmax, nfield.size()),
                      0);
        }
        fieldCount = std::min(fieldCount, kmax);
        for (int k = 1; k <= fieldCount; ++k) {
            const int flag = nfield[k - 1];
            // Flags run from -2 to 1: -2 underlined caller text, -1 caller text, 0 an editable
            // field with the page's text, 1 an editable field with the caller's text.
            if (flag < -2 || flag > 1)
                FATAL_ERROR("f-mread/Illegal nfield value of" + textio::fieldI(flag, 3) + " for" +
                            textio::fieldI(k, 3) + " th field");
        }
        if (kmax > kMaxTexts) FATAL_ERROR("f-bmread/dim maxk too small");
        // The non-editable fields' texts go to the end, the editable close up;
        // a field beyond the flags given is editable with the page's text.
        std::vector<int> flags(nfield.begin(), nfield.begin() + kmax);
        std::fill(flags.begin() + fieldCount, flags.end(), 0);
        std::vector<std::string> editable, plain;
        // Flags 0, -1, 1, -2 with texts A, B, C, D, for example, give A and C at the front, B at
        // kmax - 1 and D at kmax - 2.
        for (int k = 0; k < fieldCount; ++k) (flags[k] < 0 ? plain : editable).push_back(texts[k]);
        for (std::size_t k = 0; k < editable.size(); ++k) texts[k] = editable[k];
        for (std::size_t k = 0; k < plain.size(); ++k) texts[kmax - 1 - k] = plain[k];
        do {
            // nfield is refilled with the flags on each pass because SETUP_MENU leaves start
            // columns there.
            std::copy(flags.begin(), flags.end(), nfield.begin());
            SETUP_MENU(en.index, page, menuString, nfield, texts, kmax, useStoredStates,
                       buttonStates, nbut, t);
            EDIT_MENU(texts, t, firstField, redraw, current, nbut);
        } while (redraw != 0);
    }
    // When the page has no fields and nbut is 0, the file is left untouched.
    if (!t.fields.empty() || nbut != 0) UPDATE_MENU(t, texts);
    for (std::size_t e = 0; e < t.fields.size(); ++e)
        texts[e] =
            textio::padTo(std::string_view(texts[e]).substr(0, t.fields[e].width), texts[e].size());
    // Stored states return only as far as buttonStates reaches.
    for (std::size_t b = 0; b < t.buttons.size() && b < buttonStates.size(); ++b)
        buttonStates[b] = t.buttons[b].selected;
    // fieldCount returns the field edited last, or 0 when the last press fell on a button or
    // outside the fields.
    fieldCount = current;
}
