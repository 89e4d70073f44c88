#!/usr/bin/env python3
"""The keyer benchmark's peers: the same RGB key written with OpenCV on the same number of
threads as the keyer, or with vectorised numpy. The key is a range per channel with tolerance
and softness ramps, the largest of the three, then the level table: at 8 bits cv2.LUT per
channel; at 12 bits (samples in 16-bit words) the ramps computed with absdiff, subtract and
scale, as OpenCV has no 16-bit table. The full key adds what the keyer's full key does: its
erode (a 5x5 box mean f of the matte v, then v (LMT - v + f) / LMT), a 5x5 box blur of the matte
and the garbage mask, a filled polygon (the same four corners) laid over the matte. Intermediates and the matte are made once before the runs, as the
keyer's buffers are. Prints the best time of n runs in milliseconds; ZINTH_PEER_OUT names a
file for the matte.

    keyer_peers.py opencv|numpy width height bits plain|full threads [runs]"""
import sys

import numpy as np

sys.dont_write_bytecode = True  # no cache beside the sources
from peertime import print_best_ms, save_output  # noqa: E402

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

# Every intermediate and the matte made once, as the keyer's buffers are: a pass writes into
# them, none is allocated while it is timed.
word = np.uint8 if bits == 8 else np.uint16
plane = lambda: np.empty((h, w), word)  # noqa: E731

if peer == "opencv":
    import cv2
    cv2.setNumThreads(threads)
    mask = plane()
    # The 12-bit ramps in the words' scale (samples are 16 times their 12-bit value), through
    # the tables' own breakpoints: the centre of the tolerance, its half width and the mean of
    # the two softness widths.
    points = [(int(key[c] - tol - soft), int(key[c] - tol), int(key[c] + tol), int(key[c] + tol + soft))
              for c in range(3)]
    centre = [((p[1] + p[2]) * 8, 0, 0, 0) for p in points]
    tol16 = ((points[0][2] - points[0][1]) * 8, 0, 0, 0)
    gain = lmt / ((points[0][1] - points[0][0] + points[0][3] - points[0][2]) / 2)
    ch = [plane() for _ in range(3)]
    ramp = [plane() for _ in range(3)]
    m, eroded, blurred, matte = plane(), plane(), plane(), plane()
    boxed, inverse, total = plane(), plane(), np.empty((h, w), np.uint16)

    def run():
        for c in range(3):
            cv2.extractChannel(img, c, dst=ch[c])
            if bits == 8:
                cv2.LUT(ch[c], tables[c], dst=ramp[c])
            else:
                cv2.absdiff(ch[c], centre[c], dst=ramp[c])
                cv2.subtract(ramp[c], tol16, dst=ramp[c])
        cv2.max(ramp[0], ramp[1], dst=m)
        cv2.max(m, ramp[2], dst=m)
        if bits == 8:
            cv2.LUT(m, level, dst=matte)
        else:
            cv2.multiply(m, gain / 16, dst=m)
            cv2.min(m, lmt, dst=matte)
        if mode == "full":
            # The keyer's erode: the 5 x 5 box mean f of the matte v, then v (LMT - v + f) / LMT
            # (the matte thinned where its neighbourhood is thinner), then the matte blur.
            cv2.blur(matte, (5, 5), dst=boxed)
            cv2.subtract(lmt, matte, dst=inverse)
            cv2.add(boxed, inverse, dst=total, dtype=cv2.CV_16U)
            cv2.multiply(total, matte, dst=eroded, scale=1 / lmt, dtype=cv2.CV_8U if bits == 8 else cv2.CV_16U)
            cv2.blur(eroded, (5, 5), dst=blurred)
            mask.fill(0)
            cv2.fillPoly(mask, [corners], lmt)
            cv2.min(blurred, mask, dst=matte)
        return matte
else:
    words = np.empty(img.shape, np.uint16) if bits != 8 else None
    ramp = [plane() for _ in range(3)]
    matte = plane()

    def run():
        p = img if bits == 8 else np.right_shift(img, 4, out=words)
        for c in range(3):
            np.take(tables[c], p[..., c], out=ramp[c])
        np.maximum(ramp[0], ramp[1], out=ramp[0])
        np.maximum(ramp[0], ramp[2], out=ramp[0])
        return np.take(level, ramp[0], out=matte)

print_best_ms(run, runs)
# The matte in the keyer's layout (12-bit values in the top of their words) for the check.
save_output(matte if bits == 8 else (matte << 4).astype(np.uint16))
