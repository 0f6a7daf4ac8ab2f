#!/usr/bin/env bash
# What run.sh does where there is no display: says so, fits a data file (the
# shipped example unless one is named) in batch, and shows where its report
# went and the first rows of its quantile table.
# Usage: tools/batch-example.sh RUN_TIME_FOLDER REPORT_FILE [DATA_FILE]
#   RUN_TIME_FOLDER  the program's folder (build/bin), where it is started
#   REPORT_FILE      the report to write (an absolute path)
#   DATA_FILE        absolute, or relative to RUN_TIME_FOLDER
set -euo pipefail
folder=$1
report=$2
data=${3:-Examples/backcreek.nvd}
echo "VOMBRA Nivra's windows need an X display, and DISPLAY is not set."
echo "Running the batch fit of $data instead."
cd "$folder"
if ! ./VombraNivra "$data" "$report"; then
  echo "The fit failed; see the message above." >&2
  exit 1
fi
echo "Report: $report"
echo "The first rows of its quantile table:"
# The table's header lines down to its rule of dashes, then six rows.
awk '/^ *AEP 1 in Y / { found = 1 }
     found && rows < 6 { print; if (ruled) rows++ }
     found && /^ *-----/ { ruled = 1 }' "$report"
