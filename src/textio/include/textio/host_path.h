// The one path function: every open of every subsystem goes through it.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace textio {

// A file name as the system writes it ("Tools\nivra_Bayes_Out.txt", blank
// padded) turned into the path to open here: trailing blanks dropped and every
// "\" made a "/".
std::string hostPath(std::string_view writtenName);

// Opens the host path for reading into in: 0, or the system's error number
// of why it cannot be read. A folder, which opens as a stream here but gives
// no records, is refused as EISDIR.
int openToRead(std::ifstream& in, const std::string& path,
               std::ios::openmode mode = std::ios::binary);

// Text without its trailing blanks (the length that counts of a blank-padded text).
std::string_view trimRight(std::string_view text);

// Text blank-padded or cut to exactly width characters.
std::string padTo(std::string_view text, std::size_t width);

}  // namespace textio
