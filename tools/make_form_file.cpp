// Build-time helper: compiles a form source into the compiled form file with
// the form manager's own compiler, so the file that ships is exactly what the
// program would make of the source itself.
//
//   make_form_file SOURCE COMPILED
//
// Runs on the headless twin (the compiler shows its status line); a fault in
// the source is reported on standard error with a failure status.
#include <cstdio>

#include "forms/form_files.h"
#include "platform/session.h"
#include "toolkit/screen_startup.h"
#include "toolkit/window_start.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_form_file SOURCE COMPILED\n");
        return 2;
    }
    platform::startHeadless();
    int status = 0;
    MYWINSTART(status);
    INITSCREEN();
    IOTOOLSLIB::MAKEFORMFILE(argv[1], argv[2]);
    return 0;
}
