/*
 * Converts the blank-padded file names the system writes into host paths and opens them for
 * reading, reporting an error number.
 */
#include "textio/host_path.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace textio {

std::string_view trimRight(std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    // An empty or all-blank text yields an empty view.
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

int openToRead(std::ifstream& in, const std::string& path, std::ios::openmode mode) {
    std::error_code ignored;
    // A failed check is ignored and left to the open below.
    if (std::filesystem::is_directory(path, ignored)) return EISDIR;
    errno = 0;
    in.open(path, mode | std::ios::in);
    if (in.is_open()) return 0;
    // EIO when the open fails without setting errno.
    return errno > 0 ? errno : EIO;
}

}  // namespace textio
