#!/usr/bin/env python3
"""The filtered zoom of one channel, written afresh from its definition, in numpy.

Reads "sw sh dw dh code blur top" and then sw*sh samples (row after row) as text on standard
input; prints the dw*dh result samples. Every step is single-precision arithmetic in the order
the definition gives it (a float32 product, then a float32 sum, ...), so the result can be
compared with the library sample for sample. Destination samples are rounded to the nearest
value (v + 0.5, then truncated), as the library stores them.
"""
import sys

import numpy as np

f32 = np.float32
TABLE = 250
SUPPORT = {1: f32(0.5), 2: f32(1.0), 3: f32(1.5), 4: f32(2.0), 5: f32(1.5)}


def kernel(code, x):
    x = f32(x)
    if code == 1:
        return f32(1) if f32(-0.5) <= x < f32(0.5) else f32(0)
    if code == 2:
        if f32(-1) <= x < f32(0):
            return x + f32(1)
        if f32(0) <= x < f32(1):
            return f32(1) - x
        return f32(0)
    if code == 3:
        if f32(-1.5) <= x < f32(-0.5):
            return f32(0.5) * (x + f32(1.5)) * (x + f32(1.5))
        if f32(-0.5) <= x < f32(0.5):
            return f32(0.75) - x * x
        if f32(0.5) <= x < f32(1.5):
            return f32(0.5) * (x - f32(1.5)) * (x - f32(1.5))
        return f32(0)
    if code == 4:  # Mitchell-Netravali, B = C = 1/3
        B = C = f32(1) / f32(3)
        p0 = (f32(6) - f32(2) * B) / f32(6)
        p2 = (f32(-18) + f32(12) * B + f32(6) * C) / f32(6)
        p3 = (f32(12) - f32(9) * B - f32(6) * C) / f32(6)
        q0 = (f32(8) * B + f32(24) * C) / f32(6)
        q1 = (f32(-12) * B - f32(48) * C) / f32(6)
        q2 = (f32(6) * B + f32(30) * C) / f32(6)
        q3 = (-B - f32(6) * C) / f32(6)
        a = abs(x)
        if a < f32(1):
            return p0 + a * a * (p2 + a * p3)
        if a < f32(2):
            return q0 + a * (q1 + a * (q2 + a * q3))
        return f32(0)
    if code == 5:
        if x < f32(-1.5) or x > f32(1.5):
            return f32(0)
        return f32(np.exp(-(f32(1.5) * x) * (f32(1.5) * x))) - f32(np.exp(f32(-5.0625)))
    return f32(0)


def table(code):
    """The cumulative integral: running sums of 250 kernel samples over [-s, s], normalised."""
    s = SUPPORT[code]
    cum = np.zeros(TABLE, dtype=np.float32)
    total = f32(0)
    for i in range(TABLE):
        total = total + kernel(code, -s + f32(2) * s * f32(i) / f32(TABLE - 1))
        cum[i] = total
    return cum / total if total != 0 else cum * f32(0)


def cumulative(cum, s, x):
    p = (x + s) * f32(TABLE - 1) / (f32(2) * s)
    i = np.floor(p)
    if i < 0:
        return f32(0)
    if i >= TABLE - 1:
        return f32(1)
    t = p - i
    i = int(i)
    return cum[i] * (f32(1) - t) + cum[i + 1] * t


def contributions(code, a, b, blur):
    """Per destination pixel: (first source index, normalised weights)."""
    cum, s = table(code), SUPPORT[code]
    fa, fb = f32(a), f32(b)

    def weight(x0, x1):
        return cumulative(cum, s, x1 / blur) - cumulative(cum, s, x0 / blur)

    out = []
    for i in range(b):
        if b < a:  # shrinking: the kernel scaled to destination pixels, over each source pixel
            l, m = s * blur / fb, (f32(i) + f32(0.5)) / fb
            lo = int(np.floor((m - l) * fa + f32(0.0001)))
            hi = int(np.floor((m + l) * fa - f32(0.0001)))
            lo, hi = min(max(lo, 0), a - 1), min(max(hi, 0), a - 1)
            w = [weight(fb * (f32(j) / fa - m), fb * (f32(j + 1) / fa - m))
                 for j in range(lo, hi + 1)]
        else:  # enlarging: the kernel on each source centre, over the destination pixel
            l, m, e = s * blur / fa, f32(i) / fb, f32(i + 1) / fb
            lo = int(np.floor((m - l) * fa + f32(0.5001)))
            hi = int(np.floor((e + l) * fa - f32(0.5001)))
            lo, hi = min(max(lo, 0), a - 1), min(max(hi, 0), a - 1)
            w = []
            for j in range(lo, hi + 1):
                centre = (f32(j) + f32(0.5)) / fa
                w.append(weight(fa * (m - centre), fa * (e - centre)))
        if not w:
            w = [f32(0)]
        total = f32(0)
        for v in w:
            total = total + v
        out.append((lo, [v / total if total != 0 else f32(0) for v in w]))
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
