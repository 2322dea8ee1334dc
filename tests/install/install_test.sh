#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix (DESTDIR), makes the installed program folder
# read-only and starts the installed editor offscreen as a user who may not write there (nobody,
# when the tests run as root), then checks what an installed program must do: write nothing into
# its installation, find its help in datadir/scrivel, and bring a desktop entry, AppStream data,
# a MIME type, icons, manual pages and completions that the desktop's own tools accept.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
umask 022

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 is not installed (scripts/deps.sh test)"; exit 1; }; }
for tool in desktop-file-validate appstreamcli appstream-util update-mime-database strace gzip; do need "$tool"; done

work=$(mktemp -d /tmp/scrivel-install-XXXXXX)
dest="$work/dest"
prefix="$dest/usr"
cleanup() {
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

if ! DESTDIR="$dest" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

app=io.github.scrivel.Scrivel
expected=(
    bin/scrivel bin/scrivel-cli libexec/scrivel/UnInstal.exe
    share/scrivel/Scrivel.hlp share/scrivel/Scrivel.cnt
    share/applications/$app.desktop share/metainfo/$app.metainfo.xml
    share/mime/packages/scrivel-document.xml
    share/icons/hicolor/scalable/apps/$app.svg
    share/icons/hicolor/scalable/mimetypes/application-x-scrivel-document.svg
    share/man/man1/scrivel.1.gz share/man/man1/scrivel-cli.1.gz
    share/bash-completion/completions/scrivel-cli share/zsh/vendor-completions/_scrivel-cli
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$app.png"
               "share/icons/hicolor/${size}x${size}/mimetypes/application-x-scrivel-document.png")
done
missing=0
for f in "${expected[@]}"; do
    [ -f "$prefix/$f" ] || { fail "not installed: $f"; missing=1; }
done
[ $missing -eq 0 ] && pass "every file installed in its place"
# The project's libraries are linked in: nothing private lands in libdir.
if [ -e "$prefix/lib" ] || [ -e "$prefix/lib64" ]; then fail "something was installed in libdir"; fi

desktop-file-validate "$prefix/share/applications/$app.desktop" &&
    pass "desktop-file-validate" || fail "desktop-file-validate"
grep -qx "Icon=$app" "$prefix/share/applications/$app.desktop" || fail "the desktop entry names no icon"
grep -qx "Exec=/usr/libexec/scrivel/UnInstal.exe" "$prefix/share/applications/$app.desktop" ||
    fail "the Uninstall action does not start the installed uninstaller"
# Many files at once, plain text among the types, and the class of the editor's windows.
for line in "Exec=scrivel %F" "MimeType=application/x-scrivel-document;text/plain;" \
            "StartupWMClass=Scrivel"; do
    grep -qxF "$line" "$prefix/share/applications/$app.desktop" || fail "the desktop entry lacks $line"
done
grep -qF '<icon name="application-x-scrivel-document"/>' "$prefix/share/mime/packages/scrivel-document.xml" ||
    fail "the MIME package names no document icon"
# One version: the AppStream data's newest release and the manual pages are the program's.
version=$("$prefix/bin/scrivel-cli" --version | sed -n 's/^scrivel-cli //p')
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$app.metainfo.xml" ||
    fail "the AppStream data has no release $version"
! grep -q "example\.org" "$prefix/share/metainfo/$app.metainfo.xml" ||
    fail "the AppStream data names a placeholder address"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$prefix/share/metainfo/$app.metainfo.xml" ||
    fail "the AppStream data names no licence"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >"$work/appstream.log" 2>&1 &&
    pass "appstreamcli validate --no-net" || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
appstream-util validate-relax --nonet "$prefix/share/metainfo/$app.metainfo.xml" >"$work/appstream-util.log" 2>&1 &&
    pass "appstream-util validate-relax --nonet" || { cat "$work/appstream-util.log"; fail "appstream-util validate-relax"; }
for page in scrivel scrivel-cli; do
    gzip -t "$prefix/share/man/man1/$page.1.gz" && zcat "$prefix/share/man/man1/$page.1.gz" |
        grep -q "^\.TH $(echo "$page" | tr a-z A-Z) 1 .* \"Scrivel $version\"" || fail "manual page $page(1)"
done
# The bash completion offers the commands, the levels and each command's options.
completes() {
    bash -c 'source /usr/share/bash-completion/bash_completion
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
        _scrivel_cli scrivel-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ \
        "$prefix/share/bash-completion/completions/scrivel-cli" "$@"
}
if [ -f /usr/share/bash-completion/bash_completion ]; then
    got=$(completes scrivel-cli enc)
    [ "$got" = "encrypt encrypt-folder encrypt-text " ] || fail "completion of commands: '$got'"
    got=$(completes scrivel-cli encrypt --level "")
    [ "$got" = "high moderate strong " ] || fail "completion of levels: '$got'"
    got=$(completes scrivel-cli -q decrypt --)
    [ "$got" = "-- --allow-costly-kdf --help --output-dir --password-file --quiet " ] || fail "completion of options: '$got'"
    pass "bash completion"
else
    bash -n "$prefix/share/bash-completion/completions/scrivel-cli" || fail "bash completion syntax"
fi

# --- The installed editor, started by a user who may not write into its folder ---
chmod -R a-w "$prefix/bin"
before=$(cd "$dest" && find . -printf '%p %m %s %T@\n' | sort)
home="$work/home"
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$home" "$work/run"
    run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
user_env=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config"
          XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$work/run"
          QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0)
timeout 120 strace -f -qq -o "$work/trace" -e trace=%file \
    "${run_as[@]}" "${user_env[@]}" SCRIVEL_EXIT_AFTER_START=help "$prefix/bin/scrivel" \
    >"$work/editor.log" 2>&1
rc=$?
[ $rc -eq 0 ] && pass "the installed editor started and ended" ||
    { cat "$work/editor.log"; fail "the installed editor ended with status $rc"; }

after=$(cd "$dest" && find . -printf '%p %m %s %T@\n' | sort)
[ "$before" = "$after" ] && pass "nothing changed in the installation" ||
    { diff <(echo "$before") <(echo "$after"); fail "the installation was changed"; }
# Not even an attempt to write: no open for writing, no creation, no removal under the prefix.
changing='(mkdir|mkdirat|unlink|unlinkat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|chmod|fchmodat|chown|lchown|fchownat|truncate|utimes|utimensat|creat)'
writes=$(grep -F "\"$dest" "$work/trace" |
    grep -E "^[0-9]+ +($changing\(|open(at)?\(.*(O_WRONLY|O_RDWR|O_CREAT))")
[ -z "$writes" ] && pass "no write into the program folder was tried" ||
    { echo "$writes"; fail "writes into the installation were tried"; }
for file in Scrivel.hlp Scrivel.cnt; do
    grep -E "\"$prefix/share/scrivel/$file\", O_RDONLY[^)]*\) = [0-9]+$" "$work/trace" >/dev/null &&
        pass "Help read $file from datadir/scrivel" || fail "Help did not read $file"
done
# The desktop entry, icon and MIME type come from the installation, not from the user's run;
# the settings values are still written.
for own in .local/share/applications .local/share/icons .local/share/mime; do
    [ -e "$home/$own" ] && fail "the editor wrote $own for the user"
done
[ -f "$home/.config/Scrivel/registry.sqlite3" ] && pass "the settings were written" ||
    fail "no settings were written"
app_value=$("${run_as[@]}" "${user_env[@]}" "$prefix/bin/scrivel-cli" registry \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Scrivel' 2>&1)
grep -qF "\"UninstallString\"=\"$prefix/libexec/scrivel/UnInstal.exe\"" <<<"$app_value" ||
    { echo "$app_value"; fail "the uninstall entry does not name the installed uninstaller"; }

# The uninstaller of an installed program removes only the user's parts and says so.
timeout 60 "${run_as[@]}" "${user_env[@]}" SCRIVEL_UNINSTALL_ANSWER=yes \
    SCRIVEL_UNINSTALL_MESSAGE_LOG="$work/run/uninstall.log" \
    "$prefix/libexec/scrivel/UnInstal.exe" >"$work/uninstall.out" 2>&1 ||
    { cat "$work/uninstall.out"; fail "the uninstaller failed"; }
grep -q "package manager" "$work/run/uninstall.log" 2>/dev/null &&
    pass "the uninstaller points to the package manager" || fail "the uninstaller said nothing of the package"
after_uninstall=$(cd "$dest" && find . -printf '%p %m %s %T@\n' | sort)
[ "$before" = "$after_uninstall" ] && pass "the uninstaller left the installation alone" ||
    fail "the uninstaller changed the installation"

# --- The MIME type of .vlt files, as the desktop sees it through the installed package ---
update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "update-mime-database"
cp "$source/tests/data/text_high_utf8.vlt" "$work/note.vlt"
cp "$source/tests/data/text_high_utf8.vlt" "$work/NOTE.VLT"
mime_of() {
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$work/no-user-data" \
        XDG_DATA_DIRS="$prefix/share" "$@"
}
if command -v gio >/dev/null; then
    lower=$(mime_of gio info -a standard::content-type "$work/note.vlt" | sed -n 's/.*standard::content-type: //p')
    upper=$(mime_of gio info -a standard::content-type "$work/NOTE.VLT" | sed -n 's/.*standard::content-type: //p')
    tool=gio
elif command -v xdg-mime >/dev/null; then
    lower=$(mime_of xdg-mime query filetype "$work/note.vlt")
    upper=$(mime_of xdg-mime query filetype "$work/NOTE.VLT")
    tool=xdg-mime
else
    lower=$(grep -h ':\*\.vlt:cs$' "$prefix/share/mime/globs2" | cut -d: -f2)
    upper=none
    tool=globs2
fi
[ "$lower" = application/x-scrivel-document ] && pass ".vlt is application/x-scrivel-document ($tool)" ||
    fail ".vlt is '$lower' ($tool)"
[ "$upper" != application/x-scrivel-document ] && pass ".VLT is not Scrivel's ($tool: $upper)" ||
    fail ".VLT is routed to Scrivel ($tool)"

echo "$failures failed"
[ $failures -eq 0 ]
