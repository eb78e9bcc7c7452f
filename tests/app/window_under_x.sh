#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real program on a virtual X server, once without files and once with three TIFF files,
# waits until the results are on screen, zooms to 1:1 with the key 1, takes screenshots and quits
# with Ctrl+Q. Each start must end with exit code 0 and nothing at all on standard error (Qt's
# warnings included).
# Usage: window_under_x.sh PROGRAM WRITE_TEST_STACKS SCREENSHOT_FOLDER
# Exit code 77 (a skip for CTest) when no X server can be started.
set -euo pipefail

readonly SKIP=77
script_dir=$(cd "$(dirname "$0")" && pwd)
readonly script_dir
readonly WINDOW_TIMEOUT=60
readonly RESULTS_TIMEOUT=180
readonly EXIT_TIMEOUT=30

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Pixels that differ between two screenshots, a little colour noise forgiven; fails on an error.
differing_pixels() {
    local count status=0
    count=$(compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1) || status=$?
    ((status < 2)) || fail "compare $1 $2: $count"
    printf '%.0f\n' "$count"
}

# The id of the program's visible main window, waiting for it to appear.
main_window() {
    timeout "$WINDOW_TIMEOUT" xdotool search --sync --onlyvisible --name '^Keenstack$' | head -n 1
}

# A visible window of the program other than its main window, such as an open menu. (A name search
# does not find menus, though xdotool reads their name as the program's.)
popup_of() {
    local id
    for id in $(xdotool search --onlyvisible --name '.*'); do
        if [ "$id" != "$1" ] && [ "$(xdotool getwindowname "$id")" = Keenstack ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# The window's area on the screen as WIDTHxHEIGHT+X+Y.
window_area() {
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
}

# xwd is quick; ImageMagick reads its files and makes the PNG that is kept.
shot() {
    xwd -id "$1" -silent >"$2"
}

# Presses Ctrl+Q in the window and checks that the program ended cleanly.
quit_and_check() {
    local window=$1 pid=$2 stderr_file=$3 waited=0 status=0
    timeout 10 xdotool windowfocus --sync "$window" key ctrl+q || fail "could not send Ctrl+Q"
    while kill -0 "$pid" 2>/dev/null; do
        ((waited < EXIT_TIMEOUT * 10)) || fail "the program did not quit on Ctrl+Q"
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$pid" || status=$?
    ((status == 0)) || fail "the program ended with exit code $status"
    if [ -s "$stderr_file" ]; then
        echo "standard error of the program:" >&2
        cat "$stderr_file" >&2
        fail "the program wrote to standard error"
    fi
}

pid=""
work=""
# A program left running by a failed check ends with the script.
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
    fi
    if [ -n "$work" ]; then
        rm -rf "$work"
    fi
}

inside() {
    local program=$1 writer=$2 shots=$3 marker=$4
    : >"$marker"
    work=$(mktemp -d)
    trap cleanup EXIT
    mkdir -p "$shots" "$work/config"
    mkdir -m 0700 "$work/runtime"
    export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
    unset QT_QPA_PLATFORM
    # A sanitized build must not fail on the system libraries' own leaks.
    LSAN_OPTIONS="suppressions=$script_dir/window_under_x.lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    export LSAN_OPTIONS

    mapfile -t stacks < <("$writer" "$work/stacks" 3)
    ((${#stacks[@]} == 3)) || fail "write_test_stacks made ${#stacks[@]} files"

    # The empty window, the picture the results must differ from.
    "$program" 2>"$work/empty.err" &
    pid=$!
    local window
    window=$(main_window) || fail "no window appeared"
    sleep 1
    shot "$window" "$work/empty.xwd"
    convert "$work/empty.xwd" "$shots/app_empty.png"
    # The first menu ("File") open with the pointer on its first entry, for a person to look at the
    # menus' colours. The menu is a window of its own that xwd leaves black, so it comes from
    # ImageMagick's picture of the screen, once it has been painted.
    xdotool mousemove --window "$window" 40 14 click 1
    local menu="" mean=0 waited=0
    while true; do
        ((waited < 30)) || fail "the first menu did not open"
        sleep 0.3
        waited=$((waited + 1))
        menu=$(popup_of "$window") || continue
        import -window root "$work/menu.png"
        mean=$(convert "$work/menu.png" -crop "$(window_area "$menu")" +repage -format '%[fx:mean]' info:)
        awk -v mean="$mean" 'BEGIN { exit !(mean > 0.02) }' && break
    done
    xdotool mousemove --window "$window" 60 50
    sleep 1
    import -window root "$work/menu.png"
    convert "$work/menu.png" -crop "$(window_area "$window")" +repage "$shots/app_menu.png"
    xdotool key Escape
    quit_and_check "$window" "$pid" "$work/empty.err"

    "$program" "${stacks[@]}" 2>"$work/run.err" &
    pid=$!
    window=$(main_window) || fail "no window appeared"
    # Results are on screen once the picture differs from the empty window in a tenth of its pixels
    # and then stays the same (a blinking text cursor aside) for a second.
    local size area previous="" start=$SECONDS
    size=$(identify -format '%w %h' "$work/empty.xwd")
    area=$((${size% *} * ${size#* }))
    while true; do
        ((SECONDS - start < RESULTS_TIMEOUT)) || fail "no results after ${RESULTS_TIMEOUT} s"
        sleep 1
        shot "$window" "$work/now.xwd"
        if (($(differing_pixels "$work/empty.xwd" "$work/now.xwd") > area / 10)); then
            if [ -n "$previous" ] && (($(differing_pixels "$previous" "$work/now.xwd") < area / 1000)); then
                break
            fi
            cp "$work/now.xwd" "$work/before.xwd"
            previous="$work/before.xwd"
        fi
    done
    convert "$work/now.xwd" "$shots/app_results.png"
    echo "results on screen after $((SECONDS - start)) s"
    # The key 1 shows the selected image pixel for pixel, at the view's centre while the pointer is
    # elsewhere: the picture must change.
    xdotool mousemove --window "$window" 5 5
    timeout 10 xdotool windowfocus --sync "$window" key 1 || fail "could not send the key 1"
    sleep 1
    shot "$window" "$work/one.xwd"
    (($(differing_pixels "$work/now.xwd" "$work/one.xwd") > area / 200)) || fail "the key 1 changed nothing"
    convert "$work/one.xwd" "$shots/app_one_to_one.png"
    quit_and_check "$window" "$pid" "$work/run.err"
}

if [ "${1:-}" = --inside ]; then
    shift
    inside "$@"
    exit 0
fi

(($# == 3)) || { echo "usage: $0 PROGRAM WRITE_TEST_STACKS SCREENSHOT_FOLDER" >&2; exit 2; }
for tool in xvfb-run xdotool xwd convert compare identify; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (bash scripts/test.sh installs it)"
        exit "$SKIP"
    fi
done
marker=$(mktemp)
rm -f "$marker"
status=0
xvfb-run -a -s "-screen 0 1920x1200x24" bash "$script_dir/window_under_x.sh" --inside "$1" "$2" "$3" "$marker" || status=$?
if [ ! -e "$marker" ]; then
    echo "SKIP: Xvfb could not be started"
    exit "$SKIP"
fi
rm -f "$marker"
exit "$status"
