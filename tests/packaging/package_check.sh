#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian package of a built tree and checks it as Debian and a desktop see it: the file
# name, the dependencies found by dpkg-shlibdeps, lintian, the desktop entry, the AppStream
# metadata, the icons, the copyright naming every linked library; then runs the program from the
# package's contents unpacked into a temporary root, the self-test and a run without a window, so
# that the installed layout finds its data.
# Usage: package_check.sh BUILD_DIR VERSION WRITE_TEST_STACKS
# Exit code 77 (a skip for CTest) when a packaging tool is missing.
set -euo pipefail

readonly SKIP=77
build=$1
version=$2
write_test_stacks=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli objdump file; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (bash scripts/setup.sh installs it with the test command)"
        exit "$SKIP"
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program finds its data from its own canonical path: compare with that.
work=$(realpath "$work")

# ---- The package itself ------------------------------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
deb=$work/out/keenstack_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/out")"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -I "$deb"

field() {
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = keenstack ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"

root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/keenstack
[ -x "$program" ] || fail "no executable usr/bin/keenstack"

# Every library the executable links: its Debian package is a dependency, and the copyright names
# the library with its licence.
# The package names of Depends, one a line, without their versions.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
copyright=$root/usr/share/doc/keenstack/copyright
[ -f "$copyright" ] || fail "no usr/share/doc/keenstack/copyright"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "the copyright is not in Debian's machine-readable format"
grep -q '^License: GPL-2+$' "$copyright" || fail "the copyright does not give the package's GPL-2+"
needed=$(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }')
[ -n "$needed" ] || fail "objdump lists no linked library"
for library in $needed; do
    owners=$(dpkg -S "*/$library" 2>/dev/null | cut -d: -f1 | sort -u) || fail "no Debian package holds $library"
    grep -qxFf <(echo "$owners") <<<"$depends" || fail "Depends names none of $owners for $library"
    name=$library
    case $library in ld-linux*) name=ld-linux ;; esac
    grep -qF "$name" "$copyright" || fail "the copyright does not name $library"
done

# The history files name the version being packaged.
zcat "$root/usr/share/doc/keenstack/changelog.gz" | head -n 1 | grep -qF "keenstack ($version)" ||
    fail "the changelog does not begin with version $version"
metainfo=$(find "$root/usr/share/metainfo" -name '*.metainfo.xml')
[ "$(wc -l <<<"$metainfo")" = 1 ] || fail "not one AppStream file: $metainfo"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the AppStream releases lack version $version"
[ -f "$root/usr/share/man/man1/keenstack.1.gz" ] || fail "no manual page keenstack.1.gz"

# Lintian may inform, but neither warn nor find an error.
lintian --fail-on error,warning --display-info --show-overrides "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
echo "lintian: $(grep -c '^E:' "$work/lintian.log" || true) errors, $(grep -c '^W:' "$work/lintian.log" || true)" \
    "warnings, $(grep -c '^I:' "$work/lintian.log" || true) infos, $(grep -c '^O:' "$work/lintian.log" || true)" \
    "overridden"
grep '^[EWIO]:' "$work/lintian.log" || true

# ---- Desktop integration -------------------------------------------------------------------------
desktop=$root/usr/share/applications/keenstack.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -qx 'Exec=keenstack %F' "$desktop" || fail "the desktop entry does not start keenstack with the files"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 22 24 32 48 64 128 256 512; do
    picture=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$picture" ] || fail "no icon $icon at $size px"
    file -b "$picture" | grep -q "^PNG image data, $size x $size," || fail "$picture: $(file -b "$picture")"
done

# ---- The program from the unpacked package -------------------------------------------------------------
# A user of its own, without a display: no file of the build tree may be found.
run_installed() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
        XDG_DATA_HOME="$work/home/data" "$program" "$@"
}

status=0
run_installed --selftest >"$work/selftest.txt" || status=$?
cat "$work/selftest.txt"
[ "$status" = 0 ] || fail "the self-test exited with $status"
for line in "  Gebaute App   ja" "  Bildordner    $root/usr/share/keenstack/assets" "  Report-Vorlage vorhanden" \
    "  Ergebnis: alles in Ordnung"; do
    grep -qxF "$line" "$work/selftest.txt" || fail "the self-test lacks the line '$line'"
done
for asset in background favicon logo logo_wordmark; do
    grep -qxF "    $(printf '%-14s' "$asset") $root/usr/share/keenstack/assets/$asset.png" "$work/selftest.txt" ||
        fail "the self-test did not find the asset $asset"
done
# bin/ is the system's: the result goes to the user's data folder.
cmp "$work/selftest.txt" "$work/home/data/ORVALUX/Keenstack/Keenstack_selftest.txt" ||
    fail "the result file in the user's data folder differs from what the self-test printed"
[ ! -e "$root/usr/bin/Keenstack_selftest.txt" ] || fail "the self-test wrote into usr/bin"

mapfile -t stacks < <("$write_test_stacks" "$work/stacks" 3)
status=0
run_installed --lang en --profile sun --json "$work/run.json" --csv "$work/run.csv" --html "$work/run.html" \
    "${stacks[@]}" >"$work/table.txt" 2>"$work/progress.txt" || status=$?
[ "$status" = 0 ] || fail "the run exited with $status: $(cat "$work/progress.txt")"
grep -q $'^1\t100.0\tstack_01.tif\t' "$work/table.txt" || fail "the ranking lacks the winner: $(cat "$work/table.txt")"
[ "$(grep -c '"name": "stack_0[123].tif"' "$work/run.json")" = 3 ] || fail "the JSON lacks an image"
[ "$(wc -l <"$work/run.csv")" = 4 ] || fail "the CSV has not a header and three rows"
for part in '<html lang="en">' '<svg xmlns="http://www.w3.org/2000/svg"' '<h3>stack_<wbr>03.tif</h3>' '</html>'; do
    grep -qF "$part" "$work/run.html" || fail "the report lacks $part"
done
echo "the unpacked package runs its self-test and a run of three files"
