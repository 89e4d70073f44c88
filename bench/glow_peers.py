#!/usr/bin/python3
"""The glow's steps in OpenCV, for bench/glow-vs-peers.sh: the peer of glow_bench.

For each thread count given (0: all), times on a 2048 x 1556 frame of 12-bit samples held in
16-bit words: the luma (cv2.cvtColor), the threshold ramp through cv2.LUT (on the luma's top 8
bits: cv2.LUT takes 8-bit indices only), bright = frame x ramp, cv2.blur with a 17 x 17 window
three times, and the screen blend, all in float32 but the luma. Prints "threads median_ms".
"""
import sys
import time

import cv2
import numpy as np

W, H, LMT = 2048, 1556, 4095.0
i = np.arange(W * H * 3, dtype=np.uint64)
src = ((((i * 2654435761) >> 13) & 0xFFF) << 4).astype(np.uint16).reshape(H, W, 3)
x = np.arange(256) / 255.0
t = np.clip((x - 0.75) / 0.10, 0, 1)
ramp = (t * t * (3 - 2 * t)).astype(np.float32).reshape(256, 1)


def glow():
    c = src.astype(np.float32) * (1.0 / 16.0)
    luma = cv2.cvtColor(src, cv2.COLOR_RGB2GRAY)
    w = cv2.LUT(cv2.convertScaleAbs(luma, alpha=1.0 / 256.0), ramp)
    bright = cv2.multiply(c, cv2.merge([w, w, w]))
    for _ in range(3):
        bright = cv2.blur(bright, (17, 17))
    keep = cv2.multiply(LMT - c, LMT - bright, scale=1.0 / LMT)
    return (LMT - keep).astype(np.uint16) << 4


for arg in sys.argv[1:]:
    n = int(arg)
    cv2.setNumThreads(n if n > 0 else -1)
    glow()
    times = []
    for _ in range(9):
        t0 = time.perf_counter()
        glow()
        times.append((time.perf_counter() - t0) * 1e3)
    print(n, f"{sorted(times)[len(times) // 2]:.1f}", flush=True)
