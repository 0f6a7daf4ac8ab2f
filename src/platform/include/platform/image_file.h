// Image files read through gdk-pixbuf: the bitmaps (BMP, and whatever else
// its loaders know) that the icon manager draws.
#pragma once

#include <optional>
#include <string>

#include "platform/back_buffer.h"

namespace platform {

// The pixels of an image file, row by row; a transparent pixel is shown on
// white. Nothing when the file is missing or cannot be read as an image.
std::optional<PixelBlock> loadImageFile(const std::string& path);

}  // namespace platform
