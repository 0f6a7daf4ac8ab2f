/*
 * Holds the single analysisData object that the engine's routines read.
 */
#include "engine/analysis_data.h"

namespace NIVRAINCMOD {

AnalysisData analysisData;

}  // namespace NIVRAINCMOD
