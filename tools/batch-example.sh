#!/usr/bin/env bash
# What run.sh does where there is no display: says so, fits a data file (the
# shipped example unless one is named) in batch, and shows where its report
# went and the first rows of its quantile table. A fit that ended with a
# warning (exit status 1 with a whole report) shows them too, after saying so;
# a refusal or a failed fit writes no whole report.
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
# The report as it was before the fit: a refusal leaves an earlier one alone.
identity() { stat -c '%i %y' -- "$report" 2>/dev/null || true; }
before=$(identity)
status=0
./VombraNivra "$data" "$report" || status=$?
# A whole report: a quantile table with a row, and no closing record of a
# run that stopped.
whole() {
  awk '/^ *AEP 1 in Y / { table = 1 }
       table && ruled && NF { rows++ }
       table && /^ *-----/ { ruled = 1 }
       table && ruled && !NF { table = 0 }
       /^ Run stopped before/ { stopped = 1 }
       END { exit !(rows > 0 && !stopped) }' "$report"
}
if ((status != 0)); then
  after=$(identity)
  if [[ -z "$after" || "$after" == "$before" ]] || ! whole; then
    echo "The fit failed; see the message above." >&2
    exit 1
  fi
  echo "The fit ended with a warning; see the message above."
fi
echo "Report: $report"
echo "The first rows of its quantile table:"
# The table's header lines down to its rule of dashes, then six rows.
awk '/^ *AEP 1 in Y / { found = 1 }
     found && rows < 6 { print; if (ruled) rows++ }
     found && /^ *-----/ { ruled = 1 }' "$report"
exit "$status"
