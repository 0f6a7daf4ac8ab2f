/*
 * Defines the one shared PostScript output state that PRTSET initialises.
 */
#include "toolkit/postscript_output.h"

namespace MYGRAPHDATA {
PostScriptOutput postScriptOutput;
}  // namespace MYGRAPHDATA
