// The resets of the state parts of the forms keep between calls in their own
// files; resetFormsState (forms/test_interface.h) calls them all. A part that
// keeps new state adds its reset here and to resetFormsState.
#pragma once

namespace IOTOOLSLIB::detail {

void resetFieldEditor();
void resetPageTables();

}  // namespace IOTOOLSLIB::detail

namespace PLOTUTILSMOD::detail {

void resetPlotCursor();
void resetPlotSetUp();

}  // namespace PLOTUTILSMOD::detail
