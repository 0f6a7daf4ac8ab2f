// INITFORM, INITLIST, GETTEXT, FINDSELECTEDITEM, KILLFORMPT and CLOSEFORM.
#include "forms/form_records.h"

#include <gtest/gtest.h>

#include <string>

#include "forms/support/forms_screen.h"
#include "support/forms_screen.h"
#include "textio/host_path.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"

namespace {

using namespace IOTOOLSLIB;
using textio::trimRight;

using namespace testing_support;

// Gives each test the forms screen, so CLOSEFORM and SAVESCREENAREA have a buffer to work on.
class FormRecords : public forms_testing::FormsScreen {};

TEST_F(FormRecords, InitFormDefaults) {
    FormRecord form;
    // Set before INITFORM to show that a form without tabs leaves it alone.
    form.activeTab = 3;
    INITFORM(form, "Tools/nivraForms.frm", 2, {.nText = 2, .nButtons = 3, .nControls = 2});
    EXPECT_EQ(trimRight(form.formFile), "Tools/nivraForms.frm");
    // Padded to 512 characters, so the name is compared after trimRight.
    EXPECT_EQ(form.formFile.size(), 512u);
    EXPECT_EQ(trimRight(form.textFormFile), "Null");
    EXPECT_EQ(form.page, 2);
    EXPECT_EQ(form.formType, 1);
    EXPECT_EQ(form.top, 100);
    EXPECT_EQ(form.left, 100);
    EXPECT_EQ(form.display, 0);
    EXPECT_EQ(form.firstField, 1);
    EXPECT_EQ(form.iconFlag, -1);
    EXPECT_TRUE(form.restoreScreen);
    EXPECT_EQ(form.activeTab, 3) << "no tabs: the active tab is left as it was";
    ASSERT_EQ(form.text.size(), 2);
    // Each text is 300 spaces, and field statuses start as page text.
    EXPECT_EQ(form.text[2], std::string(300, ' '));
    EXPECT_EQ(form.textStatus[1], FieldStatus::PageText);
    EXPECT_EQ(form.buttonState.size(), 3);
    EXPECT_FALSE(form.buttonState[3]);
    EXPECT_EQ(form.activeCtlBut[2], 0);
    EXPECT_TRUE(form.controlFlag[2]);
    EXPECT_EQ(form.fieldOrder.size(), 2);
    // screenRect spans the whole graphics area, from 0, 0 to its height and width.
    EXPECT_EQ(form.screenRect,
              (ScreenRect{0, 0, MYGRAPHDATA::graphicsState.H, MYGRAPHDATA::graphicsState.W}));
}

TEST_F(FormRecords, InitFormKeywords) {
    FormRecord form;
    INITFORM(form, "f.frm", 1,
             {.formType = 0,
              .nTabs = 4,
              .title = "Data",
              .top = 30,
              .left = 40,
              .menuString = "|File;Exit",
              .textFormFile = "forms.txt",
              .n3DBoxes = 2,
              .restoreScreen = false,
              .tabWidth = 12});
    EXPECT_EQ(form.formType, 0);
    // With tabs given, the active tab starts at 1 and each of the four names is Null tab.
    EXPECT_EQ(form.activeTab, 1);
    ASSERT_EQ(form.tabName.size(), 4);
    for (const std::string& name : form.tabName) EXPECT_EQ(trimRight(name), "Null tab");
    EXPECT_EQ(trimRight(form.title), "Data");
    EXPECT_EQ(form.top, 30);
    EXPECT_EQ(form.left, 40);
    EXPECT_EQ(trimRight(form.menuString), "|File;Exit");
    EXPECT_EQ(trimRight(form.textFormFile), "forms.txt");
    EXPECT_EQ(form.n3DBoxes, 2);
    EXPECT_FALSE(form.restoreScreen);
    EXPECT_EQ(form.tabWidth, 12);
}

TEST_F(FormRecords, NinetyNineButtonsAtMost) {
    FormRecord form;
    INITFORM(form, "f.frm", 1, {.nButtons = 99});
    EXPECT_EQ(form.buttonState.size(), 99);
    // 99 buttons are accepted, and 100 is fatal.
    EXPECT_FATAL(INITFORM(form, "f.frm", 1, {.nButtons = 100}),
                 "f-initForm/Cannot have more than 99 buttons in a form");
}

TEST_F(FormRecords, InitListPlainTableAndHierarchy) {
    ListRecord list;
    INITLIST(list, 3);
    EXPECT_EQ(list.listTop, 50);
    EXPECT_EQ(list.listLeft, 50);
    // A plain list allows one choice, while tables and hierarchies get nSelect 0.
    EXPECT_EQ(list.nSelect, 1);
    EXPECT_EQ(list.shiftColumn, -1);
    EXPECT_EQ(list.firstShown, 1);
    EXPECT_FALSE(list.isHierarchy);
    ASSERT_EQ(list.strings.size(), 3);
    EXPECT_EQ(list.selected[3], 0);

    ListRecord table;
    INITLIST(table, 10, {.tableTemplate = "|#####|%|IIII|", .header = "  No.  Year"});
    EXPECT_EQ(table.nSelect, 0);
    EXPECT_EQ(trimRight(table.givenTemplate), "|#####|%|IIII|");
    // The given template is kept as it is, while tableTemplate has its leading bar turned into a
    // space.
    EXPECT_EQ(trimRight(table.tableTemplate), " #####|%|IIII|");
    EXPECT_EQ(trimRight(table.header), "  No.  Year");

    ListRecord tree;
    INITLIST(tree, 2, {.h = true});
    EXPECT_TRUE(tree.isHierarchy);
    EXPECT_EQ(tree.nSelect, 0);
    // Giving h and tableTemplate together is fatal.
    EXPECT_FATAL(INITLIST(tree, 2, {.tableTemplate = "#|", .h = true}),
                 "f-initList/Cannot use \"h\" and \"tableTemplate\" keywords at same time");
}

TEST_F(FormRecords, InitListCountsAndFirstShown) {
    ListRecord list;
    INITLIST(list, 0);
    // A count of 0 still allocates, with no strings.
    EXPECT_TRUE(list.strings.allocated());
    EXPECT_EQ(list.strings.size(), 0);
    // firstShown is held within 1 to the count: 0 becomes 1, and 9 with 5 strings becomes 5.
    INITLIST(list, 5, {.firstShown = 0});
    EXPECT_EQ(list.firstShown, 1);
    INITLIST(list, 5, {.firstShown = 9});
    EXPECT_EQ(list.firstShown, 5);
    // Negative counts are fatal.
    EXPECT_FATAL(INITLIST(list, -1), "f-initList/List must have 1 or more selection strings");
}

TEST_F(FormRecords, GetTextCountsEditableFieldsOnly) {
    FormRecord form;
    INITFORM(form, "f.frm", 1, {.nText = 3});
    form.textStatus[1] = FieldStatus::Editable;
    form.textStatus[2] = FieldStatus::InLine;
    form.textStatus[3] = FieldStatus::PageText;
    form.text[1] = "first";
    form.text[2] = "static";
    form.text[3] = "third";
    // Field 2, in-line, is left out. Fields 1 and 3, editable and page text, make an order of two,
    // so GETTEXT(2) gives field 3.
    EXPECT_EQ(detail::buildFieldOrder(form), 2);
    EXPECT_EQ(trimRight(GETTEXT(2, form)), "third");
    // GETTEXT returns the full 300-character text, not trimmed.
    EXPECT_EQ(GETTEXT(1, form).size(), 300u);
    // Valid indices run from 1 to the count just built, so 0 and 3 are fatal.
    EXPECT_FATAL(GETTEXT(0, form), "f-getText/Active text index is out of bounds");
    EXPECT_FATAL(GETTEXT(3, form), "f-getText/Active text index is out of bounds");
}

TEST_F(FormRecords, FindSelectedItem) {
    ListRecord list;
    INITLIST(list, 3);
    // Returns 0 when nothing is selected, and the lowest index when several are.
    EXPECT_EQ(FINDSELECTEDITEM(list), 0);
    list.selected[2] = 1;
    list.selected[3] = 1;
    EXPECT_EQ(FINDSELECTEDITEM(list), 2);
}

TEST_F(FormRecords, KillFormReleasesWhatIsAllocated) {
    FormRecord form;
    INITFORM(form, "f.frm", 1, {.nText = 2, .nControls = 1});
    ListRecord lists[2];
    INITLIST(lists[0], 4);
    // Unallocated lists are passed over.
    KILLFORMPT(&form, lists);  // the second list was never allocated
    EXPECT_FALSE(form.text.allocated());
    EXPECT_FALSE(form.controlFlag.allocated());
    EXPECT_FALSE(form.buttonState.allocated());
    EXPECT_FALSE(lists[0].strings.allocated());
    EXPECT_FALSE(lists[0].selected.allocated());
    // A null form pointer is accepted too.
    KILLFORMPT(nullptr, lists);
}

TEST_F(FormRecords, CloseFormPutsTheSavedAreaBack) {
    const ScreenRect box{10, 10, 40, 60};
    SAVESCREENAREA(box);
    // Blackens the box after it has been saved.
    buffer().fill(platform::PixelRect{10, 10, 40, 60}, testing_support::kBlack);
    CLOSEFORM();
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 0);
    // Row 25, column 35 lies inside the box and is white again, and the stack is empty.
    EXPECT_EQ(pixel(25, 35), testing_support::kWhite);
}

}  // namespace
