// resetFormsState: every state the forms keep between calls, each through the
// forms' list of resets, back to how the program starts.
#include <gtest/gtest.h>

#include <string>

#include "forms/field_editor.h"
#include "forms/form_events.h"
#include "forms/form_manager.h"
#include "forms/icon_manager.h"
#include "forms/list_boxes.h"
#include "forms/plot_panel.h"
#include "forms/test_interface.h"
#include "support/forms_screen.h"
#include "support/test_pages.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace IOTOOLSLIB;

class FormsState : public forms_testing::FormsScreen {
  protected:
    toolkit_testing::TemporaryCurrentFolder folder;
};

TEST_F(FormsState, ResetFormsStatePutsBackEveryStateOfTheForms) {
    forms_testing::writePages({{" Flow {abc}", " #OK#"}});
    FormRecord form = forms_testing::pageForm(1, {.nText = 1, .nControls = 1});
    form.display = 1;
    FORMMANAGER(form);
    CLOSEFORM();
    ASSERT_EQ(test_interface::lastPageTables().fields.size(), 1u);
    PLOTUTILSMOD::MYPLOTTYPE first;
    first.SETPLOTPARS({});  // the run's first set-up
    currentEvent = EventRecord{toolkit::EventCode::Key, 13, 5, 6};
    menuBar.menuCount = 2;
    ICONMANAGER::iconTable.n = 3;
    formBackground = toolkit::kGrey220;
    test_interface::fieldEditorMemory().undo = "removed";

    test_interface::resetFormsState();

    EXPECT_EQ(currentEvent.type, 0);
    EXPECT_EQ(currentEvent.key, 0);
    EXPECT_EQ(menuBar.menuCount, 0);
    EXPECT_EQ(ICONMANAGER::iconTable.n, 0);
    EXPECT_EQ(formBackground, toolkit::kLightGrey);
    EXPECT_EQ(test_interface::fieldEditorMemory().undo, "");
    EXPECT_TRUE(test_interface::lastPageTables().fields.empty());
    // The next set-up is the run's first again: it resets its panel unasked.
    PLOTUTILSMOD::MYPLOTTYPE panel;
    panel.xLabel = "left over";
    panel.SETPLOTPARS({});
    EXPECT_EQ(panel.xLabel, "");
}

}  // namespace
