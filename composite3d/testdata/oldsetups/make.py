#!/usr/bin/env python3
# Writes the old binary 3D setups the tests read: a 124-byte big-endian header (magic 0xFBF1,
# two unchecked bytes, float version, then current frame, frame count, anti-aliasing level,
# softness, quick resolution, play lock, motion blur, samples as 32-bit integers, the shutter as
# a float, 80 bytes not interpreted).
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))


def header(version=3.5, current=3, frames=10, aa=2, soft=2, quick=8, lock=1, blur=1, samples=60,
           shutter=5.0, magic=0xFBF1):
    h = struct.pack(">HHfiiiiiiiif", magic, 0, version, current, frames, aa, soft, quick, lock, blur,
                    samples, shutter)
    return h + bytes(124 - len(h))


def write(name, data):
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)


write("samples60.action", header())
write("samples7.action", header(samples=7, shutter=9.0, blur=3))
write("version3.action", header(version=3.0))
write("short.action", header()[:40])
sys.exit(0)
