#!/usr/bin/env bash
# Runs a command on a private Xvfb server: Xvfb picks a free display itself
# (-displayfd), the command runs once the server answers, and the server is
# stopped afterwards whatever the command's result.
set -u
out=$(mktemp)
Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp >"$out" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$out"' EXIT
display=""
for _ in $(seq 1 200); do
    display=$(head -n 1 "$out" 2>/dev/null | tr -d '[:space:]')
    if [ -n "$display" ] && xdpyinfo -display ":$display" >/dev/null 2>&1; then break; fi
    display=""
    sleep 0.05
done
if [ -z "$display" ]; then
    echo "Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$display" "$@"
