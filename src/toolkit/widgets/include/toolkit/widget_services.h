// Widget-layer routines that the window layer calls: the dialogs, the status
// line, recording, the output devices and the PostScript plot file.
#pragma once

#include "toolkit/alerts.h"
#include "toolkit/output_devices.h"
#include "toolkit/postscript_output.h"
#include "toolkit/record_playback.h"
#include "toolkit/status_line.h"
#include "toolkit/text_boxes.h"
