#!/usr/bin/python3
"""Frames for the EDL assembly test, and the dissolve it checks, read and written on their own.

  assembly_frames.py make DIR PREFIX FIRST COUNT WIDTH HEIGHT SEED
      writes DIR/PREFIX_0001.sgi ... (8-bit RGB, uncompressed): picture i carries the count
      FIRST + i - 1 as a little-endian 32-bit word in the first four bytes of its bottom row
      (red, green, blue of its first pixel and red of its second), and a pattern of its own
      everywhere else.
  assembly_frames.py dissolve WIDTH HEIGHT LENGTH OUT_1 IN_1 GOT_1 ... OUT_n IN_n GOT_n
      checks frame k of n raw frames (RGB, rows as the framestore keeps them) of a dissolve of
      LENGTH frames against the additive dissolve of the outgoing and incoming frames:
      out - trunc(out w) + trunc(in w), w = (1 - cos(pi (k + 1) / (LENGTH + 1))) / 2;
      prints the largest difference and exits 1 when it is more than one level.
"""
import math
import struct
import sys

import numpy as np


def pattern(width, height, seed, count):
    y, x = np.mgrid[0:height, 0:width]
    rgb = np.empty((height, width, 3), np.uint8)
    rgb[..., 0] = (x * 3 + y + seed * 7) & 255
    rgb[..., 1] = ((x ^ (y * 2)) + seed * 13) & 255
    rgb[..., 2] = (x + y * 5 + count * 11) & 255
    rgb.reshape(-1)[:4] = np.frombuffer(struct.pack("<i", count), np.uint8)
    return rgb  # row 0 is the bottom row


def write_sgi(path, rgb):
    height, width, _ = rgb.shape
    header = struct.pack(">hbbHHHHii4s80si", 474, 0, 1, 3, width, height, 3, 0, 255, b"",
                         b"assembly", 0)
    with open(path, "wb") as f:
        f.write(header.ljust(512, b"\0"))
        f.write(np.ascontiguousarray(rgb.transpose(2, 0, 1)).tobytes())


def make(args):
    directory, prefix = args[0], args[1]
    first, count, width, height, seed = map(int, args[2:7])
    for i in range(count):
        write_sgi("%s/%s_%04d.sgi" % (directory, prefix, i + 1),
                  pattern(width, height, seed, first + i))


def dissolve(args):
    width, height, length = map(int, args[:3])
    files = args[3:]
    worst = 0
    for k in range(len(files) // 3):
        out, inc, got = (np.fromfile(f, np.uint8)[:width * height * 3].astype(np.int32)
                         for f in files[3 * k:3 * k + 3])
        w = np.float32((1 - math.cos(math.pi * (k + 1) / (length + 1))) / 2)
        expected = out - (out * w).astype(np.int32) + (inc * w).astype(np.int32)
        worst = max(worst, int(np.abs(expected - got).max()))
    print("largest difference", worst)
    return 0 if worst <= 1 else 1


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2:])
        sys.exit(0)
    sys.exit(dissolve(sys.argv[2:]))
