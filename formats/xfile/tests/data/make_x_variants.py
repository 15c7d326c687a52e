#!/usr/bin/env python3
"""Writes the binary and compressed forms of text .x fixtures.

For each text file NAME.x given, writes NAME_bin.x (binary, 32-bit floats), NAME_bin64.x (binary, 64-bit floats),
NAME_tzip.x (compressed text) and NAME_bzip.x (compressed binary) beside it. Numbers written with a '.' or an
exponent become float lists, the others integer lists; runs of numbers of one kind share one list, as exporters
write them. Compressed files use small chunks so that the deflate history crosses chunk boundaries.

Usage: make_x_variants.py x/box.x x/triangle.x ...
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts"))
from xfile_encoder import mszip, text_to_binary  # noqa: E402  (the generators' one .x encoder)


def main():
    for path in sys.argv[1:]:
        data = open(path, "rb").read()
        if data[8:12] != b"txt ":
            raise SystemExit(path + " is not a text .x file")
        version, body = data[4:8], data[16:]
        binary32 = text_to_binary(body, False)
        stem = path[:-2]
        variants = {
            "_bin.x": b"xof " + version + b"bin 0032" + binary32,
            "_bin64.x": b"xof " + version + b"bin 0064" + text_to_binary(body, True),
            "_tzip.x": mszip(b"xof " + version + b"tzip0032", body),
            "_bzip.x": mszip(b"xof " + version + b"bzip0032", binary32),
        }
        for suffix, content in variants.items():
            with open(stem + suffix, "wb") as f:
                f.write(content)


if __name__ == "__main__":
    main()
