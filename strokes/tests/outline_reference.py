# Reference outlines and shape blends from scipy, for the outline sampler tests. Each input line
# is either "blend t P K N A" (four key values and a parameter) or
# "kind open n s g x0 y0 ... [left handles] [right handles]" (kind 1 Catmull-Rom, 2 cubic
# B-spline, 3 Bezier; n samples per segment at steps of s). Prints the blended value, or the sampled points, one number per line.
import sys

import numpy as np
from scipy.interpolate import BPoly, BSpline, CubicHermiteSpline


def segment(kind, c):
    c = np.asarray(c, dtype=float)
    if kind == 1:
        return CubicHermiteSpline([0, 1], [c[1], c[2]], [(c[2] - c[0]) / 2, (c[3] - c[1]) / 2])
    if kind == 2:
        return BSpline(np.arange(-3.0, 5.0), c, 3)
    return BPoly(c.reshape(4, 1, 2), [0, 1])


def outline(kind, open_, n, s, pts, left, right):
    g = len(pts)
    out = []
    segs = g - open_
    last = None
    for i in range(segs):
        if kind == 3:
            e = i if open_ else i - 1
            c = [pts[e % g], right[e % g], left[(e + 1) % g], pts[(e + 1) % g]]
        else:
            e = i
            before = pts[0] if open_ and e == 0 else pts[(e - 1) % g]
            after = pts[(e + 1) % g] if open_ and e == segs - 1 else pts[(e + 2) % g]
            c = [before, pts[e % g], pts[(e + 1) % g], after]
        f = segment(kind, c)
        t = np.float32(0)
        for _ in range(n):
            out.append(f(float(t)).reshape(-1)[:2])
            t = np.float32(t + s)
        last = (f, t)
    if open_:
        f, t = last
        out.append(f(min(float(t), 1.0)).reshape(-1)[:2])
    return out


for line in sys.stdin:
    w = line.split()
    if not w:
        continue
    if w[0] == "blend":
        t, p, k, n, a = map(float, w[1:6])
        print(float(segment(1, [p, k, n, a])(t)))
        continue
    kind, open_, n = map(int, w[:3])
    s = np.float32(w[3])
    g = int(w[4])
    v = np.array(list(map(float, w[5:])))
    pts = v[: 2 * g].reshape(g, 2)
    left = v[2 * g: 4 * g].reshape(g, 2) if kind == 3 else None
    right = v[4 * g: 6 * g].reshape(g, 2) if kind == 3 else None
    for x, y in outline(kind, open_, n, s, pts, left, right):
        print(float(x))
        print(float(y))
