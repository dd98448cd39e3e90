#!/usr/bin/env bash
# Runs a command in a mount and network namespace of its own, with an empty /tmp/.X11-unix:
# there a test may listen where X clients look for any display, ":0" included, without
# taking the place of another test's X server. Where namespaces cannot be made, the command
# runs as it is, without TONVIK_PRIVATE_X_SOCKETS.
set -u
if unshare -m -n true 2>/dev/null; then
    exec unshare -m -n sh -c 'mount -t tmpfs tmpfs /tmp/.X11-unix && TONVIK_PRIVATE_X_SOCKETS=1 exec "$@"' sh "$@"
fi
echo "private-x-sockets: no namespaces here" >&2
exec "$@"
