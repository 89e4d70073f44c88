#!/usr/bin/env python3
"""The filtered zoom of one channel, written afresh from its definition, in numpy.

Reads "sw sh dw dh code blur top" and then sw*sh samples (row after row) as text on standard
input; prints the dw*dh result samples. The weights are worked out in double precision and
rounded to single; every filtering step is single-precision arithmetic in the order the
definition gives it (a float32 product, then a float32 sum, ...), so the result can be compared
with the library sample for sample. Destination samples are rounded to the nearest
value (v + 0.5, then truncated), as the library stores them.
"""
import math
import sys

import numpy as np

f32 = np.float32
SUPPORT = {1: 0.5, 2: 1.0, 3: 1.5, 4: 2.0, 5: 1.5}


def kernel(code, x):
    """The kernel's value at x, in double precision (Python floats)."""
    if code == 1:
        return 1.0 if -0.5 <= x < 0.5 else 0.0
    if code == 2:
        if -1 <= x < 0:
            return x + 1
        if 0 <= x < 1:
            return 1 - x
        return 0.0
    if code == 3:
        if -1.5 <= x < -0.5:
            return 0.5 * (x + 1.5) * (x + 1.5)
        if -0.5 <= x < 0.5:
            return 0.75 - x * x
        if 0.5 <= x < 1.5:
            return 0.5 * (x - 1.5) * (x - 1.5)
        return 0.0
    if code == 4:  # Mitchell-Netravali, B = C = 1/3
        B = C = 1.0 / 3
        p0 = (6 - 2 * B) / 6
        p2 = (-18 + 12 * B + 6 * C) / 6
        p3 = (12 - 9 * B - 6 * C) / 6
        q0 = (8 * B + 24 * C) / 6
        q1 = (-12 * B - 48 * C) / 6
        q2 = (6 * B + 30 * C) / 6
        q3 = (-B - 6 * C) / 6
        a = abs(x)
        if a < 1:
            return p0 + a * a * (p2 + a * p3)
        if a < 2:
            return q0 + a * (q1 + a * (q2 + a * q3))
        return 0.0
    if code == 5:
        if x < -1.5 or x > 1.5:
            return 0.0
        return math.exp(-(1.5 * x) * (1.5 * x)) - math.exp(-5.0625)
    return 0.0


def contributions(code, a, b, blur):
    """Per destination pixel: (first source index, normalised float32 weights).

    Each destination pixel's kernel sits on its centre, widened by the shrink and the blur; a
    source pixel weighs the kernel's value at its centre; the weights are divided by their sum
    (a kernel clipped at an edge is normalised over what it keeps). Zero taps at either end are
    dropped; a pixel no tap reaches takes its nearest source pixel alone.
    """
    scale = a / b
    stretch = (scale if scale > 1 else 1.0) * float(blur)
    reach = SUPPORT[code] * stretch
    out = []
    for i in range(b):
        centre = (i + 0.5) * scale
        lo = max(math.floor(centre - reach), 0)
        hi = min(math.floor(centre + reach), a - 1)
        w = [kernel(code, (j + 0.5 - centre) / stretch) for j in range(lo, hi + 1)]
        first, last = 0, len(w)
        while first < last and w[first] == 0:
            first += 1
        while last > first and w[last - 1] == 0:
            last -= 1
        total = 0.0
        for v in w[first:last]:
            total += v
        if first == last or total == 0:
            out.append((min(max(math.floor(centre), 0), a - 1), [f32(1)]))
        else:
            out.append((lo + first, [f32(v / total) for v in w[first:last]]))
    return out


def apply(contrib, line):
    """One dimension of filtering along a row of float32 samples."""
    res = np.zeros(len(contrib), dtype=np.float32)
    for x, (lo, w) in enumerate(contrib):
        if len(w) == 1:
            res[x] = line[lo]  # a lone sample is copied, not weighted
            continue
        acc = f32(0)
        for i, v in enumerate(w):
            acc = acc + v * line[lo + i]
        res[x] = acc
    return res


def zoom(src, sw, sh, dw, dh, code, blur, top):
    hc = contributions(code, sw, dw, blur)
    vc = contributions(code, sh, dh, blur)
    rows = np.stack([apply(hc, src[y].astype(np.float32)) for y in range(sh)])
    out = np.zeros((dh, dw), dtype=np.int64)
    for r in range(dh):
        if sh == 1 and dh == 1:
            v = rows[0]
        else:
            lo, w = vc[r]
            if len(w) == 1:
                v = rows[lo]
            else:
                v = np.zeros(dw, dtype=np.float32)
                for i, wi in enumerate(w):
                    v = v + wi * rows[lo + i]
        v = np.where(v < 0, f32(0), np.minimum(v + f32(0.5), f32(top)))
        out[r] = v.astype(np.int64)
    return out


def main():
    words = sys.stdin.read().split()
    sw, sh, dw, dh, code = (int(w) for w in words[:5])
    blur, top = f32(words[5]), int(words[6])
    src = np.array([int(w) for w in words[7:7 + sw * sh]], dtype=np.uint16).reshape(sh, sw)
    out = zoom(src, sw, sh, dw, dh, code, blur, top)
    print(" ".join(str(int(v)) for v in out.ravel()))


if __name__ == "__main__":
    main()
