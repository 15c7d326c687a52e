#!/usr/bin/env bash
# The window program against the least a Qt program with an OpenGL view costs (bench_qt_baseline: a 640 x 480
# main window, a menu bar, a GL widget that only clears, 60 repaints a second), both on one private Xvfb:
#  (a) launch to the mapped main window, median of RUNS starts;
#  (b) processor time (user + system, all threads, from /proc/PID/stat) over SECONDS while the window shows and,
#      in vekvoxa, the default model turns on the demo game directory.
# Prints the ratios against the targets: launch at most 1.5x, processor time at most 1.3x.
#
# usage: bench/run_window.sh   (RUNS=10 SECONDS_CPU=10 by default; BENCH_BIN names the folder of the programs)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BENCH_BIN:-build/release/bin}
runs=${RUNS:-10}
cpu_seconds=${SECONDS_CPU:-10}

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || {
        echo "run_window: $tool is missing (scripts/setup.sh installs it); skipped"
        exit 0
    }
done

source scripts/xvfb.sh
config=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    vv_xvfb_stop
    rm -rf "$config"
}
trap cleanup EXIT
vv_xvfb_start

baseline=("$bin/bench_qt_baseline")
ours=("$bin/vekvoxa" --game-dir samples/game)
export XDG_CONFIG_HOME=$config LANGUAGE=en

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Starts the program "$@" in the background (pid in $pid) and waits for its first visible window; prints the
# milliseconds from the start to that window.
start_and_wait() {
    local t0 i
    t0=$(now_ms)
    "$@" >/dev/null 2>&1 &
    pid=$!
    for ((i = 0; i < 3000; i++)); do
        if [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ]; then
            echo $(($(now_ms) - t0))
            return 0
        fi
        sleep 0.005
    done
    echo "run_window: no window from $1" >&2
    return 1
}

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

launch_median() {
    local i
    for ((i = 0; i < runs; i++)); do
        start_and_wait "$@"
        stop
    done | median
}

# Processor time in clock ticks of the process $1 (user + system).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Share of one core that "$@" uses over $cpu_seconds, after a second to settle.
cpu_share() {
    local a b
    start_and_wait "$@" >/dev/null
    sleep 1
    a=$(cpu_ticks "$pid")
    sleep "$cpu_seconds"
    b=$(cpu_ticks "$pid")
    stop
    awk -v d=$((b - a)) -v hz="$(getconf CLK_TCK)" -v s="$cpu_seconds" 'BEGIN { printf "%.3f", d / hz / s }'
}

# One start of each first: the disk cache and the shader caches warm.
start_and_wait "${baseline[@]}" >/dev/null && stop
start_and_wait "${ours[@]}" >/dev/null && stop

launch_base=$(launch_median "${baseline[@]}")
launch_ours=$(launch_median "${ours[@]}")
cpu_base=$(cpu_share "${baseline[@]}")
cpu_ours=$(cpu_share "${ours[@]}")

awk -v lb="$launch_base" -v lo="$launch_ours" -v cb="$cpu_base" -v co="$cpu_ours" -v n="$runs" -v s="$cpu_seconds" 'BEGIN {
    printf "window launch to mapped main window (median of %d): baseline %d ms, vekvoxa %d ms, ratio %.2f (target <= 1.5)\n",
        n, lb, lo, lo / lb
    printf "window processor time over %d s: baseline %.3f core, vekvoxa %.3f core, ratio %.2f (target <= 1.3)\n",
        s, cb, co, co / cb
}'
