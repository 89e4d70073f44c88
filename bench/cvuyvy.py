#!/usr/bin/python3
"""cv2.cvtColor unpacking 4:2:2 (UYVY) into RGB, the uyvy peer script's strongest peer for that
direction (OpenCV has no RGB to UYVY conversion): a frame of the size given made once, the
output preallocated, on the threads given; prints the best milliseconds of the runs.

    cvuyvy.py WIDTH HEIGHT THREADS RUNS
    cvuyvy.py --compare WIDTH HEIGHT OURS.rgb   says how OpenCV's frame differs from ours
"""
import sys
import time

import cv2
import numpy as np

compare = sys.argv[1] == "--compare"
args = sys.argv[2:] if compare else sys.argv[1:]
w, h = int(args[0]), int(args[1])
# The input as ip_bench makes it: byte i is (i * 2654435761) >> 13, its low 8 bits.
i = np.arange(w * h * 2, dtype=np.uint64)
src = ((i * 2654435761) >> 13).astype(np.uint8).reshape(h, w, 2)
dst = np.empty((h, w, 3), np.uint8)
if compare:
    cv2.cvtColor(src, cv2.COLOR_YUV2RGB_UYVY, dst=dst)
    # Our frames keep their rows bottom-up, the 4:2:2 buffer top-down: ours turned upright.
    ours = np.fromfile(args[2], np.uint8)[:w * h * 3].reshape(h, w, 3)[::-1]
    d = np.abs(ours.astype(int) - dst.astype(int))
    n = int(np.count_nonzero(d))
    print("equal" if n == 0 else f"differ: {n} samples, at most {int(d.max())}, "
          f"mean {d.mean():.2f}")
    sys.exit(0)
threads, runs = int(args[2]), int(args[3])
cv2.setNumThreads(threads)
cv2.cvtColor(src, cv2.COLOR_YUV2RGB_UYVY, dst=dst)  # warm: both sides' outputs preallocated
best = float("inf")
for _ in range(runs):
    t0 = time.perf_counter()
    cv2.cvtColor(src, cv2.COLOR_YUV2RGB_UYVY, dst=dst)
    best = min(best, time.perf_counter() - t0)
print(f"{best * 1000:.3f}")
