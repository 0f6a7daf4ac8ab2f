// The logo of the start page and the main window.
#include "app/logo.h"

#include <optional>
#include <string>

#include "forms/icon_manager.h"
#include "toolkit/graphics_state.h"

namespace NIVRAGUIMOD::detail {

void setUpLogo(std::string_view bitmapFile) {
    ICONMANAGER::REGISTERMYICONS(1, MYGRAPHDATA::graphicsState.windowSurface);
    int status = 0;
    std::string message;
    ICONMANAGER::LOADMYICON(1, bitmapFile, status, message);
}

void drawLogo() {
    int status = 0;
    std::string message;
    ICONMANAGER::DRAWMYICON(1, 0, 0, status, message, std::nullopt, 1);
}

}  // namespace NIVRAGUIMOD::detail
