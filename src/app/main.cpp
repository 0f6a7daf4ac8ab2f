// VOMBRA Nivra: the window layer starts the program and hands it to the
// application.
#include "app/command_line.h"
#include "app/my_application.h"
#include "toolkit/window_start.h"

int main(int argc, char** argv) {
    setCommandLine(argc, argv);
    WinMain(&MYAPPLICATION);
}
