#include "platform/image_file.h"

#include "gtk_part.h"

namespace platform {

std::optional<PixelBlock> loadImageFile(const std::string& path) {
    return detail::gtkPart().loadImageFile(path);
}

}  // namespace platform
