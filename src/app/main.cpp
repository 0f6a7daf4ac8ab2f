// VOMBRA Nivra: the engine is connected to the screen, and the window layer
// starts the program under its title and hands it to the application.
#include "app/command_line.h"
#include "app/my_application.h"
#include "app/start_up.h"
#include "toolkit/window_start.h"

int main(int argc, char** argv) {
    setCommandLine(argc, argv);
    fillEngineSeam();
    WinMain(&MYAPPLICATION, programTitle());
}
