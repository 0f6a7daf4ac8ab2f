// The application entry. With two arguments it is the batch fit; the other
// modes come with the front end: until then it keeps the empty window open,
// redrawing it when asked, until it is closed (without a display it returns).
#include "app/my_application.h"

#include "app/batch_fit.h"
#include "app/command_line.h"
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
    if (platform::isHeadless()) return;
    CLRSCR();
    int type = 0, key = 0;
    ScreenPoint position;
    for (;;) {
        NEXTEVENT(type, position, key);
        if (type == 4) CLRSCR();
    }
}
