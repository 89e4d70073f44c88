#!/usr/bin/python3
"""The glow's steps in OpenCV, for bench/glow-vs-peers.sh: the peer of glow_bench.

For each thread count given (0: all), times on a 2048 x 1556 frame of 12-bit samples held in
16-bit words (the benchmark's: sample i is ((i * 2654435761) >> 13) & 0xFFF, x 16): the luma
(cv2.cvtColor), the threshold ramp (smoothstep from 70 to 80 % of the range, centred on the
threshold of 75 with its softness of 10, as the glow's) through cv2.LUT (on the luma's top 8
bits: cv2.LUT takes 8-bit indices only), bright = frame x ramp, cv2.blur with a 17 x 17 window
three times, and the screen blend rounded to the nearest level, all in float32 but the luma.
Every intermediate and the output are made once before the runs, as the glow's work buffers
are. Prints "threads median_ms"; ZINTH_PEER_OUT names a file for the last output frame.
"""
import sys
import time

import cv2
import numpy as np

sys.dont_write_bytecode = True  # no cache beside the sources
from peertime import save_output  # noqa: E402

W, H, LMT = 2048, 1556, 4095.0
i = np.arange(W * H * 3, dtype=np.uint64)
src = ((((i * 2654435761) >> 13) & 0xFFF) << 4).astype(np.uint16).reshape(H, W, 3)
x = (np.arange(256) * 16 + 7.5) / LMT  # the middle of the 12-bit lumas each top 8 bits stand for
t = np.clip((x - 0.70) / 0.10, 0, 1)
ramp = (t * t * (3 - 2 * t)).astype(np.float32).reshape(256, 1)
lmt3 = (LMT, LMT, LMT, 0)  # a scalar of one value would reach the first channel only

c = np.empty((H, W, 3), np.float32)
luma = np.empty((H, W), np.uint16)
top = np.empty((H, W), np.uint8)
w1 = np.empty((H, W), np.float32)
w3 = np.empty((H, W, 3), np.float32)
bright = np.empty_like(c)
blurred = np.empty_like(c)
inv_c = np.empty_like(c)
keep = np.empty_like(c)
levels = np.empty((H, W, 3), np.uint16)
out = np.empty_like(levels)


def glow():
    cv2.addWeighted(src, 1.0 / 16.0, src, 0, 0, dst=c, dtype=cv2.CV_32F)
    cv2.cvtColor(src, cv2.COLOR_RGB2GRAY, dst=luma)
    cv2.convertScaleAbs(luma, dst=top, alpha=1.0 / 256.0)
    cv2.LUT(top, ramp, dst=w1)
    cv2.merge([w1, w1, w1], dst=w3)
    cv2.multiply(c, w3, dst=bright)
    cv2.blur(bright, (17, 17), dst=blurred)
    cv2.blur(blurred, (17, 17), dst=bright)
    cv2.blur(bright, (17, 17), dst=blurred)
    cv2.subtract(lmt3, c, dst=inv_c)
    cv2.subtract(lmt3, blurred, dst=blurred)
    cv2.multiply(inv_c, blurred, dst=keep, scale=1.0 / LMT)
    cv2.subtract(lmt3, keep, dst=keep)
    cv2.addWeighted(keep, 1, keep, 0, 0, dst=levels, dtype=cv2.CV_16U)  # rounded to a level
    np.left_shift(levels, 4, out=out)
    return out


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
save_output(out)
