#!/usr/bin/env python3
"""The keyer benchmark's peers: the same RGB key (a range table per channel with tolerance and
softness, the largest of the three, the level table) written with OpenCV (cv2.LUT at 8 bits,
cv2.inRange-style range tests at 12 bits; cv2.erode and cv2.blur for the full key, on all its
threads) or with vectorised numpy. Prints the best time of n runs in milliseconds.

    keyer_peers.py opencv|numpy width height bits plain|full [runs]"""
import sys
import time

import numpy as np

peer, w, h, bits, mode = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
runs = int(sys.argv[6]) if len(sys.argv) > 6 else 7
lmt = 255 if bits == 8 else 4095
k = 1 if bits == 8 else 4095 / 255
i = np.arange(w * h, dtype=np.uint64)
n = ((i * 2654435761) & 0xFFFFFFFF) >> 24
subject = ((i % w) > w // 3) & ((i % w) < 2 * w // 3)
rgb = np.stack([np.where(subject, 180 + (n & 63), 20 + (n & 15)),
                np.where(subject, 140 + (n & 31), 40 + (n & 15)),
                np.where(subject, 100 + (n & 31), 190 + (n & 31))], -1)
img = (rgb.astype(np.uint8) if bits == 8 else (rgb * 16).astype(np.uint16)).reshape(h, w, 3)
key = [28 * k, 48 * k, 205 * k]
tables = []
for c in range(3):
    a, b, cc, d = int(key[c] - 45 * k), int(key[c] - 15 * k), int(key[c] + 15 * k), int(key[c] + 45 * k)
    x = np.arange(lmt + 1)
    t = np.where(x < b, np.where(x > a, (b - x) * (lmt / (b - a)), lmt),
                 np.where(x <= cc, 0, np.where(x < d, (x - cc) * (lmt / (d - cc)), lmt)))
    tables.append(t.astype(np.uint8 if bits == 8 else np.uint16))
level = np.arange(lmt + 1).astype(np.uint8 if bits == 8 else np.uint16)

if peer == "opencv":
    import cv2
    cv2.setNumThreads(0 if False else -1)
    kernel = np.ones((5, 5), np.uint8)

    def run():
        if bits == 8:
            ch = cv2.split(img)
            m = cv2.max(cv2.max(cv2.LUT(ch[0], tables[0]), cv2.LUT(ch[1], tables[1])),
                        cv2.LUT(ch[2], tables[2]))
            m = cv2.LUT(m, level)
        else:
            lo = np.array([int(key[c] - 15 * k) * 16 for c in range(3)], np.uint16)
            hi = np.array([int(key[c] + 15 * k) * 16 for c in range(3)], np.uint16)
            m = cv2.bitwise_not(cv2.inRange(img, lo, hi))
        if mode == "full":
            m = cv2.erode(m, kernel)
            m = cv2.blur(m, (5, 5))
        return m
else:
    def run():
        p = img if bits == 8 else img >> 4
        m = np.maximum(np.maximum(tables[0][p[..., 0]], tables[1][p[..., 1]]), tables[2][p[..., 2]])
        return level[m]

best = 1e30
for _ in range(runs):
    t = time.perf_counter()
    run()
    best = min(best, time.perf_counter() - t)
print(f"{best * 1000:.3f}")
