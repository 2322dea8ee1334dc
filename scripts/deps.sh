#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing need, when missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    # XKB from Xlib: the lock-key state for the status bar's CAP, NUM and SCRL panes.
    libx11-dev
    libsqlite3-dev qtkeychain-qt6-dev libsodium-dev
    # The Strong level: OpenSSL 3's ChaCha20-Poly1305 for its chunks, libargon2 for Argon2id in
    # lanes (key derivation 2).
    libssl-dev libargon2-dev
    # The password strength estimate at the Strong level (brings the run-time libzxcvbn0).
    libzxcvbn-dev
    # scrivel-cli's password prompt: readpassphrase(3), which gives the terminal its echo back
    # however the prompt ends.
    libbsd-dev
    googletest libgtest-dev libbenchmark-dev
    # QtKeychain loads it at run time to reach the desktop's secret store (remembered password).
    libsecret-1-0
    # The user's MIME and desktop-entry databases, refreshed when the editor registers itself.
    shared-mime-info desktop-file-utils
    # Qt's Wayland platform: the editor runs as a native client of a Wayland desktop.
    qt6-wayland
)
if [ "${1:-}" = "test" ]; then
    # The secret store the keychain tests talk to, and the session bus it runs on.
    packages+=(dbus dbus-daemon gnome-keyring libsecret-1-0 xauth)
    # A real X server for the tests of the editor on X (tests/shell: paste with a clipboard nobody
    # owns, the notice box with the desktop's fonts).
    packages+=(xvfb)
    # The fuzz targets: clang with libFuzzer and its sanitizers.
    packages+=(clang libfuzzer-14-dev)
    # The layer check (scripts/check_layers.py), the format check (scripts/format.sh) and
    # clang-tidy's checks (scripts/tidy.sh).
    packages+=(python3 clang-format clang-tidy)
    # The install test: the desktop's own checkers of what is installed (desktop entry, AppStream
    # data with both validators, MIME type through gio), bash's completion framework, and strace,
    # which shows that nothing writes into the program folder.
    packages+=(appstream appstream-util libglib2.0-bin bash-completion strace)
    # The recovery test kills the editor on a display of its own and types into it; the Wayland
    # test runs it under weston's headless back end.
    packages+=(xdotool weston)
fi
if [ "${1:-}" = "package" ]; then
    # scripts/package.sh: the source package's build (dpkg-buildpackage, debhelper, ninja) and
    # its checks (lintian, hardening-check from devscripts); tests/package: debootstrap.
    packages+=(dpkg-dev debhelper ninja-build fakeroot file lintian devscripts debootstrap)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
