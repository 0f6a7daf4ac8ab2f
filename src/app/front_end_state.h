// The resets of the state parts of the front end keep between calls in their
// own files; resetFrontEndState (app/test_interface.h) calls them all. A part
// that keeps new state in a file of its own adds its reset here and to
// resetFrontEndState.
#pragma once

namespace NIVRAGUIMOD::detail {

void resetApplicationSetup();
void resetFlowImport();
void resetParameterPlots();
void resetProbabilityPlot();

}  // namespace NIVRAGUIMOD::detail
