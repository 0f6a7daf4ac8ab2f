// Widget-layer routines that the window layer calls. The dialogs, the status
// line and recording are built; the output-device routines are still
// stand-ins in pending_widgets.cpp.
#pragma once

#include <string_view>

#include "toolkit/alerts.h"
#include "toolkit/record_playback.h"
#include "toolkit/status_line.h"
#include "toolkit/text_boxes.h"

void PRTSET();
void PPLOT(int y, int x, int pen);
void PTEXTM(std::string_view text, int n, int bold);
