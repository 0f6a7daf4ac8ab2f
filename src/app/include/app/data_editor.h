// The data editor: the one dialog in which the user changes the data set
// before a fit. The main window opens it from "Edit data" and by itself at its
// first drawing of the run.
#pragma once

namespace NIVRAGUIMOD {

// Runs the editor until OK or Cancel; the data set (and AlwaysDisplayReport,
// VerboseReportFormat) as the user left them. The file is not written here.
void EDITNIVRADATA();

}  // namespace NIVRAGUIMOD
