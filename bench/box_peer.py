#!/usr/bin/python3
"""The box blur's peer: OpenCV's boxFilter of one 8-bit plane of 2048x1556 at radius r (the
mean of the (2 r + 1) square window, borders as zeros), on as many threads, into an output made
once before the runs as ip_bench's is. The plane is ip_bench's: sample i of the frame is
((i * 2654435761) >> 13) & 0xFF, in 32-bit arithmetic for the plane row ("plane") and in 64-bit
for the red channel of an RGB frame ("rgb", every third sample). Prints the best time of n runs
in milliseconds; ZINTH_PEER_OUT names a file for the output plane.

    box_peer.py plane|rgb radius threads [runs]"""
import sys

import cv2
import numpy as np

sys.dont_write_bytecode = True  # no cache beside the sources
from peertime import print_best_ms, save_output  # noqa: E402

w, h = 2048, 1556
kind, r, procs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
cv2.setNumThreads(procs)
if kind == "plane":
    i = np.arange(w * h, dtype=np.uint32)
    plane = ((i * np.uint32(2654435761)) >> np.uint32(13)).astype(np.uint8)
else:
    i = np.arange(0, 3 * w * h, 3, dtype=np.uint64)
    plane = ((i * np.uint64(2654435761)) >> np.uint64(13)).astype(np.uint8)
plane = plane.reshape(h, w)
out = np.empty_like(plane)


def run():
    cv2.boxFilter(plane, -1, (2 * r + 1, 2 * r + 1), dst=out, borderType=cv2.BORDER_CONSTANT)


print_best_ms(run, runs)
save_output(out)
