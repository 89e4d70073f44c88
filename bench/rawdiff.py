#!/usr/bin/python3
"""Compares two raw outputs of a benchmark and its peer and prints the check column of a peer
row: "equal", or how they differ (samples that differ, the largest difference, the mean one
and the PSNR, all in the samples' own scale).

    rawdiff.py ours peer u8|u16 [shift] [peak] [crop]

shift drops that many low bits of each sample first (4 for 12-bit samples held in the top of
16-bit words); peak is the largest value for the PSNR (255 or 4095 by default); crop, as
"width height channels margin", compares only the samples at least margin pixels from every
edge (where the two sides' edge rules differ)."""
import sys

import numpy as np


def check(ours, peer, dtype, shift=0, peak=None, crop=None):
    t = np.uint8 if dtype == "u8" else np.uint16
    a = np.fromfile(ours, t).astype(np.int64) >> shift
    b = np.fromfile(peer, t).astype(np.int64) >> shift
    if a.size != b.size:
        return f"not compared: {a.size} samples against {b.size}"
    if crop:
        w, h, c, m = crop
        a = a.reshape(h, w, c)[m:h - m, m:w - m]
        b = b.reshape(h, w, c)[m:h - m, m:w - m]
    peak = peak or (255 if dtype == "u8" and not shift else (1 << (16 - shift)) - 1)
    d = np.abs(a - b)
    n = int(np.count_nonzero(d))
    where = f", {m} pixels from the edges left out" if crop else ""
    if n == 0:
        return "equal" + where
    mse = float(np.mean(d.astype(np.float64) ** 2))
    psnr = 10 * np.log10(peak * peak / mse)
    return (f"differ: {n} of {d.size} samples, at most {int(d.max())}, mean {d.mean():.3f}, "
            f"PSNR {psnr:.1f} dB{where}")


if __name__ == "__main__":
    a = sys.argv[1:]
    shift = int(a[3]) if len(a) > 3 else 0
    peak = int(a[4]) if len(a) > 4 and a[4] != "0" else None
    crop = tuple(int(v) for v in a[5].split()) if len(a) > 5 else None
    print(check(a[0], a[1], a[2], shift, peak, crop))
