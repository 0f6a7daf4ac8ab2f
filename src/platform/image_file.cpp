#include "platform/image_file.h"

#include <fstream>

#include "gtk_part.h"
#include "session_detail.h"

namespace platform {

std::optional<PixelBlock> loadImageFile(const std::string& path) {
    // A twin that keeps no pixels shows no image, and loads no GUI library to
    // decode one: a file that can be read gives an empty block.
    if (!detail::twinKeepsPixels()) {
        std::ifstream file(path, std::ios::binary);
        if (!file) return std::nullopt;
        return PixelBlock{};
    }
    return detail::gtkPart().loadImageFile(path);
}

}  // namespace platform
