#!/usr/bin/env python3
"""The grain removal's like-for-like peer in OpenCV, on as many threads as asked: per channel
of a packed 8-bit RGB frame, the two Gaussians of the node's 17 taps (radius 20:
exp(-d^2 / 1.6^2)) over the edge map and over the front, and the node's blend
out = (L F + (255 - L) S + 127) / 255 with L a table of the smoothed edges. The edge map
(central differences across and down, saturated) is made every frame, as the node makes its
own. Its intermediates and output are
made once before the runs, as the node's buffers are. Prints the best time of n runs in
milliseconds; ZINTH_PEER_OUT names a file for the output frame (packed RGB).

    grain_peers.py frame.rgb width height threads [runs]"""
import sys

import cv2
import numpy as np

sys.dont_write_bytecode = True  # no cache beside the sources
from peertime import print_best_ms, save_output  # noqa: E402

path, w, h, threads = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
runs = int(sys.argv[5]) if len(sys.argv) > 5 else 5
cv2.setNumThreads(threads)
front = np.fromfile(path, np.uint8)[:w * h * 3].reshape(h, w, 3)
# exp(-d^2 / x^2) is a Gaussian of sigma x / sqrt(2): cv2.GaussianBlur's 17 taps of that sigma are
# the node's, and its 8-bit path is OpenCV's fastest.
sigma = 0.01 * 20 * 8 / np.sqrt(2)
# Edge strength to the front's weight: strong edges keep the front.
table = np.clip(np.arange(256) * 4, 0, 255).astype(np.uint8)
across = np.zeros_like(front)
down = np.zeros_like(front)
edges = np.empty_like(front)


# Every intermediate and the output made once, as the node's work buffers are: a pass writes
# into them, none is allocated while it is timed.
e = np.empty_like(front)
s = np.empty_like(front)
weight = np.empty_like(front)
inverse = np.empty_like(front)
kept = np.empty(front.shape, np.uint16)
smooth = np.empty(front.shape, np.uint16)
out = np.empty_like(front)
half = (127, 127, 127, 0)  # a scalar of one value would reach the first channel only


def run():
    # The edge map, every frame as the node makes it (the border columns and rows stay 0).
    cv2.absdiff(front[:, 2:], front[:, :-2], dst=across[:, 1:-1])
    cv2.absdiff(front[2:], front[:-2], dst=down[1:-1])
    cv2.add(across, down, dst=edges)
    cv2.GaussianBlur(edges, (17, 17), sigma, dst=e, borderType=cv2.BORDER_REFLECT_101)
    cv2.GaussianBlur(front, (17, 17), sigma, dst=s, borderType=cv2.BORDER_REFLECT_101)
    cv2.LUT(e, table, dst=weight)
    cv2.multiply(front, weight, dst=kept, dtype=cv2.CV_16U)
    cv2.bitwise_not(weight, dst=inverse)
    cv2.multiply(s, inverse, dst=smooth, dtype=cv2.CV_16U)
    cv2.add(kept, smooth, dst=kept)
    cv2.add(kept, half, dst=kept)
    cv2.convertScaleAbs(kept, dst=out, alpha=1 / 255)
    return out


print_best_ms(run, runs)
save_output(out)
