#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Display tests start
# their own Xvfb server.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/tools/setup.sh"
ctest --test-dir "$top/build" --output-on-failure -j "$(nproc)"
