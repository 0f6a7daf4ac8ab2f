// The batch mode of the application entry: "VombraNivra data.nvd report.txt"
// fits the data file, writes the report to the named file and the sample file
// under the program's folder, with the status line showing progress.
#pragma once

#include <string>

namespace NIVRAGUIMOD {

// Runs the batch fit; a failed fit shows the engine's message in an alert
// (without a display it goes to standard error, no alert drawn; a fit short
// of memory says so on standard error alone). Returns the exit status the
// program ends with: 0 after a successful fit, 1 after a failed one.
int BATCHFIT(const std::string& programPath, const std::string& dataFileName,
             const std::string& reportFileName);

// The program's own path: /proc/self/exe, or argument 0 when that cannot be read.
std::string programPath(const std::string& argument0);

}  // namespace NIVRAGUIMOD
