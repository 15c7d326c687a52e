# A private virtual X server for scripts that show windows (sourced, not run): the end-to-end test, the
# screenshots, the window benchmark and CI.
#
#   source scripts/xvfb.sh
#   vv_xvfb_start || exit 1     # sets DISPLAY and VV_XVFB_PID
#   ...
#   vv_xvfb_stop
#
# The server picks a free display number itself (-displayfd), so several can run side by side, with or without
# a DISPLAY already set.

VV_XVFB_PID=""

# Starts Xvfb with one 1280x1024x24 screen (or $1) and waits (up to 10 s) until it accepts connections.
vv_xvfb_start() {
    local screen=${1:-1280x1024x24}
    local fdfile
    fdfile=$(mktemp) || return 1
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
    VV_XVFB_PID=$!
    local i
    for ((i = 0; i < 200; i++)); do
        if grep -q '^[0-9][0-9]*$' "$fdfile" 2>/dev/null; then
            export DISPLAY=":$(head -n1 "$fdfile")"
            rm -f "$fdfile"
            return 0
        fi
        if ! kill -0 "$VV_XVFB_PID" 2>/dev/null; then break; fi
        sleep 0.05
    done
    rm -f "$fdfile"
    echo "xvfb: the virtual X server did not start" >&2
    vv_xvfb_stop
    return 1
}

vv_xvfb_stop() {
    if [ -n "$VV_XVFB_PID" ]; then
        kill "$VV_XVFB_PID" 2>/dev/null
        wait "$VV_XVFB_PID" 2>/dev/null
        VV_XVFB_PID=""
    fi
    return 0
}
