// The logo the start page and the main window draw centred in the window.
#pragma once

#include <string_view>

namespace NIVRAGUIMOD::detail {

inline constexpr std::string_view logoFile = "Tools/VombraNivraIcon.bmp";

// The icon table of one slot on the window, slot 1 loaded from the bitmap
// file; a failure is not reported (the window shows no logo).
void setUpLogo(std::string_view bitmapFile);
// Draws the logo of slot 1 centred in the window, if there is one.
void drawLogo();

}  // namespace NIVRAGUIMOD::detail
