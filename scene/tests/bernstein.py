# Bicubic Bezier patch points by the tensor-product Bernstein form, for the patch evaluation
# tests: reads {"grid": 16 points (point (i, j) at 4 i + j), "us": [...], "vs": [...]} on
# standard input and prints x y z of every (v, u) pair, rows of v, one point per line.
import json
import sys

import numpy as np

data = json.load(sys.stdin)
grid = np.array(data["grid"], dtype=np.float64).reshape(4, 4, 3)  # [i][j]


def bernstein(t):
    t = np.asarray(t, dtype=np.float64)
    s = 1 - t
    return np.stack([s**3, 3 * t * s**2, 3 * t**2 * s, t**3], axis=-1)


bu = bernstein(data["us"])  # (nu, 4) over i
bv = bernstein(data["vs"])  # (nv, 4) over j
points = np.einsum("ui,vj,ijk->vuk", bu, bv, grid)
for p in points.reshape(-1, 3):
    print("%.9g %.9g %.9g" % tuple(p))
