/*
 * Stores the program's arguments, then returns each by number from 1 (the program name excluded),
 * and an empty string out of range.
 */
#include "app/command_line.h"

#include <vector>

namespace {
std::vector<std::string> arguments;
}  // namespace

void setCommandLine(int argc, char** argv) {
    arguments.assign(argv, argv + argc);
}

std::string commandArgument(int number) {
    return number >= 1 && number < static_cast<int>(arguments.size()) ? arguments[number]
                                                                      : std::string();
}

int commandArgumentCount() {
    // Before setCommandLine, or with argc 0, the count is 0 rather than -1.
    return arguments.empty() ? 0 : static_cast<int>(arguments.size()) - 1;
}
