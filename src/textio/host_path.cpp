#include "textio/host_path.h"

namespace textio {

std::string_view trimRight(std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string padTo(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string hostPath(std::string_view writtenName) {
    std::string path(trimRight(writtenName));
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

}  // namespace textio
