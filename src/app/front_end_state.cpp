// resetFrontEndState: every state of the front end back to how the program
// starts.
#include "front_end_state.h"

#include "app/application_setup.h"
#include "app/data_file.h"
#include "app/main_window.h"
#include "app/probability_plot_drawing.h"
#include "app/regional_prior.h"
#include "app/report_viewers.h"
#include "app/result_curves.h"
#include "app/start_page.h"
#include "app/test_interface.h"

namespace NIVRAGUIMOD::test_interface {

void resetFrontEndState() {
    floodDataSet = {};
    dataSetBackup = {};
    resultCurves = {};
    plottedCurves = {};
    AlwaysDisplayReport = false;
    helpPage.clear();
    detail::firstDrawing = true;
    detail::conversionSize = {};
    detail::setWindowBehind(nullptr);
    detail::resetApplicationSetup();
    detail::resetFlowImport();
    detail::resetParameterPlots();
    detail::resetProbabilityPlot();
}

}  // namespace NIVRAGUIMOD::test_interface
