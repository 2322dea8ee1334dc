#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program on an X server of its own (Xvfb), whose clipboard nobody has ever owned.
# Where Xvfb is not installed the program runs without a display and skips its tests, saying why.
set -u
program="$1"
shift
if ! command -v Xvfb >/dev/null; then
    export QT_QPA_PLATFORM=offscreen
    export SCRIVEL_NO_X_SERVER="Xvfb is not installed"
    exec "$program" "$@"
fi
dir=$(mktemp -d /tmp/scrivel-xvfb-XXXXXX)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 200); do
    [ -s "$dir/display" ] && break
    sleep 0.05
done
if [ ! -s "$dir/display" ]; then
    cat "$dir/log" >&2
    echo "Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$dir/display")"
export QT_QPA_PLATFORM=xcb
"$program" "$@"
