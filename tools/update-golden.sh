#!/usr/bin/env bash
# Rewrites every golden file from the current build, then shows what changed for
# a person to check. Usage: tools/update-golden.sh [ctest -R pattern]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake --build "$top/build" -j "$(nproc)"
NIVRA_UPDATE_GOLDEN=1 ctest --test-dir "$top/build" ${1:+-R "$1"} >/dev/null || true
git -C "$top" diff --stat -- tests
git -C "$top" diff -- tests | head -200
