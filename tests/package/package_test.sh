#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user gets it: built from the source package (scripts/package.sh), its
# files checked, then installed with apt into a fresh Debian 12 root (debootstrap --variant=minbase
# bookworm) and used there: `scrivel --version` without a display, the editor's start as a user,
# scrivel-cli at every level, man pages and completion in place, nothing written outside /home and
# /tmp, and `apt remove` leaving nothing of the package. Where no fresh root can be made (not
# root, no debootstrap, no mirror), the package is unpacked into a folder (DESTDIR) and checked
# there.
#
#   bash tests/package/package_test.sh [DEB]     DEB: a package already built (else it is built)
#   SCRIVEL_BOOKWORM_ROOT=DIR                     a minbase root to copy instead of debootstrapping
set -uo pipefail
cd "$(dirname "$0")/../.."
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

if [ $# -ge 1 ]; then
    deb=$1
else
    DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-nocheck}" bash scripts/package.sh >build-rel/package.log 2>&1 ||
        { tail -50 build-rel/package.log; echo "FAIL: scripts/package.sh"; exit 1; }
    version=$(dpkg-parsechangelog -S Version)
    deb=build-rel/scrivel_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
fi
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }
deb=$(realpath "$deb")
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
pass "built $(basename "$deb")"

# --- What the package holds ---
work=$(mktemp -d /tmp/scrivel-package-XXXXXX)
root="$work/root"
cleanup() {
    for m in proc dev/pts dev sys; do mountpoint -q "$root/$m" 2>/dev/null && umount -l "$root/$m"; done
    rm -rf "$work"
}
trap cleanup EXIT
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | sort >"$work/contents"
app=io.github.scrivel.Scrivel
for f in /usr/bin/scrivel /usr/bin/scrivel-cli /usr/libexec/scrivel/UnInstal.exe \
         /usr/share/scrivel/Scrivel.hlp /usr/share/scrivel/Scrivel.cnt \
         /usr/share/applications/$app.desktop /usr/share/metainfo/$app.metainfo.xml \
         /usr/share/mime/packages/scrivel-document.xml \
         /usr/share/icons/hicolor/scalable/apps/$app.svg \
         /usr/share/icons/hicolor/48x48/mimetypes/application-x-scrivel-document.png \
         /usr/share/man/man1/scrivel.1.gz /usr/share/man/man1/scrivel-cli.1.gz \
         /usr/share/bash-completion/completions/scrivel-cli /usr/share/zsh/vendor-completions/_scrivel-cli \
         /usr/share/doc/scrivel/copyright /usr/share/doc/scrivel/changelog.Debian.gz \
         /usr/share/doc/scrivel/changelog.gz /usr/share/doc/scrivel/README.md.gz; do
    grep -qxF "$f" "$work/contents" || fail "not in the package: $f"
done
! grep -E '^/usr/(lib|lib64|local)/|^/(etc|var|opt|home)/' "$work/contents" ||
    fail "the package puts files where it should not"
dbgsym=$(dirname "$deb")/scrivel-dbgsym_${version}_$(dpkg-deb -f "$deb" Architecture).deb
[ -f "$dbgsym" ] && pass "the -dbgsym package is there" || fail "no $dbgsym"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6keychain1 libsodium23 libsqlite3-0 libzxcvbn0 libssl3; do
    grep -q "$lib" <<<"$depends" || fail "Depends names no $lib: $depends"
done
pass "package contents and dependencies"

# --- A fresh Debian 12 root, or a folder ---
mirror=http://deb.debian.org/debian
fresh=0
if [ "$(id -u)" -eq 0 ] && command -v debootstrap >/dev/null; then
    if [ -n "${SCRIVEL_BOOKWORM_ROOT:-}" ] && [ -d "$SCRIVEL_BOOKWORM_ROOT/usr" ]; then
        cp -a "$SCRIVEL_BOOKWORM_ROOT" "$root" && fresh=1
    elif timeout 20 apt-get -qq --print-uris download base-files >/dev/null 2>&1 &&
        debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
        fresh=1
    else
        tail -5 "$work/debootstrap.log" 2>/dev/null
    fi
fi

if [ $fresh -eq 1 ]; then
    echo "deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main" >"$root/etc/apt/sources.list"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
    in_root apt-get -qq update >/dev/null 2>&1 || fail "apt-get update in the fresh root"
    snapshot() {
        (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp \
            -o -path ./home -o -path ./run -o -path ./var/cache -o -path ./var/log -o -path ./root \) -prune \
            -o -printf '%p %s %T@\n' | sort)
    }
    cp "$deb" "$root/tmp/"
    in_root useradd -m -s /bin/bash ann
    before_install=$(snapshot)
    # Only what the package depends on: recommendations are left out, so a missing Depends shows.
    if in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "/tmp/$(basename "$deb")" >"$work/apt-install.log" 2>&1; then
        pass "apt installed the package and everything it depends on"
    else
        tail -20 "$work/apt-install.log"; fail "apt install"
    fi
    installed=$(in_root dpkg-query -W -f='${Package} ${Version}\n' scrivel)
    [ "$installed" = "scrivel $version" ] || fail "installed: '$installed'"
    as_ann() {
        chroot --userspec=ann:ann "$root" env -i PATH=/usr/bin:/bin HOME=/home/ann LANG=C.UTF-8 \
            XDG_RUNTIME_DIR=/tmp/ann-run "$@"
    }
    mkdir -p "$root/tmp/ann-run" && chroot "$root" chown ann:ann /tmp/ann-run && chmod 700 "$root/tmp/ann-run"
    after_install=$(snapshot)

    # The editor without a display: --version and --help answer, a start says why it cannot.
    out=$(as_ann scrivel --version 2>&1); rc=$?
    [ $rc -eq 0 ] && [ "$(head -1 <<<"$out")" = "Scrivel $upstream for Linux $(uname -m)" ] &&
        pass "scrivel --version without a display: $(head -1 <<<"$out")" || fail "scrivel --version ($rc): $out"
    as_ann scrivel --help | grep -q "^Usage: scrivel" && pass "scrivel --help" || fail "scrivel --help"
    out=$(as_ann scrivel 2>&1); rc=$?
    [ $rc -eq 1 ] && [ "$(wc -l <<<"$out")" -eq 1 ] && pass "no display: status 1, one line: $out" ||
        fail "no display ($rc): $out"
    # The editor's start as the user, offscreen: it starts, writes its settings and ends.
    as_ann env QT_QPA_PLATFORM=offscreen SCRIVEL_EXIT_AFTER_START=1 scrivel >"$work/editor.log" 2>&1 &&
        pass "the editor started and ended (offscreen)" || { cat "$work/editor.log"; fail "the editor's start"; }
    [ -f "$root/home/ann/.config/Scrivel/registry.sqlite3" ] && pass "the settings are in the user's home" ||
        fail "no settings in /home/ann/.config/Scrivel"

    # scrivel-cli at every level, round trip.
    printf 'a private line\n' >"$root/home/ann/note.txt"
    # The older levels take 2 to 12 characters; the strong level takes this one too.
    printf 'tulip7rain\n' >"$root/home/ann/pw"
    chroot "$root" chown ann:ann /home/ann/note.txt /home/ann/pw
    as_ann scrivel-cli --version | grep -qx "scrivel-cli $upstream" && pass "scrivel-cli --version" ||
        fail "scrivel-cli --version"
    for level in strong high moderate; do
        rm -f "$root/home/ann/note.vlt" "$root/home/ann/back.txt"
        if as_ann scrivel-cli -q encrypt-text --level $level --password-file /home/ann/pw /home/ann/note.txt &&
            as_ann scrivel-cli -q decrypt-text --password-file /home/ann/pw -o /home/ann/back.txt /home/ann/note.vlt &&
            cmp -s "$root/home/ann/note.txt" "$root/home/ann/back.txt"; then
            pass "scrivel-cli encrypt-text and decrypt-text at $level"
        else
            fail "scrivel-cli at $level"
        fi
        rm -f "$root/home/ann/"*.vbn "$root/home/ann/note.copy"
    done
    for level in strong high moderate; do
        cp "$root/home/ann/note.txt" "$root/home/ann/data.bin" && chroot "$root" chown ann:ann /home/ann/data.bin
        if as_ann sh -c "cd /home/ann && scrivel-cli -q encrypt --level $level --password-file pw data.bin &&
                         mv data.bin data.orig && scrivel-cli -q decrypt --password-file pw *.vbn" >/dev/null 2>&1 &&
            cmp -s "$root/home/ann/data.orig" "$root/home/ann/data.bin"; then
            pass "scrivel-cli encrypt and decrypt at $level"
        else
            fail "scrivel-cli encrypt/decrypt at $level"
        fi
        rm -f "$root/home/ann/"*.vbn "$root/home/ann/data.bin" "$root/home/ann/data.orig"
    done
    # Completion and manual pages in place, the MIME type and desktop entry known to the system.
    in_root bash -n /usr/share/bash-completion/completions/scrivel-cli || fail "bash completion"
    zcat "$root/usr/share/man/man1/scrivel.1.gz" | grep -q "^\.TH SCRIVEL 1 .*\"Scrivel $upstream\"" &&
        pass "manual page scrivel(1) of $upstream" || fail "manual page scrivel(1)"

    after_use=$(snapshot)
    [ "$after_install" = "$after_use" ] && pass "using Scrivel wrote nothing outside /home and /tmp" ||
        { diff <(echo "$after_install") <(echo "$after_use") | head; fail "files changed outside /home and /tmp"; }

    # apt remove leaves nothing of the package (purge: nothing at all).
    in_root dpkg -L scrivel | sort >"$work/owned"
    in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q scrivel >"$work/apt-remove.log" 2>&1 ||
        fail "apt remove"
    left=$(while read -r f; do [ -f "$root$f" ] && echo "$f"; done <"$work/owned")
    [ -z "$left" ] && pass "apt remove left no file of the package" || fail "left behind: $left"
    in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q scrivel >/dev/null 2>&1
    in_root dpkg-query -W scrivel >/dev/null 2>&1 && fail "scrivel is still known to dpkg"
else
    echo "note: no fresh root (needs root, debootstrap and a mirror): the package is unpacked instead"
    dest="$work/dest"
    dpkg-deb -x "$deb" "$dest"
    out=$(env -i PATH=/usr/bin:/bin HOME="$work" "$dest/usr/bin/scrivel" --version 2>&1); rc=$?
    [ $rc -eq 0 ] && [ "$(head -1 <<<"$out")" = "Scrivel $upstream for Linux $(uname -m)" ] &&
        pass "scrivel --version without a display" || fail "scrivel --version ($rc): $out"
    env -i PATH=/usr/bin:/bin "$dest/usr/bin/scrivel-cli" --version | grep -qx "scrivel-cli $upstream" &&
        pass "scrivel-cli --version" || fail "scrivel-cli --version"
fi

# --- The validators, offline, on the packaged files ---
meta=$(mktemp -d "$work/meta-XXXX")
dpkg-deb -x "$deb" "$meta"
appstreamcli validate --no-net --pedantic "$meta/usr/share/metainfo/$app.metainfo.xml" &&
    pass "appstreamcli validate" || fail "appstreamcli validate"
appstream-util validate-relax --nonet "$meta/usr/share/metainfo/$app.metainfo.xml" &&
    pass "appstream-util validate-relax" || fail "appstream-util validate-relax"
desktop-file-validate "$meta/usr/share/applications/$app.desktop" &&
    pass "desktop-file-validate" || fail "desktop-file-validate"

echo "$failures failed"
[ $failures -eq 0 ]
