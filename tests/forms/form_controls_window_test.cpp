// A window of form controls placed directly, without the form manager: two
// text fields, the data editor's 1100-row observed-values table, the 77-column
// censoring table, a check table, a multiple-selection list and a drop box.
// A small loop hands presses to the controls as the form editing loop does
// and moves between fields as it does; the tests drive it with scripted
// events and keep its screens in build/screens.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "forms/dialog_helpers.h"
#include "forms/drop_boxes.h"
#include "forms/field_editor.h"
#include "forms/list_boxes.h"
#include "support/forms_screen.h"
#include "support/list_screen.h"
#include "textio/fixed_format.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/modal_loop.h"
#include "toolkit/saved_screen.h"
#include "toolkit/test_interface.h"
#include "toolkit/text.h"
#include "toolkit/text_boxes.h"
#include "toolkit/widget_groundwork.h"

namespace {

using namespace IOTOOLSLIB;
using namespace list_testing;
using detail::EventUsedUp;
namespace KeyCode = toolkit::KeyCode;
namespace EventCode = toolkit::EventCode;
using KeyCode::ctrl;

const char* const kModels[] = {"Log-normal", "Log-Pearson III", "GEV",     "Generalised Pareto",
                               "Gumbel",     "Exponential",     "Weibull", "Pearson III"};
const char* const kScales[] = {"Gumbel",          "Log-normal",        "Exponential", "Log Gumbel",
                               "Log exponential", "Annual exceedance", "Linear"};

enum List { Observed, Censoring, Checks, Models, Scale, ListCount };

struct Field {
    const char* label;
    ScreenPoint at;  // baseline start of the text
    int width;
    std::string text = std::string(FieldTextWidth, ' ');
};

// The window: its controls, how it draws them, and the loop that runs them.
class ControlsWindow {
  public:
    ControlsWindow() {
        const auto& m = MYGRAPHDATA::graphicsState.current;
        const int row = m.charh + 2;
        fields_ = {Field{"Site", {2 * row, 8 * m.charw}, 40},
                   Field{"Units", {2 * row, 60 * m.charw}, 10}};

        ListRecord& observed = lists_[Observed];
        INITLIST(observed, 1100,
                 {.tableTemplate = "#     |%      |               |",
                  .header = "Number Exclude           Value Year"});
        place(observed, 4 * row, 2 * m.charw, 24, 36);
        for (int k = 1; k <= 1100; ++k) observed.strings[k] = "          x";

        ListRecord& censoring = lists_[Censoring];
        INITLIST(
            censoring, 140,
            {.tableTemplate = "#     |               |               |                |          |",
             .header = "Number Threshold value Yrs > threshold Yrs <= threshold Start "
                       "year End year"});
        place(censoring, 4 * row, 44 * m.charw, 10, 77);

        ListRecord& checks = lists_[Checks];
        INITLIST(checks, 4, {.tableTemplate = "%|"});
        place(checks, 15 * row, 44 * m.charw, 4, 30);
        const char* const options[] = {"x Plot observed flows", "X Plot historical floods",
                                       "x Plot confidence limits", "X Plot expected curve"};
        for (int k = 1; k <= 4; ++k) checks.strings[k] = options[k - 1];

        ListRecord& models = lists_[Models];
        INITLIST(models, 8, {.nSelect = 3});
        place(models, 15 * row, 82 * m.charw, 6, 20);
        for (int k = 1; k <= 8; ++k) models.strings[k] = kModels[k - 1];

        ListRecord& scale = lists_[Scale];
        INITLIST(scale, 7);
        place(scale, 21 * row, 51 * m.charw, 0, 20);
        scale.mode = 1;
        for (int k = 1; k <= 7; ++k) scale.strings[k] = kScales[k - 1];
        scale.selected[1] = 1;
    }

    void draw() {
        const auto& gs = MYGRAPHDATA::graphicsState;
        const auto& m = gs.current;
        formBackground = toolkit::kLightGrey;
        SETBACKCOLOUR(formBackground);
        SETFORECOLOUR(toolkit::kBlack);
        RECPLT(1, {0, 0, gs.H, gs.W});
        TXTPOS(m.charh, 2 * m.charw, "Form controls", 13, 1);
        for (const Field& f : fields_) {
            SETBACKCOLOUR(formBackground);
            TXTPOS(f.at.y, f.at.x - (static_cast<int>(std::string(f.label).size()) + 2) * m.charw,
                   f.label, static_cast<int>(std::string(f.label).size()), 0);
            drawField(f);
        }
        const int row = m.charh + 2;
        SETBACKCOLOUR(formBackground);
        TXTPOS(21 * row + m.ascent + 1, 44 * m.charw, "Scale", 5, 0);
        for (ListRecord& list : lists_) DRAWLISTBOX(list, true);
        SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
    }

    // Runs until nobody is left to answer; every press goes to the control
    // under it, and so does whatever a control leaves in the shared event.
    void run() {
        toolkit::ModalLoop loop;
        loop.onClick([&](toolkit::Event& e) {
                currentEvent = {EventCode::Click, 0, e.point.y, e.point.x};
                handlePress();
                return toolkit::Step::Stay;
            })
            .onRedraw([&](toolkit::Event&) {
                draw();
                return toolkit::Step::Stay;
            });
        loop.run();
    }

    std::string field(int j) const { return std::string(textio::trimRight(fields_[j].text)); }
    ListRecord& list(List k) { return lists_[k]; }
    const Field& fieldAt(int j) const { return fields_[j]; }
    // The keys that controls handed back for the menus.
    const std::vector<int>& shortcuts() const { return shortcuts_; }
    int changes() const { return changes_; }

  private:
    static void place(ListRecord& list, int top, int left, int rows, int width) {
        list.listTop = top;
        list.listLeft = left;
        list.visibleRows = rows;
        list.boxWidth = width;
        list.mode = 0;
    }

    // An editable field of a dialog: no box, a sunken top and left edge.
    static void drawField(const Field& f) {
        SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
        BOXLESSTEXT(f.at, f.text, f.width, 0);
        const ScreenRect r = fieldRect(f);
        SETFORECOLOUR(toolkit::kBlack);
        DRAWLINE(r.top, r.left, r.top, r.right);
        DRAWLINE(r.top, r.left, r.bottom, r.left);
    }
    static ScreenRect fieldRect(const Field& f) {
        const auto& m = MYGRAPHDATA::graphicsState.current;
        const int top = f.at.y - m.ascent - 1, left = f.at.x - (3 * m.charw) / 4;
        return {top, left, top + m.charh + 2, left + (3 * m.charw) / 2 + f.width * m.charw};
    }

    // The press in the shared event, and what the controls leave there.
    void handlePress() {
        while (currentEvent.type == EventCode::Click && currentEvent.y != EventUsedUp) {
            const ScreenPoint p{currentEvent.y, currentEvent.x};
            int j = 0;
            while (j < static_cast<int>(fields_.size()) && !INSIDE(p, fieldRect(fields_[j]))) ++j;
            if (j < static_cast<int>(fields_.size())) {
                editFields(j);
                continue;
            }
            bool taken = false;
            for (ListRecord& list : lists_) {
                if (list.mode == 0 && INSIDE(p, list.frameRect)) {
                    int result = 0;
                    EDITLISTBOX(list, result);
                    taken = true;
                    break;
                }
                if (list.mode == 1 &&
                    (INSIDE(p, list.dropFieldRect) || INSIDE(p, list.dropButtonRect))) {
                    if (pressDropBox(list, false) == DropBoxPress::Changed) ++changes_;
                    currentEvent.y = EventUsedUp;
                    taken = true;
                    break;
                }
            }
            if (!taken) currentEvent.y = EventUsedUp;
        }
        if (currentEvent.type == EventCode::Key) shortcuts_.push_back(currentEvent.key);
        if (currentEvent.type == EventCode::Redraw) draw();
    }

    // Edits field j, and the next ones as Tab, Enter, Down and Up move on.
    void editFields(int j) {
        const int n = static_cast<int>(fields_.size());
        for (;;) {
            Field& f = fields_[j];
            int exitKey = 0, cancelled = 0;
            SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
            EDITTEXT(f.at, currentEvent, f.text, f.width, 1, exitKey, cancelled, 1);
            if (cancelled == -1) {
                currentEvent.type = EventCode::Redraw;
                return;
            }
            if (exitKey == KeyCode::Tab || exitKey == KeyCode::Enter || exitKey == KeyCode::Down) {
                j = (j + 1) % n;
            } else if (exitKey == KeyCode::Up) {
                j = (j + n - 1) % n;
            } else {
                if (exitKey < 0) {
                    currentEvent.type = EventCode::Key;
                    currentEvent.key = exitKey;
                } else if (exitKey != 0) {
                    currentEvent.y = EventUsedUp;
                }
                return;
            }
            currentEvent = {EventCode::Click, 0, fields_[j].at.y + 1, fields_[j].at.x + 1};
        }
    }

    std::vector<Field> fields_;
    std::array<ListRecord, ListCount> lists_;
    std::vector<int> shortcuts_;
    int changes_ = 0;
};

// Screens kept while a control runs: the event observer takes the screen
// when the pointer moves to (y, x) = kLook, with a name set before.
constexpr ScreenPoint kLook{3, 3};
std::string lookName;
void lookAt(int type, const ScreenPoint& point, int) {
    if (type == EventCode::Nothing && point == kLook && !lookName.empty()) {
        forms_testing::saveScreen(lookName);
        lookName.clear();
    }
}

class FormControlsWindow : public ListScreen {
  protected:
    void SetUp() override {
        ListScreen::SetUp();
        toolkit::test_interface::setEventObserver(lookAt);
        window_.emplace();
        window_->draw();
    }
    void TearDown() override { toolkit::test_interface::setEventObserver(nullptr); }

    // Keeps the screen as it is when the script reaches this point.
    static void look(const std::string& name) {
        lookName = name;
        move(kLook.y, kLook.x);
    }
    static void type(const std::string& text) {
        for (char c : text) key(static_cast<unsigned char>(c));
    }
    static void clickAt(const ScreenPoint& p) { click(p.y, p.x); }
    ScreenPoint fieldPoint(int j, int c = 1) const {
        const Field& f = window_->fieldAt(j);
        return {f.at.y, f.at.x + (c - 1) * MYGRAPHDATA::graphicsState.current.charw};
    }

    // Made once the screen and its fonts are there.
    std::optional<ControlsWindow> window_;
};

TEST_F(FormControlsWindow, FieldsTabEnterUpAndDown) {
    forms_testing::saveScreen("forms_controls_window");
    clickAt(fieldPoint(0));
    type("Murrumbidgee at Wagga Wagga");
    key(KeyCode::Tab);
    type("m3/s");
    key(KeyCode::Enter);  // round to the first field
    key(KeyCode::End);
    type(" (NSW)");
    key(KeyCode::Up);  // round to the last field
    key(KeyCode::Home);
    type("ML/d ");
    key(KeyCode::Down);
    key(ctrl('S'));  // a menu shortcut from inside a field
    window_->run();
    EXPECT_EQ(window_->field(0), "Murrumbidgee at Wagga Wagga (NSW)");
    EXPECT_EQ(window_->field(1), "ML/d m3/s");
    EXPECT_EQ(window_->shortcuts(), (std::vector<int>{ctrl('S')}));
    forms_testing::saveScreen("forms_controls_fields");
}

TEST_F(FormControlsWindow, TheClipboardAndTheRightButtonsMenu) {
    // Type a site, copy it with Ctrl+C after a double click, paste it into
    // the units field by the right button's menu, then cut it there and undo.
    clickAt(fieldPoint(0));
    type("Wagga Wagga");
    for (int i = 0; i < 60; ++i) move(fieldPoint(0).y, fieldPoint(0, 3).x);
    click(fieldPoint(0).y, fieldPoint(0, 3).x);
    click(fieldPoint(0).y, fieldPoint(0, 3).x);  // a double click selects it all
    key(ctrl('C'));
    const ScreenPoint units = fieldPoint(1, 2);
    clickAt(units);
    const auto& small = MYGRAPHDATA::graphicsState.smallFont;
    otherEvent(EventCode::RightDown, units.y, units.x);
    otherEvent(EventCode::RightUp, units.y, units.x);
    const ScreenPoint paste{units.y + 1 + small.charh / 2, units.x + 5};
    move(paste.y, paste.x);
    look("forms_controls_field_menu");
    move(paste.y, paste.x + 1);
    release(paste.y, paste.x + 1);
    key(KeyCode::Tab);
    window_->run();
    EXPECT_EQ(platform::headless::clipboard(), "Wagga Wagga");
    EXPECT_EQ(window_->field(1), "Wagga Wagga");

    // Ctrl+X in the units field after selecting all, then Ctrl+Z.
    clickAt(fieldPoint(1));
    clickAt(fieldPoint(1));
    key(ctrl('X'));
    key(KeyCode::Tab);
    window_->run();
    EXPECT_EQ(window_->field(1), "");
    clickAt(fieldPoint(1));
    key(ctrl('Z'));
    click(20, 20);  // a press outside keeps the restored (selected) text
    window_->run();
    EXPECT_EQ(window_->field(1), "Wagga Wagga");
}

TEST_F(FormControlsWindow, TheObservedValuesTable) {
    ListRecord& observed = window_->list(Observed);
    ASSERT_EQ(observed.visibleRows, 23) << "one of the 24 lines is the header";
    // Type three values with their years, Tab from cell to cell and row to row.
    clickAt(cell(observed, 1, 20));
    type("1250.5");
    key(KeyCode::Tab);
    type("1951");
    key(KeyCode::Tab);
    type("873");
    key(KeyCode::Enter);
    type("1952");
    key(KeyCode::Down);  // the year of row 3
    type("1953");
    key(KeyCode::Up);
    key(KeyCode::Up);  // the year of row 1
    key(KeyCode::Home);
    key(KeyCode::Delete);
    type("2");
    key(KeyCode::Tab);
    window_->run();
    EXPECT_EQ(trimmed(observed.strings[1]), "          x    1250.5          2951");
    EXPECT_EQ(trimmed(observed.strings[2]), "          x    873             1952");
    EXPECT_EQ(trimmed(observed.strings[3]), "          x                    1953");

    // Exclude row 2: its check box.
    clickAt(cell(observed, 2, 11));
    window_->run();
    EXPECT_EQ(observed.strings[2][10], 'X');
    forms_testing::saveScreen("forms_controls_observed_values");

    // The scroll bar: the down arrow, then the thumb to the end of the track;
    // the last row takes a value, and Down from it wraps to the first row.
    const ScreenRect down = observed.downRect;
    click(down.bottom - 3, down.left + 3);
    window_->run();
    EXPECT_EQ(observed.firstShown, 2);
    const ScreenRect thumb = observed.sliderRect;
    press(thumb.top + 1, thumb.left + 2);
    move(observed.trackRect.bottom - 1, thumb.left + 2);
    release(observed.trackRect.bottom + 20, thumb.left + 2);
    window_->run();
    EXPECT_EQ(observed.firstShown, 1100 - 23 + 1);
    clickAt(cell(observed, 1100, 20));
    type("99.9");
    key(KeyCode::Down);
    key(KeyCode::Escape);  // row 1's value cleared, undoably
    key(ctrl('Z'));
    click(20, 20);
    window_->run();
    EXPECT_EQ(trimmed(observed.strings[1100]), "          x    99.9");
    EXPECT_EQ(observed.firstShown, 1);
    EXPECT_EQ(observed.strings[1].substr(15, 6), "1250.5");
    forms_testing::saveScreen("forms_controls_observed_values_wrapped");
}

TEST_F(FormControlsWindow, TheCensoringTableOf77Columns) {
    ListRecord& censoring = window_->list(Censoring);
    clickAt(cell(censoring, 1, 10));
    for (const char* value : {"1500", "3", "7", "1960", "1969"}) {
        type(value);
        key(KeyCode::Tab);
    }
    type("2000");  // the threshold of row 2
    key(KeyCode::Enter);
    window_->run();
    const std::string& first = censoring.strings[1];
    EXPECT_EQ(first.substr(7, 15), "1500           ") << "columns 8-22";
    EXPECT_EQ(first.substr(23, 15), "3              ") << "columns 24-38";
    EXPECT_EQ(first.substr(39, 16), "7               ") << "columns 40-55";
    EXPECT_EQ(first.substr(56, 10), "1960      ") << "columns 57-66";
    EXPECT_EQ(first.substr(67, 10), "1969      ") << "columns 68-77";
    EXPECT_EQ(censoring.strings[2].substr(7, 4), "2000");
    forms_testing::saveScreen("forms_controls_censoring");
}

TEST_F(FormControlsWindow, ChecksSelectionsAndTheDropBox) {
    ListRecord& checks = window_->list(Checks);
    clickAt(cell(checks, 1, 1));
    clickAt(cell(checks, 2, 1));
    ListRecord& models = window_->list(Models);
    for (int k : {2, 3, 5, 6}) clickAt(cell(models, k, 3));
    window_->run();
    EXPECT_EQ(checks.strings[1][0], 'X');
    EXPECT_EQ(checks.strings[2][0], 'x');
    EXPECT_EQ(std::vector<int>(models.selected.begin(), models.selected.end()),
              (std::vector<int>{0, 1, 1, 0, 1, 0, 0, 0}));
    ASSERT_FALSE(modalTexts().empty());
    EXPECT_EQ(modalTexts().back(), "You can only make 3 selections");

    ListRecord& scale = window_->list(Scale);
    const ScreenRect button = scale.dropButtonRect;
    click((button.top + button.bottom) / 2, (button.left + button.right) / 2);
    const ScreenPoint annual = cell(scale, 6, 3);
    move(annual.y, annual.x);
    look("forms_controls_drop_box_open");
    press(annual.y, annual.x);
    window_->run();
    EXPECT_EQ(FINDSELECTEDITEM(scale), 6);
    EXPECT_EQ(window_->changes(), 1);
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 0);
    forms_testing::saveScreen("forms_controls_choices");
}

}  // namespace
