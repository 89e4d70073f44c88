#!/usr/bin/env python3
"""Independent evaluation of channel keys and Bezier curves for the channel tests.

Reads a JSON description on standard input and prints one number per line:
  {"channels": [{"keys": [[frame, value, right, left, rightAuto, leftAuto, broken], ...],
                 "interp": 0|1|2, "extrap": 0|1|2, "ease": 0|1, "frames": [...]}],
   "beziers": [{"points": [[x, y], [x, y], [x, y], [x, y]], "t": [...]}]}
For a channel: its value at each frame. For a Bezier: x and y at each t, then its arc length.
Hermite segments come from scipy's CubicHermiteSpline, arc length from scipy's quad.
"""
import json
import sys

import numpy as np
from scipy.integrate import quad
from scipy.interpolate import CubicHermiteSpline


def slopes(keys, ease):
    f = np.array([k[0] for k in keys], dtype=float)
    v = np.array([k[1] for k in keys], dtype=float)
    n = len(keys)
    right = [k[2] for k in keys]
    left = [k[3] for k in keys]
    if n >= 2:
        for i, k in enumerate(keys):
            if not k[4] and not k[5]:
                continue
            if (i == 0 or i == n - 1) and ease:
                s = 0.0
            elif i == 0:
                s = (v[1] - v[0]) / (f[1] - f[0])
            elif i == n - 1:
                s = (v[-1] - v[-2]) / (f[-1] - f[-2])
            else:
                s = (v[i + 1] - v[i - 1]) / (f[i + 1] - f[i - 1])
            if k[4]:
                right[i] = s
            if k[5]:
                left[i] = s
    return f, v, right, left


def evaluate(ch, x):
    keys = ch["keys"]
    interp, extrap = ch["interp"], ch["extrap"]
    f, v, right, left = slopes(keys, ch["ease"])
    n = len(keys)
    if extrap == 2 and n >= 2 and f[-1] > f[0]:
        period = f[-1] - f[0]
        while x > f[-1]:
            x -= period
        while x < f[0]:
            x += period
    if x <= f[0] + 0.001:
        if extrap != 1:
            return v[0]
        s = 0.0
        if interp == 1:
            s = (v[1] - v[0]) / (f[1] - f[0]) if n > 1 else 0.0
        elif interp == 2:
            s = left[0] if keys[0][6] else right[0]
        return v[0] + s * (x - f[0])
    if x >= f[-1] - 0.001:
        if extrap != 1:
            return v[-1]
        s = 0.0
        if interp == 1:
            s = (v[-1] - v[-2]) / (f[-1] - f[-2]) if n > 1 else 0.0
        elif interp == 2:
            s = right[-1]
        return v[-1] + s * (x - f[-1])
    for j in range(1, n):
        if abs(f[j] - x) < 0.001:
            return v[j]
        if f[j] > x:
            break
    i = j - 1
    if interp == 0:
        return v[i]
    if interp == 1:
        return float(np.interp(x, [f[i], f[j]], [v[i], v[j]]))
    s0 = right[i]
    s1 = left[j] if keys[j][6] else right[j]
    return float(CubicHermiteSpline([f[i], f[j]], [v[i], v[j]], [s0, s1])(x))


def bezier(points, t):
    p = np.array(points, dtype=float)
    t = np.asarray(t, dtype=float)[:, None]
    return ((1 - t) ** 3) * p[0] + 3 * ((1 - t) ** 2) * t * p[1] + 3 * (1 - t) * t * t * p[2] \
        + (t ** 3) * p[3]


def bezier_length(points):
    p = np.array(points, dtype=float)

    def speed(t):
        d = 3 * (1 - t) ** 2 * (p[1] - p[0]) + 6 * (1 - t) * t * (p[2] - p[1]) \
            + 3 * t * t * (p[3] - p[2])
        return float(np.hypot(d[0], d[1]))

    return quad(speed, 0, 1, limit=200)[0]


def main():
    data = json.load(sys.stdin)
    for ch in data.get("channels", []):
        for x in ch["frames"]:
            print("%.9g" % evaluate(ch, float(x)))
    for bz in data.get("beziers", []):
        for xy in bezier(bz["points"], bz["t"]):
            print("%.9g" % xy[0])
            print("%.9g" % xy[1])
        print("%.9g" % bezier_length(bz["points"]))


if __name__ == "__main__":
    main()
