// The one path function: every open of every subsystem goes through it.
#pragma once

#include <string>
#include <string_view>

namespace textio {

// A file name as the system writes it ("Tools\nivra_Bayes_Out.txt", blank
// padded) turned into the path to open here: trailing blanks dropped and every
// "\" made a "/".
std::string hostPath(std::string_view writtenName);

// Text without its trailing blanks (the length that counts of a blank-padded text).
std::string_view trimRight(std::string_view text);

// Text blank-padded or cut to exactly width characters.
std::string padTo(std::string_view text, std::size_t width);

}  // namespace textio
