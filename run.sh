#!/usr/bin/env bash
# Installs what is missing, builds, and starts VOMBRA Nivra on a shipped example
# data file (or on the arguments given).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/tools/setup.sh"
program="$top/build/bin/VombraNivra"
if [[ ! -x "$program" ]]; then
  echo "Built. The program itself is not part of the build yet."
  exit 0
fi
if (($# == 0)); then
  set -- "$top/build/bin/Examples/backcreek.nvd"
fi
exec "$program" "$@"
