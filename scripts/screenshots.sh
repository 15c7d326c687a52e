#!/usr/bin/env bash
# The screenshots of docs/screenshots/: for German, English and Brazilian Portuguese, the main window on the demo
# game directory, the About box and the game directory's folder browser, each cut to its window with the window
# manager's frame (the caption). Runs on a private virtual X server (Xvfb) with the Openbox window manager, with a
# scratch settings folder, so the user's desktop and settings are never touched.
#
# usage: scripts/screenshots.sh [VEKVOXA]   (default build/release/bin/vekvoxa; `make build` first)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
vekvoxa=${1:-build/release/bin/vekvoxa}
out=docs/screenshots

for tool in Xvfb openbox xdotool import xprop python3; do
    command -v "$tool" >/dev/null || {
        echo "screenshots: $tool is missing (scripts/setup.sh installs it)" >&2
        exit 1
    }
done
[ -x "$vekvoxa" ] || {
    echo "screenshots: $vekvoxa not built (make build)" >&2
    exit 1
}

source scripts/xvfb.sh
work=$(mktemp -d)
wm=""
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
    if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi
    vv_xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT

# The demo directory under a plain name: the overlay shows the game directory's path.
cp -r samples/game "$work/Vek"
mkdir -p "$out"

vv_xvfb_start 1024x768x24
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for ((i = 0; i < 100; i++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

# The visible windows of the program, one id a line.
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true; }

# Waits for a visible window of the program that is not one of $1 (ids); prints its id.
wait_new_window() {
    local known=$1 w i
    for ((i = 0; i < 100; i++)); do
        for w in $(windows); do
            if ! grep -qx "$w" <<<"$known"; then
                echo "$w"
                return 0
            fi
        done
        sleep 0.1
    done
    echo "screenshots: no new window appeared" >&2
    return 1
}

# Waits until only the windows $1 are visible.
wait_closed() {
    local i
    for ((i = 0; i < 100; i++)); do
        [ "$(windows | sort)" = "$(sort <<<"$1")" ] && return 0
        sleep 0.1
    done
    return 1
}

shoot() { # window file
    sleep 0.7 # the window manager's frame and a few frames of the model
    import -silent -frame -window "$1" "$2"
    echo "screenshots: $2 ($(xdotool getwindowname "$1"))"
}

# Waits until the default model has turned to `angle` radians (it turns by the monotonic clock, one radian in
# 2.5 s), so that every main window shows the model from the same side.
wait_for_model_angle() { # angle
    python3 -c '
import math, sys, time
period_ms = 2 * math.pi * 2500.0
now_ms = time.clock_gettime(time.CLOCK_MONOTONIC) * 1000.0
time.sleep(((float(sys.argv[1]) * 2500.0 - now_ms) % period_ms) / 1000.0)' "$1"
}

# Opens the main window's menu bar at its first menu (File).
open_file_menu() { # main-window
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    xdotool mousemove --window "$1" 16 10 click 1
    sleep 0.4
}

# Clicks the highlighted entry of the main window's menu bar (the row 10 pixels below the window's top), found
# by its colour: the highlight is blue, the bar grey.
click_highlighted_entry() { # main-window
    local span
    span=$(import -silent -window "$1" png:- | convert png:- -crop "x1+0+10" +repage -depth 8 txt:- |
        awk -F'[(),: ]+' '/^[0-9]/ { if ($5 > $3 + 80) { if (first == "") first = $1; last = $1 } }
                          END { if (first != "") print first, last }')
    [ -n "$span" ] || {
        echo "screenshots: no highlighted menu bar entry" >&2
        return 1
    }
    set -- "$1" $span
    xdotool mousemove --window "$1" $((($2 + $3) / 2)) 10 click 1
}

for lang in de en pt_BR; do
    config="$work/config-$lang"
    mkdir -p "$config"
    XDG_CONFIG_HOME=$config LANGUAGE=$lang "$vekvoxa" --game-dir "$work/Vek" &
    pid=$!
    main=$(wait_new_window "")
    sleep 1                     # the window manager's frame
    wait_for_model_angle 0.3    # the "VV" from the front, a little turned
    import -silent -frame -window "$main" "$out/$lang-main.png"
    echo "screenshots: $out/$lang-main.png"

    # Info... is the menu bar's third entry, a command of its own, which Qt's menu bar runs on a click only:
    # from the open File menu two steps right highlight it, and the click goes to the middle of the highlight.
    open_file_menu "$main"
    xdotool key Right Right
    sleep 0.3
    click_highlighted_entry "$main"
    about=$(wait_new_window "$main")
    shoot "$about" "$out/$lang-about.png"
    xdotool windowactivate --sync "$about" 2>/dev/null || true
    xdotool key Escape
    wait_closed "$main"

    # File's first item: the game directory's folder browser.
    open_file_menu "$main"
    xdotool key Down Return
    folder=$(wait_new_window "$main")
    sleep 0.5 # the chooser lists the folder
    shoot "$folder" "$out/$lang-folder.png"
    xdotool windowactivate --sync "$folder" 2>/dev/null || true
    xdotool key Escape
    wait_closed "$main"

    xdotool windowactivate --sync "$main" 2>/dev/null || true
    xdotool key Escape
    wait "$pid" || echo "screenshots: vekvoxa ($lang) ended with exit code $?" >&2
    pid=""
done
