/*
 * Holds the long-report switch, off when the program starts.
 */
#include "engine/verbose_report_format.h"

bool VerboseReportFormat = false;
