// The parameter-distribution plots are not part of the program yet: the
// window is not shown.
#include "app/parameter_plots.h"

namespace NIVRAGUIMOD {

void EDITPOSTERIORPLOT() {}

}  // namespace NIVRAGUIMOD
