#!/usr/bin/python3
"""cv2.LUT timed on request, for colour_bench: the peer of the colour lookup pass.

Reads lines "width height threads" on standard input; for each, applies the correction's one
8-bit curve (levels 0.1 to 0.9 and gamma 1.8, the same for every channel, as the pass it is timed
against) to a frame of that size with cv2.LUT on that many threads, once, and prints the
microseconds it took. One curve for every channel is a one-channel table over the frame seen as
one channel three times as wide: cv2.LUT's fast path, where a three-channel table is its slow
one. Frames and tables are made once per size,
so a request times the pass alone; the caller alternates requests with its own passes. A line
"dump width height path" writes the last output of that size to the file, for the caller to
compare with its own.
"""
import sys
import time

import cv2
import numpy as np

frames = {}


def frame(w, h):
    if (w, h) not in frames:
        i = np.arange(w * h * 3, dtype=np.uint64)
        src = ((i * 2654435761) >> 13).astype(np.uint8).reshape(h, w * 3)
        x = np.arange(256) / 255.0
        lut = np.clip(np.round(255 * np.clip((x - 0.1) / 0.8, 0, 1) ** (1 / 1.8)), 0,
                      255).astype(np.uint8)
        frames[(w, h)] = (src, lut, np.empty_like(src))
    return frames[(w, h)]


for line in sys.stdin:
    if line.startswith("dump "):  # "dump width height path": the last output, for the check
        _, w, h, path = line.split()
        frame(int(w), int(h))[2].tofile(path)
        print("0", flush=True)
        continue
    w, h, threads = (int(v) for v in line.split())
    cv2.setNumThreads(threads)
    src, lut, dst = frame(w, h)
    t0 = time.perf_counter()
    cv2.LUT(src, lut, dst=dst)
    t1 = time.perf_counter()
    print(f"{(t1 - t0) * 1e6:.1f}", flush=True)
