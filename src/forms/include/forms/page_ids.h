// The ids of a form page's controls, as the header generated from the page
// text at build time names them (tools/make_form_ids.cpp): each id knows its
// page and stands for its number among those of its kind, so a caller
// indexes the form's arrays with it and a test finds where it was laid out.
#pragma once

namespace form_pages {

// A text field j, button k, push control k (also the exit code it leaves
// with) or list n of form page `page`, all counted from 1 in page order.
template <typename Kind>
struct Id {
    int page = 0;
    int number = 0;
    constexpr operator int() const { return number; }
};

struct FieldKind;
struct ButtonKind;
struct ControlKind;
struct ListKind;
using FieldId = Id<FieldKind>;
using ButtonId = Id<ButtonKind>;
using ControlId = Id<ControlKind>;
using ListId = Id<ListKind>;

// Activeness rules (a text field's textRule, a push control's activeCtlBut):
// alwaysActive; a button k (1 to 99), active while it is on; whileBothOn(a,
// b), active while both are on; a negative rule is never active. A rule of
// ruleLimit or more is an error in the program.
inline constexpr int alwaysActive = 0;
inline constexpr int buttonPairBase = 100;  // whileBothOn(a, b) is a * buttonPairBase + b
inline constexpr int ruleLimit = 10000;

// The activeness rule "while buttons a and b are both on".
constexpr int whileBothOn(ButtonId a, ButtonId b) {
    return a.number * buttonPairBase + b.number;
}

}  // namespace form_pages
