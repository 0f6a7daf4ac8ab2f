// The program's command line, kept by main for the application, which reads
// its arguments itself.
#pragma once

#include <string>

void setCommandLine(int argc, char** argv);
// The number of arguments after the program's name.
int commandArgumentCount();
// Argument number (1 = the first after the program's name); empty when absent.
std::string commandArgument(int number);
