// resetFormsState: every state of the forms back to how the program starts.
#include "forms_state.h"

#include "forms/form_events.h"
#include "forms/icon_manager.h"
#include "forms/list_boxes.h"
#include "forms/test_interface.h"
#include "toolkit/vocabulary.h"

namespace IOTOOLSLIB::test_interface {

void resetFormsState() {
    currentEvent = {};
    menuBar = {};
    ICONMANAGER::iconTable = {};
    formBackground = toolkit::kLightGrey;
    detail::resetFieldEditor();
    detail::resetPageTables();
    PLOTUTILSMOD::detail::resetPlotCursor();
    PLOTUTILSMOD::detail::resetPlotSetUp();
}

}  // namespace IOTOOLSLIB::test_interface
