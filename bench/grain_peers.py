#!/usr/bin/env python3
"""The grain removal's like-for-like peer in OpenCV, on as many threads as asked: per channel
the node's own work on a packed 8-bit RGB frame: the edge map (central differences across and
down, saturated), the two Gaussians of the node's 17 taps (radius 20: exp(-d^2 / 1.6^2)) over
the edge map and over the front, and the node's blend out = (L F + (255 - L) S + 127) / 255 with
L a table of the smoothed edges. Prints the best time of n runs in milliseconds.

    grain_peers.py frame.rgb width height threads [runs]"""
import sys
import time

import cv2
import numpy as np

path, w, h, threads = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
runs = int(sys.argv[5]) if len(sys.argv) > 5 else 5
cv2.setNumThreads(threads)
front = np.fromfile(path, np.uint8)[:w * h * 3].reshape(h, w, 3)
x = 0.01 * 20 * 8
taps = np.exp(-((np.arange(17) - 8.0) ** 2) / (x * x)).astype(np.float32)
taps /= taps.sum()
# Edge strength to the front's weight: strong edges keep the front.
table = np.clip(np.arange(256) * 4, 0, 255).astype(np.uint8)
edges = np.zeros_like(front)
down = np.zeros_like(front)


def run():
    edges[:, 1:-1] = cv2.absdiff(front[:, 2:], front[:, :-2])
    down[1:-1] = cv2.absdiff(front[2:], front[:-2])
    e = cv2.add(edges, down)
    e = cv2.sepFilter2D(e, -1, taps, taps, borderType=cv2.BORDER_REFLECT_101)
    s = cv2.sepFilter2D(front, -1, taps, taps, borderType=cv2.BORDER_REFLECT_101)
    weight = cv2.LUT(e, table)
    kept = cv2.multiply(front, weight, dtype=cv2.CV_16U)
    smooth = cv2.multiply(s, cv2.bitwise_not(weight), dtype=cv2.CV_16U)
    return cv2.convertScaleAbs(cv2.add(cv2.add(kept, smooth), 127), alpha=1 / 255)


best = 1e30
for _ in range(runs):
    t = time.perf_counter()
    run()
    best = min(best, time.perf_counter() - t)
print(f"{best * 1000:.3f}")
