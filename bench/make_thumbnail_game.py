#!/usr/bin/env python3
"""Makes a game directory for the thumbnails benchmark (Python 3 standard library and the sample generators).

    python3 bench/make_thumbnail_game.py OUTDIR [--models 5000] [--xfiles 500] [--seed 1] [--xli-only]

OUTDIR gets XLI files of 500 entries each (vehicles and objects, in turn), their models spread over the X-files
(model i uses X-file i modulo the count), and in scenes/xfiles the X-files: closed surfaces of 2,000 to 20,000
triangles, each at its own size and distance from the origin, half written as text and half as binary, with one
or two materials whose textures ("scenes\\textures\\texNN.bmp", read as ..\\TEXTURES\\TEXNN.DDS) are 40 DDS files
in scenes/textures (DXT1 128x128 and A8R8G8B8 256x256). Everything is made anew; nothing is meant to be committed.
With --xli-only only the XLI files are written (a catalogue of another size over the same scenes folder).
"""

import argparse
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "scripts"))
from make_dds import write_dds  # noqa: E402
from make_models import Mesh, binary_x, text_x  # noqa: E402

TEXTURES = 40


def texture_rgba(n, size):
    rnd = random.Random(n)
    base = [rnd.randrange(40, 256) for _ in range(3)]
    out = bytearray()
    for y in range(size):
        for x in range(size):
            stripe = ((x + y * (n % 3)) // (4 + n % 7)) % 2
            out += bytes((base[0] // (1 + stripe), base[1], base[2] // (2 - stripe), 255))
    return bytes(out)


def surface(triangles, rnd):
    """A lumpy closed tube of about `triangles` triangles (rows x columns grid, two triangles per cell)."""
    cols = 64
    rows = max(2, triangles // (2 * cols))
    scale = 10 ** rnd.uniform(-1, 2)
    offset = [rnd.uniform(-500, 500) for _ in range(3)]
    lumps = [rnd.uniform(0.05, 0.3) for _ in range(3)]
    m = Mesh()
    textured = rnd.random() < 0.5
    mats = [m.material("Skin", (1, 1, 1, 1), "scenes\\textures\\tex%02d.bmp" % rnd.randrange(TEXTURES))]
    if textured:
        mats.append(m.material("Band", (0.8, 0.7, 0.6, 1), "scenes\\textures\\tex%02d.bmp" % rnd.randrange(TEXTURES)))
    for j in range(rows + 1):
        v = j / rows
        phi = math.pi * v
        for i in range(cols + 1):
            u = i / cols
            theta = 2 * math.pi * u
            r = 1 + lumps[0] * math.sin(3 * theta) + lumps[1] * math.cos(5 * phi) + lumps[2] * math.sin(theta + phi)
            n = (math.sin(phi) * math.cos(theta), math.sin(phi) * math.sin(theta), math.cos(phi))
            p = tuple(offset[k] + scale * r * n[k] * (1.6 if k == 2 else 1) for k in range(3))
            m.vertex(p, n, (u * 4, v * 4))
    for j in range(rows):
        for i in range(cols):
            a = j * (cols + 1) + i
            b, c, d = a + 1, a + cols + 1, a + cols + 2
            mat = mats[(j * len(mats)) // rows]
            m.face([a, c, b], mat)
            m.face([b, c, d], mat)
    return m


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--models", type=int, default=5000)
    ap.add_argument("--xfiles", type=int, default=500)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--xli-only", action="store_true")
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    xdir = os.path.join(args.outdir, "scenes", "xfiles")
    tdir = os.path.join(args.outdir, "scenes", "textures")
    os.makedirs(args.outdir, exist_ok=True)
    for n in range(0 if args.xli_only else TEXTURES):
        os.makedirs(tdir, exist_ok=True)
        size, fmt = (128, "DXT1") if n % 2 == 0 else (256, "A8R8G8B8")
        write_dds(os.path.join(tdir, "tex%02d.dds" % n), size, size, texture_rgba(n, size), fmt)
    for k in range(0 if args.xli_only else args.xfiles):
        os.makedirs(xdir, exist_ok=True)
        m = surface(rnd.randrange(2000, 20001), rnd)
        data = text_x(m, "Shape%d" % k) if k % 2 == 0 else binary_x(m, "Shape%d" % k)
        with open(os.path.join(xdir, "shape%04d.x" % k), "wb") as f:
            f.write(data)
    per_file = 500
    for f in range((args.models + per_file - 1) // per_file):
        first, last = f * per_file, min(args.models, (f + 1) * per_file)
        lines = ["0", str(last - first)]
        for i in range(first, last):
            xfile = "shape%04d.x" % (i % args.xfiles)
            if i % 2 == 0:
                lines += ["ENGINE_TYPE\t%d\t%s\t0.5\tLoco_%d" % (100000 + i, xfile, i), "\tRef_%d" % i, "\t0",
                          "\t120", "\t8", "\t0"]
            else:
                lines += ["HOUSE_TYPE\t%d\t%s\t0.5\tHouse_%d" % (100000 + i, xfile, i),
                          "\tscenes\\textures\\tex00.bmp", "\t-", "\t200", "\t100", "\t0"]
        with open(os.path.join(args.outdir, "bench_%03d.xli" % f), "wb") as out:
            out.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))


if __name__ == "__main__":
    main()
