#!/usr/bin/env python3
"""The keyer benchmark's peers: the same RGB key written with OpenCV on the same number of
threads as the keyer, or with vectorised numpy. The key is a range per channel with tolerance
and softness ramps, the largest of the three, then the level table: at 8 bits cv2.LUT per
channel; at 12 bits (samples in 16-bit words) the ramps computed with absdiff, subtract and
scale, as OpenCV has no 16-bit table. The full key adds what the keyer's full key does: a 5x5
erode, a 5x5 box blur of the matte and the garbage mask, a filled polygon (the same four
corners) laid over the matte. Prints the best time of n runs in milliseconds.

    keyer_peers.py opencv|numpy width height bits plain|full threads [runs]"""
import sys

import numpy as np

sys.dont_write_bytecode = True  # no cache beside the sources
from peertime import print_best_ms  # noqa: E402

peer, w, h, bits, mode = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
threads = int(sys.argv[6]) if len(sys.argv) > 6 else 1
runs = int(sys.argv[7]) if len(sys.argv) > 7 else 7
lmt = 255 if bits == 8 else 4095
k = 1 if bits == 8 else 4095 / 255
i = np.arange(w * h, dtype=np.uint64)
n = ((i * 2654435761) & 0xFFFFFFFF) >> 24
subject = ((i % w) > w // 3) & ((i % w) < 2 * w // 3)
rgb = np.stack([np.where(subject, 180 + (n & 63), 20 + (n & 15)),
                np.where(subject, 140 + (n & 31), 40 + (n & 15)),
                np.where(subject, 100 + (n & 31), 190 + (n & 31))], -1)
# At 12 bits the same picture in 12-bit values (the key, tolerance and softness scaled alike),
# held in 16-bit words with the value in the top 12 bits, as the keyer's frames hold them.
img = (rgb.astype(np.uint8) if bits == 8 else
       (np.round(rgb * k) * 16).astype(np.uint16)).reshape(h, w, 3)
key = [28 * k, 48 * k, 205 * k]
tol, soft = 15 * k, 30 * k
tables = []
for c in range(3):
    a, b, cc, d = int(key[c] - tol - soft), int(key[c] - tol), int(key[c] + tol), int(key[c] + tol + soft)
    x = np.arange(lmt + 1)
    t = np.where(x < b, np.where(x > a, (b - x) * (lmt / (b - a)), lmt),
                 np.where(x <= cc, 0, np.where(x < d, (x - cc) * (lmt / (d - cc)), lmt)))
    tables.append(t.astype(np.uint8 if bits == 8 else np.uint16))
level = np.arange(lmt + 1).astype(np.uint8 if bits == 8 else np.uint16)
corners = np.array([[10, 10], [w - 10, 20], [w - 30, h - 10], [20, h - 40]], np.int32)

if peer == "opencv":
    import cv2
    cv2.setNumThreads(threads)
    kernel = np.ones((5, 5), np.uint8)
    mask = np.zeros((h, w), np.uint8 if bits == 8 else np.uint16)
    # The 12-bit ramps in the words' scale (samples are 16 times their 12-bit value).
    centre = [(int(key[c]) * 16, 0, 0, 0) for c in range(3)]
    tol16 = (int(tol) * 16, 0, 0, 0)
    gain = lmt / soft

    def run():
        if bits == 8:
            ch = cv2.split(img)
            m = cv2.max(cv2.max(cv2.LUT(ch[0], tables[0]), cv2.LUT(ch[1], tables[1])),
                        cv2.LUT(ch[2], tables[2]))
            m = cv2.LUT(m, level)
        else:
            ch = cv2.split(img)
            r = [cv2.subtract(cv2.absdiff(ch[c], centre[c]), tol16) for c in range(3)]
            m = cv2.max(cv2.max(r[0], r[1]), r[2])
            m = cv2.min(cv2.multiply(m, gain / 16), lmt)
        if mode == "full":
            m = cv2.erode(m, kernel)
            m = cv2.blur(m, (5, 5))
            mask[:] = 0
            cv2.fillPoly(mask, [corners], lmt)
            m = cv2.min(m, mask)
        return m
else:
    def run():
        p = img if bits == 8 else img >> 4
        m = np.maximum(np.maximum(tables[0][p[..., 0]], tables[1][p[..., 1]]), tables[2][p[..., 2]])
        return level[m]

print_best_ms(run, runs)
