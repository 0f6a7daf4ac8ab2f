#include "app/my_application.h"

#include "app/application_setup.h"
#include "app/batch_fit.h"
#include "app/command_line.h"
#include "app/data_file.h"
#include "app/main_window.h"
#include "app/start_page.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"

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
        NIVRAGUIMOD::detail::setUpLogo(NIVRAGUIMOD::detail::logoFile);
        int status = 0;
        std::string message;
        NIVRAGUIMOD::READNIVRAFILE(dataFile, status, message);
        if (status == 0) NIVRAGUIMOD::NIVRAMAIN(dataFile);
        // A file that cannot be read is not taken on: the start page follows,
        // so that no save can write the empty data set over it.
        ALERTDIALOG(message);
    }
    NIVRAGUIMOD::STARTNIVRA();
}
