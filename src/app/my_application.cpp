// The application entry. With two arguments it is the batch fit; with one it
// reads that data file (a failed read is shown in an alert). The screens come
// with the front end: until then it keeps the empty window open, redrawing it
// when asked, until it is closed (without a display it returns).
#include "app/my_application.h"

#include "app/application_setup.h"
#include "app/batch_fit.h"
#include "app/command_line.h"
#include "app/data_file.h"
#include "platform/session.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/drawing.h"
#include "toolkit/events.h"

void MYAPPLICATION() {
    const std::string dataFile = commandArgument(1);
    const std::string reportFile = commandArgument(2);
    if (!textio::trimRight(dataFile).empty() && !textio::trimRight(reportFile).empty()) {
        const int status = NIVRAGUIMOD::BATCHFIT(NIVRAGUIMOD::programPath(commandArgument(0)),
                                                 dataFile, reportFile);
        if (status != 0) toolkit::detail::endProgram(status);
        return;
    }
    if (!textio::trimRight(dataFile).empty()) {
        NIVRAGUIMOD::GETOSINFO();
        int status = 0;
        std::string message;
        NIVRAGUIMOD::READNIVRAFILE(dataFile, status, message);
        if (status != 0) ALERTDIALOG(message);
        // Here the main menu loop NIVRAMAIN(dataFile) takes over after a good
        // read, with the logo's icon table set up as the start page sets it
        // up; after a failed read the start page takes over instead, so that
        // nothing is ever saved over a file that could not be read.
    }
    if (platform::isHeadless()) return;
    CLRSCR();
    int type = 0, key = 0;
    ScreenPoint position;
    for (;;) {
        NEXTEVENT(type, position, key);
        if (type == 4) CLRSCR();
    }
}
