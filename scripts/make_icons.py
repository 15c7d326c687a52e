#!/usr/bin/env python3
"""Draws Vek Voxa's program icon (Python 3 standard library only).

    python3 scripts/make_icons.py            writes resources/icons/vekvoxa-{16,32,128}.png
    python3 scripts/make_icons.py --check    exit code 1 when a committed icon's pixels differ from what this
                                             script draws (compared after decompression, so another zlib's
                                             output still counts as the same icon)

The motif: a railway track seen from above whose two rails run together into a "V", with wooden sleepers
between them, on a rounded blue tile. The shape is described in unit coordinates and drawn at each size with
4 x 4 samples per pixel, so the small sizes keep smooth edges. 32 x 32 is the large program icon (resource 107,
also in the About box), 16 x 16 the small one (108, the window caption), 128 x 128 the desktop icon.
Each file is an 8-bit RGBA PNG (32 bits per pixel) with a transparent surround; the output is byte-for-byte
reproducible.
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ICON_DIR = os.path.join(ROOT, "resources", "icons")
SIZES = (16, 32, 128)
SAMPLES = 4  # per pixel and axis

TILE_TOP = (58, 110, 178)
TILE_BOTTOM = (22, 52, 104)
TILE_EDGE = (12, 30, 64)
RAIL = (226, 230, 238)
RAIL_EDGE = (40, 44, 56)
SLEEPER = (156, 102, 52)
SLEEPER_EDGE = (86, 52, 22)

# The two rails: from the top corners of the tile down to the point of the "V".
LEFT_RAIL = ((0.20, 0.14), (0.50, 0.84))
RIGHT_RAIL = ((0.80, 0.14), (0.50, 0.84))


def segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def rail_x(rail, y):
    (ax, ay), (bx, by) = rail
    return ax + (bx - ax) * (y - ay) / (by - ay)


def inside_rounded_square(x, y, margin, radius):
    lo, hi = margin, 1.0 - margin
    if x < lo or x > hi or y < lo or y > hi:
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return math.hypot(x - cx, y - cy) <= radius


def sample(x, y, size):
    """The colour (r, g, b, a) of the icon at unit point (x, y) for an icon of `size` pixels."""
    pixel = 1.0 / size
    # Fine strokes must stay at least about a pixel wide; the small icon draws without outlines, which would
    # only grey its one-pixel strokes.
    small = size <= 16
    rail_half = max(0.045, 0.6 * pixel)
    edge = 0.0 if small else max(0.018, 0.5 * pixel)
    sleeper_half = max(0.030, 0.55 * pixel)
    sleepers = 3 if small else 4

    if not inside_rounded_square(x, y, 0.02, 0.16):
        return (0, 0, 0, 0)
    if not inside_rounded_square(x, y, 0.02 + edge, 0.16 - edge):
        colour = TILE_EDGE
    else:
        t = (y - 0.02) / 0.96
        colour = tuple(round(TILE_TOP[i] + (TILE_BOTTOM[i] - TILE_TOP[i]) * t) for i in range(3))

    # Sleepers: evenly spaced between the top of the rails and shortly above the point, reaching a little beyond
    # both rails.
    top, bottom = 0.24, 0.68
    for k in range(sleepers):
        sy = top + (bottom - top) * k / (sleepers - 1)
        left = rail_x(LEFT_RAIL, sy) - 0.07
        right = rail_x(RIGHT_RAIL, sy) + 0.07
        if left <= x <= right and abs(y - sy) <= sleeper_half:
            inner = left + edge <= x <= right - edge and abs(y - sy) <= sleeper_half - edge * 0.8
            colour = SLEEPER if inner else SLEEPER_EDGE

    d = min(segment_distance(x, y, *LEFT_RAIL), segment_distance(x, y, *RIGHT_RAIL))
    if d <= rail_half:
        colour = RAIL if d <= rail_half - edge else RAIL_EDGE
    return colour + (255,)


def draw(size):
    """Rows of RGBA bytes, top to bottom."""
    rows = []
    n = SAMPLES * SAMPLES
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    r, g, b, a = sample(x, y, size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3]
            if alpha == 0:
                row += bytes(4)
            else:
                row += bytes((round(acc[0] / alpha), round(acc[1] / alpha), round(acc[2] / alpha), round(alpha / n)))
        rows.append(bytes(row))
    return rows


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def encode_png(size, rows):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8 bits per channel, RGBA, no interlace
    raw = b"".join(b"\x00" + row for row in rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(raw, 9)) +
            png_chunk(b"IEND", b""))


def png_image(data):
    """The IHDR fields and the decompressed image data of a PNG file, or None when it is no PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    header, idat, at = None, b"", 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    try:
        return header, zlib.decompress(idat)
    except zlib.error:
        return None


def icon_path(size):
    return os.path.join(ICON_DIR, "vekvoxa-%d.png" % size)


def main(argv):
    check = "--check" in argv[1:]
    differing = []
    for size in SIZES:
        data = encode_png(size, draw(size))
        path = icon_path(size)
        if check:
            try:
                with open(path, "rb") as f:
                    if png_image(f.read()) != png_image(data):
                        differing.append(path)
            except OSError:
                differing.append(path)
        else:
            os.makedirs(ICON_DIR, exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            print(path)
    for path in differing:
        print("differs from the drawing: " + path, file=sys.stderr)
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
