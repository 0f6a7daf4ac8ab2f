// The program's texts are 8-bit Latin-1; the outside world (pango, the
// clipboard, file names shown by GTK, standard error) speaks UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string latin1ToUtf8(std::string_view latin1);
// Characters beyond Latin-1 become "?"; malformed bytes are taken as Latin-1.
std::string utf8ToLatin1(std::string_view utf8);

}  // namespace platform
