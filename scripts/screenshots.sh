#!/usr/bin/env bash
# The screenshots of docs/screenshots/: for German, English and Brazilian Portuguese, the main window on the demo
# game directory, the About box, the game directory's folder browser, the three XLI dialogs and the gallery, each cut to its window with the window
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
    sleep "${settle:-0.7}" # the window manager's frame and a few frames of the model (the gallery: its pictures)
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

# Opens a window from the menu bar by keys (`keys` after the File menu has opened), shoots it and closes it: by
# Escape, or with `close` set to "frame", through the window manager (Alt+F4 on the active window), as the XLI
# dialogs ignore Escape.
shoot_from_menu() { # main-window file close keys...
    local main=$1 file=$2 close=$3 w
    shift 3
    open_file_menu "$main"
    xdotool key --delay 250 "$@"
    w=$(wait_new_window "$main")
    shoot "$w" "$file"
    xdotool windowactivate --sync "$w" 2>/dev/null || true
    if [ "$close" = frame ]; then xdotool key alt+F4; else xdotool key Escape; fi
    wait_closed "$main"
}

for lang in de en pt_BR; do
    config="$work/config-$lang"
    mkdir -p "$config"
    XDG_CONFIG_HOME=$config XDG_CACHE_HOME="$work/cache-$lang" LANGUAGE=$lang "$vekvoxa" --game-dir "$work/Vek" &
    pid=$!
    main=$(wait_new_window "")
    sleep 1                     # the window manager's frame
    wait_for_model_angle 0.3    # the "VV" from the front, a little turned
    import -silent -frame -window "$main" "$out/$lang-main.png"
    echo "screenshots: $out/$lang-main.png"

    # Info... is the menu bar's third entry, a command of its own: from the open File menu two steps right
    # highlight it, and Return chooses it.
    shoot_from_menu "$main" "$out/$lang-about.png" key Right Right Return
    # File's first item: the game directory's folder browser.
    shoot_from_menu "$main" "$out/$lang-folder.png" key Down Return
    # The XLI menu (one step right): XLI Information, Create new XLI file, Check duplicated IDs.
    shoot_from_menu "$main" "$out/$lang-xli-info.png" frame Right Return
    shoot_from_menu "$main" "$out/$lang-xli-create.png" frame Right Down Return
    shoot_from_menu "$main" "$out/$lang-xli-duplicates.png" frame Right Down Down Return
    # The XLI menu's last item (one step up from its first): the gallery, shot once its pictures are drawn.
    settle=3 shoot_from_menu "$main" "$out/$lang-gallery.png" frame Right Up Return

    xdotool windowactivate --sync "$main" 2>/dev/null || true
    xdotool key Escape
    wait "$pid" || echo "screenshots: vekvoxa ($lang) ended with exit code $?" >&2
    pid=""
done
