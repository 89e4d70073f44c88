#!/usr/bin/env python3
"""The difference benchmark's peer: the same RGB matte with OpenCV on n threads (all without
n): absolute differences (cv2.absdiff), each channel through its tolerance and softness ramp
(cv2.LUT), the channel maximum, then the gain and lift table (cv2.LUT). Prints the best time of
the runs in milliseconds.

    difference_peer.py width height [runs] [threads]"""
import sys
import time

import cv2
import numpy as np

w, h = int(sys.argv[1]), int(sys.argv[2])
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 9
cv2.setNumThreads(int(sys.argv[4]) if len(sys.argv) > 4 else -1)
i = np.arange(w * h * 3, dtype=np.uint64)
n = ((i * 2654435761) & 0xFFFFFFFF) >> 24
back = (40 + (n & 31)).astype(np.uint8)
x = (i // 3) % w
front = np.where((x > w // 3) & (x < 2 * w // 3), 150 + (n & 63), back).astype(np.uint8)
front, back = front.reshape(h, w, 3), back.reshape(h, w, 3)
v = np.arange(256)
ramp = np.where(v <= 20, 0, np.where(v > 60, 255, ((v - 20) * (255 / 40)).astype(int)))
ramp = ramp.astype(np.uint8).reshape(256, 1)
gain = np.arange(256, dtype=np.uint8).reshape(256, 1)
best = 1e9
for _ in range(runs):
    t = time.perf_counter()
    d = cv2.absdiff(front, back)
    m = cv2.LUT(d, ramp)
    c = cv2.split(m)
    out = cv2.LUT(cv2.max(cv2.max(c[0], c[1]), c[2]), gain)
    best = min(best, (time.perf_counter() - t) * 1e3)
print(f"{best:.3f}")
