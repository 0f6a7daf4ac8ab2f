// VOMBRA Nivra: the engine is connected to the screen, and the window layer
// starts the program under its title and hands it to the application.
#include <csignal>

#include "app/command_line.h"
#include "app/my_application.h"
#include "app/start_up.h"
#include "textio/termination.h"
#include "toolkit/window_start.h"

namespace {

void noteFileSizeLimit(int) {}

}  // namespace

int main(int argc, char** argv) {
    // The program started again to show a floating-point stop in an alert.
    showFloatingPointStopIfAsked(argc, argv, programTitle());
    // A file-size limit (ulimit -f) then fails the write that passes it, as a
    // full disk does, and the program says so, instead of ending unheard. A
    // handler, not SIG_IGN: the programs it starts get the usual signal back.
    struct sigaction action {};
    action.sa_handler = noteFileSizeLimit;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
    // A kill by TERM, HUP, INT or QUIT leaves no temporary file, and waits
    // while a run's sample file and report take their names.
    textio::removeTemporariesOnTermination();
    setCommandLine(argc, argv);
    fillEngineSeam();
    WinMain(&MYAPPLICATION, programTitle());
}
