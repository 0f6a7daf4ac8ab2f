// The page tables of a layout pass: where everything the user acts on was
// drawn. The layout writes them and the editing loop reads them; the last
// ones stay for tests, and for demos that click on a page
// (test_interface::lastPageTables).
#pragma once

#include <string>
#include <vector>

#include "toolkit/screen_types.h"

namespace IOTOOLSLIB::detail {

// The rule the page tables give a boxed field the page itself marks: greyed,
// or shown only; any other field has its textRule (an activeness rule).
namespace FieldRule {
inline constexpr int Greyed = -1;
inline constexpr int ShownOnly = -2;
}  // namespace FieldRule

// What ACTIVE says of a boxed field.
namespace FieldActivity {
inline constexpr int Editable = 0;
inline constexpr int Greyed = 1;
inline constexpr int ShownOnly = 2;
}  // namespace FieldActivity

struct PageTables {
    struct TextField {
        int index = 0;  // the field's index in the FormRecord
        int line = 0;   // page line (record of the page, from 1)
        int first = 0;  // first column inside the braces
        int last = 0;   // last column inside the braces
        int rule = 0;   // textRule, or FieldRule::Greyed (status -3), ShownOnly (status -4)
        int y = 0;      // baseline
        int x = 0;      // x of the first column
        int width = 0;  // characters
    };
    struct Button {
        int group = 0;
        int y = 0, x = 0;  // baseline and the circle's centre
        int column = 0, line = 0;
    };
    struct Box {
        int line = 0, column = 0;  // the opening marker
    };
    struct Control {
        int line = 0;  // 0 once closed
        int column = 0;
        ScreenRect rect{};
        int activeCtlBut = 0;
        bool controlFlag = true;
        std::string label{};
    };
    std::vector<TextField> fields{};  // the boxed fields (status 0, 1, -3, -4) in page order
    std::vector<Button> buttons{};
    std::vector<Box> boxes{};
    std::vector<Control> controls{};
    std::vector<ScreenRect> threeDBoxes{};
    std::vector<ScreenRect> tabs{};
};

}  // namespace IOTOOLSLIB::detail
