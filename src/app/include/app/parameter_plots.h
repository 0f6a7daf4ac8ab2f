// The parameter-distribution plots of the last fit, from its parameter-sample
// file.
#pragma once

namespace NIVRAGUIMOD {

// A modal plot window over the main window; returns when it is closed. The
// caller sets the background colour back to white and draws its window again.
void EDITPOSTERIORPLOT();

}  // namespace NIVRAGUIMOD
