#!/usr/bin/python3
"""The filter benchmark's peer: OpenCV's filter2D of the same frame (sample i is
((i * 2654435761) >> 13) & 0xFF at 8 bits, & 0xFFF in the top of a 16-bit word at 12) through
the same 11 x 11 integer weights, edges replicated, on as many threads, into an output made once
before the runs as filter_bench's is. Prints the best time of n runs in milliseconds;
ZINTH_PEER_OUT names a file for the output frame.

    filter_peer.py width height bits threads [runs]"""
import sys

import cv2
import numpy as np

sys.dont_write_bytecode = True  # no cache beside the sources
from peertime import print_best_ms, save_output  # noqa: E402

w, h, bits, procs = (int(v) for v in sys.argv[1:5])
runs = int(sys.argv[5]) if len(sys.argv) > 5 else 5
cv2.setNumThreads(procs)
i = np.arange(w * h * 3, dtype=np.uint64)
v = (i * 2654435761) >> 13
frame = ((v & 0xFF).astype(np.uint8) if bits == 8 else
         ((v & 0xFFF) << 4).astype(np.uint16)).reshape(h, w, 3)
k = np.array([[2 if (a * 7 + b * 3) % 5 - 1 == 0 else (a + b) % 3 - 1 for a in range(11)]
              for b in range(11)], np.float32)
kernel = np.flip(k).copy()
out = np.empty_like(frame)


def run():
    cv2.filter2D(frame, -1, kernel, dst=out, borderType=cv2.BORDER_REPLICATE)


print_best_ms(run, runs)
save_output(out)
