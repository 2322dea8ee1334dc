#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor killed with SIGKILL while a document has unsaved changes, then started again: the
# recovery file was written, nothing of the typed text is anywhere on disk in the clear, and the
# next start offers the document; Restore and Save put the typed text into the file.
#
#   bash tests/kill/recovery_kill_test.sh build-test/bin/scrivel
#
# Runs headless: its own Xvfb on a free display, its own session bus with an unlocked secret store
# (as scripts/test.sh starts one), a private home. Exits 77 (skipped) when Xvfb, xdotool or the
# secret store's daemon is missing. SCRIVEL_SCREENSHOT_DIR=DIR saves the offer as it looked
# (needs ImageMagick's import).
set -euo pipefail
scrivel=$(realpath "$1")

for tool in Xvfb xdotool dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps.sh test installs it)"
        exit 77
    fi
done

# A private home and a session bus of its own with an unlocked store: a keychain call under Xvfb
# without that would wait for a password window forever.
if [ -z "${SCRIVEL_RECOVERY_TEST_INNER:-}" ]; then
    scratch=$(mktemp -d /tmp/scrivel-recovery-XXXXXX)
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$scratch/home" "$scratch/run" "$scratch/work"
    chmod 700 "$scratch/run"
    export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
    export XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
    export XDG_STATE_HOME="$scratch/home/.local/state" SCRIVEL_REGISTRY_DIR="$scratch/registry"
    export SCRIVEL_RECOVERY_TEST_INNER="$scratch"
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    status=0
    dbus-run-session -- bash -c \
        'echo -n ci | gnome-keyring-daemon --unlock --components=secrets >/dev/null && bash "$0" "$1"' \
        "$0" "$scrivel" || status=$?
    exit "$status"
fi

scratch=$SCRIVEL_RECOVERY_TEST_INNER
work=$scratch/work
folder=$XDG_STATE_HOME/Scrivel/recovery
fail() {
    echo "FAIL: $*"
    exit 1
}

# A display of its own: numbers from a high random start, so that runs side by side (and a
# developer's :0) never meet; Xvfb refuses a number that is taken, and the next is tried.
xvfb=
editor=
cleanup() {
    [ -n "$editor" ] && kill -9 "$editor" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT
display=
first=$((200 + RANDOM % 600))
for number in $(seq "$first" $((first + 40))); do
    [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
        [ -S "/tmp/.X11-unix/X$number" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    if [ -S "/tmp/.X11-unix/X$number" ] && kill -0 "$xvfb" 2>/dev/null; then
        display=":$number"
        break
    fi
    kill "$xvfb" 2>/dev/null || true
    xvfb=
done
[ -n "$display" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=$display
export QT_QPA_PLATFORM=xcb
echo "Xvfb on $DISPLAY"

# Waits for a window whose name matches $1 and gives it the focus (no window manager here).
focus_window() {
    local id
    id=$(timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -n1) ||
        fail "no window \"$1\""
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    echo "$id"
}

marker="Unsaved$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')Words"
printf 'first line\n' >"$work/notes.txt"
touch "$scratch/started"

"$scrivel" "$work/notes.txt" >"$scratch/editor1.log" 2>&1 &
editor=$!
focus_window 'Scrivel - notes.txt' >/dev/null
xdotool type --delay 20 "$marker "
# The text rests: it is sealed within a few seconds (the key is made on this first need).
for _ in $(seq 300); do
    compgen -G "$folder/*.rcv" >/dev/null && break
    sleep 0.1
done
compgen -G "$folder/*.rcv" >/dev/null || fail "no recovery file in $folder: $(cat "$scratch/editor1.log")"
kill -9 "$editor"
wait "$editor" 2>/dev/null || true
editor=

# What is on disk: the sealed file only, private, and the typed text nowhere in the clear.
[ "$(stat -c %a "$folder")" = 700 ] || fail "the folder is $(stat -c %a "$folder"), not 700"
for file in "$folder"/*.rcv; do
    [ "$(stat -c %a "$file")" = 600 ] || fail "$file is $(stat -c %a "$file"), not 600"
done
[ "$(cat "$work/notes.txt")" = "first line" ] || fail "notes.txt changed without a save"
found=$(grep -rlaF "$marker" "$scratch" 2>/dev/null || true)
found+=$(find /tmp -xdev -type f -newer "$scratch/started" -size -64M -print0 2>/dev/null |
    xargs -0 -r grep -laF "$marker" 2>/dev/null || true)
[ -z "$found" ] || fail "the typed text is on disk in the clear: $found"

# The next start offers it; Restore (the default button) puts it back, and Save writes it.
"$scrivel" >"$scratch/editor2.log" 2>&1 &
editor=$!
offer=$(focus_window 'Recover Unsaved Work')
if [ -n "${SCRIVEL_SCREENSHOT_DIR:-}" ] && command -v import >/dev/null; then
    sleep 0.5
    import -window root "$SCRIVEL_SCREENSHOT_DIR/restore-offer-xvfb.png"
fi
xdotool windowfocus "$offer" key Return
main=$(focus_window 'Scrivel - \*notes.txt')
xdotool windowfocus "$main" key ctrl+s
for _ in $(seq 100); do
    grep -qF "$marker" "$work/notes.txt" && break
    sleep 0.1
done
[ "$(cat "$work/notes.txt")" = "$marker first line" ] ||
    fail "notes.txt holds \"$(cat "$work/notes.txt")\" after the restore and Save"
# Saved: no recovery file is left, of the killed editor or of this one.
for _ in $(seq 50); do
    compgen -G "$folder/*.rcv" >/dev/null || break
    sleep 0.1
done
compgen -G "$folder/*.rcv" >/dev/null && fail "recovery files stay after the save: $(ls "$folder")"
echo "PASS: killed with unsaved text, offered at the next start, restored and saved"
