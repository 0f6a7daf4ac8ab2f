#!/usr/bin/env bash
# Rewrites every golden file (tests/<subsystem>/golden/) from the current
# build, then shows all that changed, new golden files included, for a person
# to check. Usage: tools/update-golden.sh [ctest -R pattern]
#
# While rewriting, golden comparisons pass, so any test that still fails (or
# crashes, or times out) is a fault of the run, not a difference: the script
# then stops with the failing tests' output and what was written so far.
# An empty or missing output is never written as a golden file (the test
# fails instead).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
goldens='tests/*/golden/*'
cmake --build "$top/build" -j "$(nproc)"
if ! NIVRA_UPDATE_GOLDEN=1 ctest --test-dir "$top/build" -j "$(nproc)" ${1:+-R "$1"} --output-on-failure \
        >"$top/build/update-golden.log" 2>&1; then
    grep -E '\*\*\*(Failed|Exception|Timeout)|Subprocess aborted|Not Run' \
        "$top/build/update-golden.log" >&2 || true
    echo "update-golden: tests failed or crashed while rewriting; nothing is confirmed." >&2
    echo "Their output: $top/build/update-golden.log. Written so far:" >&2
    git -C "$top" status --short --untracked-files=all -- "$goldens" >&2
    exit 1
fi
git -C "$top" --no-pager diff --stat -- "$goldens"
git -C "$top" --no-pager diff -- "$goldens"
git -C "$top" ls-files --others --exclude-standard -z -- "$goldens" |
    while IFS= read -r -d '' file; do
        echo "new golden file: $file"
        git -C "$top" --no-pager diff --no-index -- /dev/null "$file" || true
    done
