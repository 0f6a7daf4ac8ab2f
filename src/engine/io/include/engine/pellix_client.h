// The program's own version text, read through the version reader
// (libpellix.so) from the version note of the program file.
#pragma once

#include <span>

namespace PELLIXCLIENT {

inline constexpr int VersionTextCapacity = 32;

// text: the caller's 32-character buffer. On return the version is its first
// length characters. When the program file carries no version, length is 0
// and text is untouched.
void GETRESOURCEVERSION(std::span<char, VersionTextCapacity> text, int& length);

}  // namespace PELLIXCLIENT
