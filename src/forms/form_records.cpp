/*
 * Sets up, reads and tears down the form and list records that the form manager works on. INITFORM
 * and INITLIST pad strings to fixed widths, create the 1-based arrays and apply the option
 * defaults. buildFieldOrder lists the editable fields in text order, and GETTEXT reads text
 * through that list. KILLFORMPT releases the arrays, and CLOSEFORM pops the saved screen area that
 * a display run leaves behind.
 */
#include "forms/form_records.h"

#include <algorithm>

#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"

namespace IOTOOLSLIB {

using textio::padTo;

void INITFORM(FormRecord& form, std::string_view formFile, int page, const FormOptions& options) {
    form.formFile = padTo(formFile, FileNameWidth);
    form.textFormFile = padTo(options.textFormFile.value_or("Null"), FileNameWidth);
    form.page = page;
    form.display = 0;
    // On the first editing pass, firstPress sends the opening press to the first editable field.
    form.firstField = 1;
    form.menuString = padTo(options.menuString.value_or(""), MenuStringWidth);

    form.nText = options.nText.value_or(0);
    if (form.nText > 0) {
        form.text.create(form.nText, std::string(FieldTextWidth, ' '));
        form.textStatus.create(form.nText, FieldStatus::PageText);
        form.textFlag.create(form.nText, 0);
        form.textRule.create(form.nText, 0);
    }

    form.tabWidth = options.tabWidth.value_or(0);
    form.useButtonStates = false;

    form.nButtons = options.nButtons.value_or(0);
    // Above MaxButtons the run ends. The state array is created only when there is at least one
    // button.
    if (form.nButtons > MaxButtons)
        FATAL_ERROR("f-initForm/Cannot have more than 99 buttons in a form");
    if (form.nButtons > 0) form.buttonState.create(form.nButtons, false);

    form.nLists = options.nLists.value_or(0);

    // Without tabs the active tab is left as it was.
    form.nTabs = options.nTabs.value_or(0);
    if (form.nTabs > 0) {
        form.activeTab = 1;
        form.tabName.create(form.nTabs, padTo("Null tab", TabNameWidth));
    }

    form.nControls = options.nControls.value_or(0);
    if (form.nControls > 0) {
        form.activeCtlBut.create(form.nControls, 0);
        form.controlFlag.create(form.nControls, true);
    }

    form.n3DBoxes = options.n3DBoxes.value_or(0);
    form.formType = options.formType.value_or(1);
    form.restoreScreen = options.restoreScreen.value_or(true);
    form.title = padTo(options.title.value_or(""), FieldTextWidth);
    form.top = options.top.value_or(100);
    form.left = options.left.value_or(100);
    form.iconFlag = -1;

    // The max keeps a negative count from reaching create.
    form.fieldOrder.create(std::max(form.nText, 0), 0);
    const auto& gs = MYGRAPHDATA::graphicsState;
    form.screenRect = ScreenRect{0, 0, gs.H, gs.W};
}

void INITLIST(ListRecord& list, int nStrings, const ListOptions& options) {
    list.listTop = options.listTop.value_or(50);
    list.listLeft = options.listLeft.value_or(50);
    list.controlButton = options.controlButton.value_or(0);
    list.shiftColumn = options.shiftColumn.value_or(-1);

    // A hierarchy list has no selection, a blank template and a blank header, and giving a
    // template as well is fatal.
    if (options.h) {
        list.isHierarchy = true;
        list.hierarchyRow = list.hierarchyFirstColumn = list.hierarchyLastColumn = 0;
        list.nSelect = 0;
        if (options.tableTemplate)
            FATAL_ERROR("f-initList/Cannot use \"h\" and \"tableTemplate\" keywords at same time");
        list.tableTemplate = padTo("", FieldTextWidth);
        list.header = padTo("", FieldTextWidth);
        list.listOption = 0;
    } else {
        list.isHierarchy = false;
        // A table list never selects (nSelect 0) but may have a header and a listOption. A plain
        // list has a blank template, and nSelect defaults to 1.
        if (options.tableTemplate) {
            list.tableTemplate = padTo(*options.tableTemplate, FieldTextWidth);
            list.nSelect = 0;
            list.header = padTo(options.header.value_or(""), FieldTextWidth);
            list.listOption = options.listOption.value_or(0);
        } else {
            list.nSelect = options.nSelect.value_or(1);
            list.tableTemplate = padTo("", FieldTextWidth);
            list.header = padTo("", FieldTextWidth);
            list.listOption = 0;
        }
    }

    // A leading "|" is kept as given but is no column edge of the template.
    list.givenTemplate = list.tableTemplate;
    if (list.tableTemplate[0] == '|') list.tableTemplate[0] = ' ';

    if (nStrings < 0) FATAL_ERROR("f-initList/List must have 1 or more selection strings");
    list.nStrings = nStrings;
    list.strings.create(nStrings, std::string(FieldTextWidth, ' '));
    list.selected.create(nStrings, 0);

    // The given first row is clamped to 1..nStrings: with 10 strings, 0 becomes 1 and 15 becomes
    // 10.
    list.firstShown = options.firstShown ? std::min(nStrings, std::max(1, *options.firstShown)) : 1;
    list.editRow = 0;
    list.editColumn = 0;
}

std::string GETTEXT(int k, const FormRecord& form) {
    int filled = 0;
    while (filled < form.fieldOrder.size() && form.fieldOrder[filled + 1] > 0) ++filled;
    if (k < 1 || k > filled) FATAL_ERROR("f-getText/Active text index is out of bounds");
    return padTo(form.text[form.fieldOrder[k]], FieldTextWidth);
}

// Unlike GETTEXT, this takes the field's own index into text, not its editable ordinal.
std::string fieldText(const FormRecord& form, int j) {
    if (j < 1 || j > form.text.size()) FATAL_ERROR("f-getText/Active text index is out of bounds");
    return padTo(form.text[j], FieldTextWidth);
}

// Returns 0 for an index out of range or a field that is not editable. Otherwise it counts the
// editable fields up to j: with statuses editable, caption, editable, field 3 gets 2.
int editableOrdinal(const FormRecord& form, int j) {
    auto editable = [&form](int k) { return isEditable(form.textStatus[k]); };
    if (j < 1 || j > form.nText || !editable(j)) return 0;
    int ordinal = 0;
    for (int k = 1; k <= j; ++k) ordinal += editable(k);
    return ordinal;
}

// Returns the first item whose flag is exactly 1, or 0 when none is. The search stops at the
// smaller of nStrings and the array size.
int FINDSELECTEDITEM(const ListRecord& list) {
    const int n = std::min(list.nStrings, list.selected.size());
    for (int k = 1; k <= n; ++k)
        if (list.selected[k] == 1) return k;
    return 0;
}

// A null form still lets the lists' arrays be released.
void KILLFORMPT(FormRecord* form, std::span<ListRecord> lists) {
    if (form != nullptr) {
        form->text.release();
        form->textStatus.release();
        form->textFlag.release();
        form->textRule.release();
        form->buttonState.release();
        form->tabName.release();
        form->activeCtlBut.release();
        form->controlFlag.release();
        form->fieldOrder.release();
    }
    for (ListRecord& list : lists) {
        list.strings.release();
        list.selected.release();
    }
}

void CLOSEFORM() {
    RESTORESCREENAREA();
}

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::detail {

// The array is created anew only when it is too short. It is then zeroed and filled from index 1
// in text order, so the zeros left after the last editable field end GETTEXT's count. Returns how
// many fields were listed.
int buildFieldOrder(FormRecord& form) {
    if (form.fieldOrder.size() < form.nText) form.fieldOrder.create(form.nText, 0);
    for (int& index : form.fieldOrder) index = 0;
    int filled = 0;
    for (int k = 1; k <= form.nText; ++k) {
        const int status = form.textStatus[k];
        if (isEditable(status)) form.fieldOrder[++filled] = k;
    }
    return filled;
}

}  // namespace IOTOOLSLIB::detail
