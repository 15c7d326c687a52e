#!/usr/bin/env bash
# The gallery on 5,000 models over 500 X-files (the thumbnails benchmark's game directory): the time the window
# takes to fill, to its first and its last picture, and the longest wait of the event loop meanwhile, first with
# nothing cached, then with every picture in the cache. The game directory is generated once into
# $THUMBS_BENCH_DIR (default /tmp/vv-bench-thumbs), shared with run_thumbnails.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BENCH_BIN:-build/release/bin}/bench_gallery
root=${THUMBS_BENCH_DIR:-/tmp/vv-bench-thumbs}
game=$root/game5000
if [ ! -d "$game" ]; then
  echo "generating $game (500 X-files, 5,000 models) ..." >&2
  python3 bench/make_thumbnail_game.py "$game" --models 5000 --xfiles 500
fi
QT_QPA_PLATFORM=offscreen "$bin" "$game"
