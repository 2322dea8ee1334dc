#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor as a native Wayland client, under weston's headless back end: it starts with Qt's
# Wayland platform (no X server anywhere), opens its main window with a document in it as a
# Wayland toplevel, and ends cleanly.
#
#   bash tests/shell/wayland_test.sh build-test/bin/scrivel
#
# Exits 77 (skipped) when weston or Qt's Wayland platform plugin is missing.
set -euo pipefail
scrivel=$(realpath "$1")

if ! command -v weston >/dev/null; then
    echo "SKIP: weston is not installed"
    exit 77
fi
plugin=$(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null | head -n1)
if [ -z "$plugin" ]; then
    echo "SKIP: Qt's Wayland platform plugin (qt6-wayland) is not installed"
    exit 77
fi

scratch=$(mktemp -d /tmp/scrivel-wayland-XXXXXX)
weston_pid=
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
mkdir -p "$scratch/home" "$scratch/run" "$scratch/work"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
export XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_STATE_HOME="$scratch/home/.local/state" SCRIVEL_REGISTRY_DIR="$scratch/registry"
unset DISPLAY

weston --backend=headless-backend.so --socket=wayland-scrivel --width=1024 --height=700 \
    --idle-time=0 >"$scratch/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/wayland-scrivel" ] && break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/wayland-scrivel" ] || fail "weston did not start: $(cat "$scratch/weston.log")"
export WAYLAND_DISPLAY=wayland-scrivel QT_QPA_PLATFORM=wayland
# libwayland-client keeps a few proxies of the display to the end of the process, which the leak
# check of a sanitizer build would count as the editor's.
printf 'leak:libwayland-client.so\n' >"$scratch/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$scratch/lsan.supp"

printf 'Wayland text\n' >"$scratch/work/notes.txt"
run() {
    # The client's protocol log shows the window it makes; the editor quits once started.
    WAYLAND_DEBUG=client SCRIVEL_EXIT_AFTER_START=1 timeout 120 "$scrivel" "$scratch/work/notes.txt" \
        >"$scratch/editor.log" 2>&1 || fail "the editor ended with $?: $(tail -n 20 "$scratch/editor.log")"
}
run
grep -q 'xdg_toplevel@[0-9]*\.set_title("Scrivel - notes.txt")' "$scratch/editor.log" ||
    fail "no Wayland toplevel titled \"Scrivel - notes.txt\": $(grep -m5 -i error "$scratch/editor.log")"
if grep -qiE 'could not (load|connect)|failed to create wl_display' "$scratch/editor.log"; then
    fail "the Wayland platform did not load: $(grep -iE 'could not|failed' "$scratch/editor.log")"
fi
echo "PASS: a native Wayland client, its main window a toplevel of the compositor"
