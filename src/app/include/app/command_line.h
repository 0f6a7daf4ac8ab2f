// The program's command line, kept by main for the application, which reads
// its arguments itself.
#pragma once

#include <string>

void setCommandLine(int argc, char** argv);
// Argument number (1 = the first after the program's name); empty when absent.
std::string commandArgument(int number);
// How many arguments were given after the program's name, blank ones too.
int commandArgumentCount();
