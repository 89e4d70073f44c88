#!/usr/bin/python3
"""The shift benchmark's peers, moving the same 2048x1556 RGB frame by (1.37, -2.61) on one
thread into an output made once before the runs, as shift_bench's is: OpenCV's affine warp with
its 8-tap Lanczos interpolation (warp: cv2.warpAffine, INTER_LANCZOS4, every output from 8 x 8
samples), or the shift's own steps (separable: cv2.sepFilter2D, a horizontal and a vertical pass
of the 8 Lanczos taps of each amount's fraction, the whole pixels in the kernel's anchor). Prints
the best time of n runs in milliseconds; ZINTH_PEER_OUT names a file for the output frame.

    shift_peer.py bits [runs] [warp|separable]"""
import sys

import cv2
import numpy as np

sys.dont_write_bytecode = True  # no cache beside the sources
from peertime import print_best_ms, save_output  # noqa: E402

cv2.setNumThreads(1)
bits = int(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
way = sys.argv[3] if len(sys.argv) > 3 else "warp"
W, H = 2048, 1556
y, x = np.mgrid[0:H, 0:W]
# The benchmark's frame: the smooth pattern with noise in its low bits, a hash of each sample's
# index.
planes = [0.5 + 0.4 * np.sin(x * 0.01 * (c + 1)) * np.cos(y * 0.013) for c in range(3)]
v = np.stack(planes, axis=2) * 255
i = np.arange(W * H * 3, dtype=np.uint64).reshape(H, W, 3)
v = v.astype(np.int32) ^ (((i * 2654435761) >> 13) & 7).astype(np.int32)
frame = v.astype(np.uint8) if bits == 8 else ((v * 16) << 4).astype(np.uint16)
m = np.float32([[1, 0, 1.37], [0, 1, -2.61]])
out = np.empty_like(frame)


def taps(move):
    """The 8 Lanczos-4 weights of a move and the anchor that takes its whole pixels: output x
    reads x - move, whose base is floor(x - move) and fraction f; tap j reads base + j - 3."""
    base = int(np.floor(-move))
    f = -move - base
    d = np.arange(8) - 3 - f
    w = np.sinc(d) * np.sinc(d / 4)
    return (w / w.sum()).astype(np.float32).reshape(1, 8), 3 - base


kx, ax = taps(1.37)
ky, ay = taps(-2.61)


def run():
    if way == "warp":
        cv2.warpAffine(frame, m, (W, H), dst=out, flags=cv2.INTER_LANCZOS4,
                       borderMode=cv2.BORDER_CONSTANT)
    else:
        cv2.sepFilter2D(frame, -1, kx, ky.T, dst=out, anchor=(ax, ay),
                        borderType=cv2.BORDER_CONSTANT)


print_best_ms(run, runs)
save_output(out)
