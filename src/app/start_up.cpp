/*
 * Routes the engine seam's message, fatal and clock hooks to MESSAGE, FATAL_ERROR and QVTIME, and
 * builds the window title from a fixed name followed by the resource version text.
 */
#include "app/start_up.h"

#include <algorithm>
#include <array>

#include "engine/pellix_client.h"
#include "engine/ui_seam.h"
#include "toolkit/alerts.h"
#include "toolkit/status_line.h"
#include "toolkit/system_services.h"

void fillEngineSeam() {
    engine_seam::setMessageHandler(&MESSAGE);
    engine_seam::setFatalHandler(&FATAL_ERROR);
    engine_seam::setClockHandler(&QVTIME);
}

std::string programTitle() {
    std::array<char, PELLIXCLIENT::VersionTextCapacity> version{};
    int length = 0;
    PELLIXCLIENT::GETRESOURCEVERSION(version, length);
    std::string title = "VOMBRA Nivra ";
    // At most the buffer's size is copied, even if the reported length is larger.
    if (length > 0) title.append(version.data(), std::min<int>(length, version.size()));
    return title;
}
