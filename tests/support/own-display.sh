#!/usr/bin/env bash
# Runs a command on an X server of its own: tests that depend on keyboard focus
# or window stacking must not compete with another test process for them.
set -u
fifo="$(mktemp -u "${TMPDIR:-/tmp}/tonvik-x.XXXXXX")"
mkfifo "$fifo" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
server=$!
read -r display <"$fifo"
rm -f "$fifo"
if [ -z "${display:-}" ]; then
    echo "own-display: Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
