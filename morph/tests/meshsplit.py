#!/usr/bin/python3
"""Checks that the halves of split splines lie on the curves they were split from.

    meshsplit.py FILE   FILE holds groups of three lines, each eight numbers: the control
                        polygon (x0 y0 x1 y1 x2 y2 x3 y3) of the spline before the split, then of
                        its first half and of its second half. Every half, sampled at 200 points,
                        must lie on the original cubic Bezier (evaluated here in double
                        precision) within 1e-5 of the original's extent. Prints the worst
                        distance found relative to the extent and exits 1 when it is too far.
"""
import sys

import numpy as np


def bezier(p, t):
    t = np.asarray(t)[:, None]
    u = 1 - t
    return u**3 * p[0] + 3 * t * u**2 * p[1] + 3 * t**2 * u * p[2] + t**3 * p[3]


def distance_to_curve(p, points):
    # A dense search, then Newton steps on the squared distance from the nearest parameter.
    ts = np.linspace(0, 1, 4001)
    curve = bezier(p, ts)
    d = ((points[:, None, :] - curve[None, :, :]) ** 2).sum(axis=2)
    t = ts[d.argmin(axis=1)]
    d1 = 3 * np.stack([p[1] - p[0], p[2] - p[1], p[3] - p[2]])
    d2 = 6 * np.stack([p[2] - 2 * p[1] + p[0], p[3] - 2 * p[2] + p[1]])
    for _ in range(8):
        u = 1 - t[:, None]
        tt = t[:, None]
        c = bezier(p, t)
        c1 = u**2 * d1[0] + 2 * u * tt * d1[1] + tt**2 * d1[2]
        c2 = u * d2[0] + tt * d2[1]
        r = c - points
        g = (r * c1).sum(axis=1)
        h = (c1 * c1).sum(axis=1) + (r * c2).sum(axis=1)
        step = np.where(np.abs(h) > 1e-300, g / np.where(h == 0, 1, h), 0)
        t = np.clip(t - step, 0, 1)
    return np.sqrt(((bezier(p, t) - points) ** 2).sum(axis=1))


def main():
    rows = [list(map(float, line.split())) for line in open(sys.argv[1]) if line.strip()]
    if not rows or len(rows) % 3:
        print("no groups of three polygons")
        return 1
    worst = 0.0
    for i in range(0, len(rows), 3):
        original, first, second = (np.array(r, dtype=np.float64).reshape(4, 2) for r in rows[i : i + 3])
        extent = max(np.ptp(original[:, 0]), np.ptp(original[:, 1]), 1e-12)
        for half in (first, second):
            samples = bezier(half, np.linspace(0, 1, 200))
            worst = max(worst, distance_to_curve(original, samples).max() / extent)
    print("worst %.3g of the extent over %d splits" % (worst, len(rows) // 3))
    return 0 if worst <= 1e-5 else 1


if __name__ == "__main__":
    sys.exit(main())
