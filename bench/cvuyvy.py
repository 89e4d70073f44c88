#!/usr/bin/python3
"""cv2.cvtColor unpacking 4:2:2 (UYVY) into RGB, the uyvy peer script's strongest peer for that
direction (OpenCV has no RGB to UYVY conversion): a frame of the size given made once, the
output preallocated, on the threads given; prints the best milliseconds of the runs.

    cvuyvy.py WIDTH HEIGHT THREADS RUNS
"""
import sys
import time

import cv2
import numpy as np

w, h, threads, runs = (int(a) for a in sys.argv[1:5])
cv2.setNumThreads(threads)
i = np.arange(w * h * 2, dtype=np.uint64)
src = ((i * 2654435761) >> 13).astype(np.uint8).reshape(h, w, 2)
dst = np.empty((h, w, 3), np.uint8)
cv2.cvtColor(src, cv2.COLOR_YUV2RGB_UYVY, dst=dst)  # warm: both sides' outputs preallocated
best = float("inf")
for _ in range(runs):
    t0 = time.perf_counter()
    cv2.cvtColor(src, cv2.COLOR_YUV2RGB_UYVY, dst=dst)
    best = min(best, time.perf_counter() - t0)
print(f"{best * 1000:.3f}")
