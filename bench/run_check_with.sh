#!/usr/bin/env bash
# `vekvoxa-cli check DIR --with MODDIR` on the 200-file / 100,000-model directory of bench_catalogue with a
# 2,000-model mod (2 XLI files, 20 X-files with a texture each), against `check DIR` and `check MODDIR` run one
# after the other; medians of 7 runs, and the ratio (the target is at most 1.3).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${TMPDIR:-/tmp}/vekvoxa-bench-game"
mod="${TMPDIR:-/tmp}/vekvoxa-bench-mod"
cli=build/release/bin/vekvoxa-cli
# bench_catalogue writes the game directory on its first use.
build/release/bin/bench_catalogue --benchmark_filter=BM_WcWords --benchmark_min_time=0.01 >/dev/null
rm -rf "$mod"
python3 - "$mod" <<'PY'
import os, sys
mod = sys.argv[1]
os.makedirs(os.path.join(mod, "scenes", "xfiles"))
os.makedirs(os.path.join(mod, "scenes", "textures"))
mesh = ('xof 0303txt 0032\nMesh {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n'
        ' MeshMaterialList {\n  1;\n  1;\n  0;;\n  Material {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n'
        '   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n   TextureFilename { "scenes\\\\textures\\\\mod_%d.bmp"; }\n  }\n }\n}\n')
for k in range(20):
    open(os.path.join(mod, "scenes", "xfiles", "mod_%d.x" % k), "w").write(mesh % k)
    open(os.path.join(mod, "scenes", "textures", "mod_%d.dds" % k), "wb").write(b"DDS " + bytes(124))
ident = 500000
for f in range(2):
    lines = ["1", "1000"]
    for k in range(1000):
        ident += 1
        if k % 3:
            lines += ["HOUSE_TYPE\t%d\tmod_%d.x\t0.5\tMod_Model_%d" % (ident, k % 20, ident),
                      "\tscenes\\textures\\mod_%d.bmp" % (k % 20), "\t-", "\t200", "\t100", "\t1"]
        else:
            lines += ["ENGINE_TYPE\t%d\tmod_%d.x\t0.5\tMod_Model_%d" % (ident, k % 20, ident),
                      "\tRef_%d" % ident, "\t0", "\t120", "\t8", "\t1"]
    open(os.path.join(mod, "mod_set_%d.xli" % f), "w", newline="").write("\r\n".join(lines) + "\r\n")
PY
ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s%N); echo $(((t1 - t0) / 1000)); }
both() { "$cli" check "$dir" >/dev/null 2>&1 || true; "$cli" check "$mod" >/dev/null 2>&1 || true; }
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
with=$(for _ in 1 2 3 4 5 6 7; do ms "$cli" check "$dir" --with "$mod"; done | median)
apart=$(for _ in 1 2 3 4 5 6 7; do ms both; done | median)
echo "check --with ${with} us, check DIR + check MODDIR ${apart} us, ratio $(awk -v a="$with" -v b="$apart" 'BEGIN {printf "%.2f", a / b}')"
