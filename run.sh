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
# The program finds its own files (Tools/, winSetup, Eula.txt) in the current
# folder: it runs in its folder, and the files named to it keep their places.
if (($# == 0)); then
  set -- "Examples/backcreek.nvd"
else
  given=()
  for name in "$@"; do
    if [[ -n "$name" ]]; then given+=("$(realpath -m -- "$name")"); else given+=(""); fi
  done
  set -- "${given[@]}"
fi
# Without a display the windows cannot open: the example (or the one data
# file named) is fitted in batch instead, so that the first command shows the
# program's main job anywhere. Two arguments are a batch fit already.
if [[ -z "${DISPLAY:-}" ]] && (($# < 2)); then
  data=$1
  name=$(basename -- "$data")
  exec "$top/tools/batch-example.sh" "$top/build/bin" "$top/build/${name%.*}-report.txt" "$data"
fi
cd "$top/build/bin"
exec ./VombraNivra "$@"
