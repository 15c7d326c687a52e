#!/usr/bin/env bash
# End to end: the real vekvoxa on the demo game directory, on a private virtual X server, with a scratch
# settings folder. Its main window must appear with nothing else (no message box), its 3D view must show the
# model (pixels of the window read back, not only the background), and Escape must end the program with exit
# code 0.
#
# usage: e2e_escape.sh VEKVOXA GAME_DIR
# Exit 77 (skipped) when Xvfb, xdotool, ImageMagick's import or python3 is missing.
set -uo pipefail

vekvoxa=$1
game_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
title="Vek Voxa 1.0.0.7"

for tool in Xvfb xdotool import python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

# shellcheck source=../../scripts/xvfb.sh
source "$here/../../scripts/xvfb.sh"
config=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null; fi
    vv_xvfb_stop
    rm -rf "$config"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

list_windows() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        echo "  window $w: \"$(xdotool getwindowname "$w" 2>/dev/null)\""
    done
}

vv_xvfb_start || fail "no virtual X server"

XDG_CONFIG_HOME=$config LANGUAGE=en "$vekvoxa" --game-dir "$game_dir" &
pid=$!

# The first visible window of the process: the main window, unless a box came first.
main=""
for ((i = 0; i < 300; i++)); do
    main=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
    [ -n "$main" ] && break
    kill -0 "$pid" 2>/dev/null || fail "vekvoxa ended before showing a window"
    sleep 0.1
done
[ -n "$main" ] || fail "no window within 30 s"

# A box shown after the window would appear within a moment.
sleep 1
windows=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)
count=$(echo "$windows" | grep -c .)
name=$(xdotool getwindowname "$main")
if [ "$count" -ne 1 ] || [ "$name" != "$title" ]; then
    list_windows
    fail "expected exactly the main window \"$title\", found $count visible window(s)"
fi
echo "main window $main: \"$name\""

# The 3D view, read back from the screen: the default model (green and orange) turns above the overlay on the
# grey background (RGB 212, 208, 200). The rows between the menu bar and the overlay must show both.
import -silent -window "$main" -depth 8 "ppm:$config/window.ppm" || fail "the window could not be read back"
python3 - "$config/window.ppm" <<'PY' || fail "the 3D view shows no model"
import sys
data = open(sys.argv[1], "rb").read()
fields, pos = [], 0
while len(fields) < 4:  # P6, width, height, maxval, with comments and white space between
    while data[pos:pos + 1].isspace():
        pos += 1
    if data[pos:pos + 1] == b"#":
        pos = data.index(b"\n", pos)
        continue
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
pos += 1
assert fields[0] == b"P6" and fields[3] == b"255", fields
w, h = int(fields[1]), int(fields[2])
pixels = data[pos:pos + w * h * 3]
model = background = total = 0
for y in range(h * 12 // 100, h * 70 // 100):
    row = pixels[y * w * 3:(y + 1) * w * 3]
    for x in range(w):
        r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
        total += 1
        if max(r, g, b) - min(r, g, b) > 60:
            model += 1
        elif abs(r - 212) <= 4 and abs(g - 208) <= 4 and abs(b - 200) <= 4:
            background += 1
print(f"view: {model} model pixels, {background} background pixels of {total} ({w}x{h} window)")
sys.exit(0 if model >= total // 50 and background >= total // 4 else 1)
PY

xdotool windowfocus --sync "$main" 2>/dev/null
xdotool key --clearmodifiers Escape 2>/dev/null

for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    list_windows
    fail "vekvoxa still runs 10 s after Escape"
fi
wait "$pid"
code=$?
pid=""
[ "$code" -eq 0 ] || fail "exit code $code after Escape"
echo "PASS: Escape ended vekvoxa with exit code 0"
