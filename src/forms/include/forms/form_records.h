// The two records through which a caller describes a dialog to the form
// manager, and the small operations on them.
//
//   FormRecord   one page: where it stands, which page of the form file, its
//                text fields, buttons, push controls, lists and tabs
//   ListRecord   one list or drop box of the page (an array, one per box)
//   INITFORM, INITLIST, GETTEXT, FINDSELECTEDITEM, KILLFORMPT, CLOSEFORM
//
// Arrays are indexed from 1, created with the size given to INITFORM or
// INITLIST and released by KILLFORMPT. Texts are blank-padded; their trailing
// blanks do not count.
#pragma once

#include <cassert>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/screen_types.h"

namespace IOTOOLSLIB {

// Widths of the records' texts.
inline constexpr int FileNameWidth = 512;
inline constexpr int MenuStringWidth = 200;
inline constexpr int FieldTextWidth = 300;
inline constexpr int TabNameWidth = 50;
inline constexpr int MaxButtons = 99;

// What a text field is on its page (FormRecord::textStatus). A boxed field
// stands in the page's table of fields; only an editable one takes typing.
namespace FieldStatus {
enum : int {
    Caption = -4,           // boxed, its text on the page's background (a box heading)
    Greyed = -3,            // boxed, its text in a greyed box
    InLineUnderlined = -2,  // part of its line, the text's characters underlined
    InLine = -1,            // part of its line
    PageText = 0,           // boxed, editable, starting from the page's own text
    Editable = 1,           // boxed, editable, starting from the caller's text
};
}  // namespace FieldStatus

constexpr bool isEditable(int status) {
    return status == FieldStatus::PageText || status == FieldStatus::Editable;
}

// An array of a record: indexed from 1 to size(), allocated or not.
template <typename T>
class FormArray {
  public:
    void create(int n, const T& value) {
        assert(n >= 0 && "a form array cannot have a negative size");
        items_.assign(static_cast<std::size_t>(n), value);
        allocated_ = true;
    }
    void release() {
        items_.clear();
        allocated_ = false;
    }
    bool allocated() const { return allocated_; }
    int size() const { return static_cast<int>(items_.size()); }

    T& operator[](int k) {
        assert(k >= 1 && k <= size() && "form array index out of range");
        return items_[static_cast<std::size_t>(k - 1)];
    }
    const T& operator[](int k) const {
        assert(k >= 1 && k <= size() && "form array index out of range");
        return items_[static_cast<std::size_t>(k - 1)];
    }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    std::deque<T> items_;  // unlike a vector<bool>, hands out references to its logicals
    bool allocated_ = false;
};

// One dialog page. Fields in the order the system keeps them.
struct FormRecord {
    int formType = 1;  // 1 dialog in a frame of its own, 0 window form under a menu bar
    int left = 100, top = 100;
    std::string formFile;      // the compiled form file
    std::string textFormFile;  // its source, read only when formFile does not exist
    int page = 0;
    int display = 0;     // 0 interactive, 1 draw and return at once
    int firstField = 0;  // ordinal among the editable fields of the one to focus; 0 none
    std::string menuString;
    int nText = 0;
    FormArray<std::string> text;
    FormArray<int> textStatus;  // FieldStatus
    FormArray<int> textFlag;
    FormArray<int> textRule;
    bool useButtonStates = false;
    int nButtons = 0;
    FormArray<bool> buttonState;
    int nLists = 0;
    int nTabs = 0;
    int tabWidth = 0;
    FormArray<std::string> tabName;
    int activeTab = 0;
    int lastTab = 0;
    int nControls = 0;
    FormArray<int> activeCtlBut;
    FormArray<bool> controlFlag;
    int n3DBoxes = 0;
    std::string title;
    int iconFlag = -1;
    std::string iconFile;
    bool restoreScreen = true;
    int menuChosen = 0, itemChosen = 0;
    int exitCode = 0;
    int currentField = 0;
    int nShown = 0;
    FormArray<int> fieldOrder;
    bool redraw = false;
    ScreenRect dialogRect;
    ScreenRect titleBarRect;
    ScreenRect screenRect;
};

// One list or drop box. The geometry is filled by the page layout and the
// list-box routines.
struct ListRecord {
    int listTop = 50, listLeft = 50;
    int nSelect = 1;  // 0 for a table or a hierarchy list
    int nStrings = 0;
    int firstShown = 1;
    int controlButton = 0;
    int mode = 0;  // 0 list box, 1 drop box
    int editRow = 0, editColumn = 0;
    int shiftColumn = -1;
    FormArray<int> selected;
    FormArray<std::string> strings;
    std::string tableTemplate;
    std::string header;
    std::string givenTemplate;
    int maxFirstShown = 0;
    ScreenRect rowsRect, upRect, downRect, trackRect, sliderRect, frameRect;
    int visibleRows = 0;
    int boxWidth = 0;
    ScreenRect dropButtonRect, dropFieldRect;
    int headerHeight = 0;
    bool hasScrollBar = false;
    bool canDrop = false;
    bool isTable = false;
    int listOption = 0;
    bool isHierarchy = false;
    int hierarchyRow = 0, hierarchyFirstColumn = 0, hierarchyLastColumn = 0;
};

// The optional arguments of INITFORM, by keyword (in this order).
struct FormOptions {
    std::optional<int> formType{}, nText{}, nButtons{}, nControls{}, nLists{}, nTabs{};
    std::optional<std::string_view> title{};
    std::optional<int> top{}, left{};
    std::optional<std::string_view> menuString{}, textFormFile{};
    std::optional<int> n3DBoxes{};
    std::optional<bool> restoreScreen{};
    std::optional<int> tabWidth{};
};

// The optional arguments of INITLIST, by keyword (in this order). h is a
// presence flag.
struct ListOptions {
    std::optional<int> listTop{}, listLeft{}, controlButton{}, nSelect{};
    std::optional<std::string_view> tableTemplate{}, header{};
    bool h = false;
    std::optional<int> shiftColumn{}, firstShown{}, listOption{};
};

void INITFORM(FormRecord& form, std::string_view formFile, int page,
              const FormOptions& options = {});
void INITLIST(ListRecord& list, int nStrings, const ListOptions& options = {});
// The text of the k-th editable field of the last run: text(fieldOrder(k)),
// 300 characters.
std::string GETTEXT(int k, const FormRecord& form);
// The text of field j of the last run, as GETTEXT gives it, for a caller that
// names the field rather than counts the editable ones before it.
std::string fieldText(const FormRecord& form, int j);
// The ordinal among the editable fields (status 0 or 1) of field j, as
// firstField and GETTEXT count them; 0 when field j is not editable.
int editableOrdinal(const FormRecord& form, int j);
// The first string whose selected flag is 1; 0 when none is.
int FINDSELECTEDITEM(const ListRecord& list);
// Releases the form's arrays and every list's strings and selected flags;
// either may be left out.
void KILLFORMPT(FormRecord* form, std::span<ListRecord> lists = {});
// Takes the most recent dialog off the screen (the area saved under it back).
void CLOSEFORM();

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::detail {

// fieldOrder: the indices of the editable fields (status 0 or 1) in index
// order, the rest of the array 0; returns their number.
int buildFieldOrder(FormRecord& form);

}  // namespace IOTOOLSLIB::detail
