#!/usr/bin/python3
"""The 4:2:2 rows' check against swscale: the input frames as ip_bench makes them (byte i is
((i * 2654435761) >> 13) & 0xFF), written for ffmpeg to convert, and ours compared with what it
made. Our RGB frames keep their rows bottom-up and the 4:2:2 buffer top-down, so ours is turned
upright first.

    swsuyvy.py input WIDTH HEIGHT RGB_FILE UYVY_FILE
    swsuyvy.py compare rgb24|uyvy422 WIDTH HEIGHT OURS PEER   (the format both outputs are in)"""
import sys

import numpy as np

sys.dont_write_bytecode = True  # no cache beside the sources
from rawdiff import check  # noqa: E402


def pattern(n):
    i = np.arange(n, dtype=np.uint64)
    return ((i * 2654435761) >> 13).astype(np.uint8)


if sys.argv[1] == "input":
    w, h = int(sys.argv[2]), int(sys.argv[3])
    # ffmpeg reads rows top-down: ours' bottom-up RGB frame is handed over upright.
    pattern(w * h * 3).reshape(h, w * 3)[::-1].tofile(sys.argv[4])
    pattern(w * h * 2).tofile(sys.argv[5])
else:
    fmt, w, h, ours, peer = sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
    width = w * (3 if fmt == "rgb24" else 2)
    a = np.fromfile(ours, np.uint8)[:width * h].reshape(h, width)
    if fmt == "rgb24":
        a = a[::-1]
    a.tofile(ours + ".upright")
    print(check(ours + ".upright", peer, "u8"))
