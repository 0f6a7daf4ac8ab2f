#!/usr/bin/env bash
# Installs what is missing, builds, builds the fuzz targets with clang as
# tools/fuzz.sh does (build-fuzz/), and runs every test. Display tests start
# their own Xvfb server. A run in which no test runs (a build without its
# tests) fails.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/tools/setup.sh"
"$top/tools/fuzz.sh" --build-all "$(nproc)"
ctest --test-dir "$top/build" --output-on-failure --no-tests=error -j "$(nproc)"
