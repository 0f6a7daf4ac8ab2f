// The Front end's switch for the long form of the Bayesian report: set by the
// data editor, read by the report writer. Off at start, never stored in a file.
#pragma once

extern bool VerboseReportFormat;
