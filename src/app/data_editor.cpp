// The data editor is not part of the program yet: Edit data leaves the data
// set as it is.
#include "app/data_editor.h"

namespace NIVRAGUIMOD {

void EDITNIVRADATA() {}

}  // namespace NIVRAGUIMOD
