#!/usr/bin/python3
# An independent evaluation of a surface grid with numpy, in double precision: the Bernstein
# weights of the patch at the scene's parameter steps (the last column and row 0.0015 beyond
# the far edge), and the normals as the unit cross products of each cell's edges. Compares it
# with the grid the program wrote and says by how much they differ.
#
#   gridcheck.py patch.f32 kind columns rows flip vertices.f32 normals.f32 [tolerance]
#
# kind is bilinear or bicubic; the files are raw little-endian float32 (16 x 3 control points,
# control row i holding points 4i .. 4i + 3; columns x rows x 3 vertices and normals).
import sys

import numpy as np


def params(n):
    step = 1.0 / (n - 1)
    p = np.arange(n, dtype=np.float64) * step
    p[-1] = (n - 2) * step + step + 0.0015
    return p


def bernstein(t):
    s = 1 - t
    return np.stack([s**3, 3 * t * s**2, 3 * t**2 * s, t**3])


def grid(points, kind, columns, rows):
    u, v = params(columns), params(rows)
    P = points.reshape(4, 4, 3)  # P[i, j]: i along u, j along v
    if kind == "bilinear":
        s = np.outer(1 - v, P[0, 0]) + np.outer(v, P[0, 3])  # rows x 3
        e = np.outer(1 - v, P[3, 0]) + np.outer(v, P[3, 3])
        return s[:, None, :] + u[None, :, None] * (e - s)[:, None, :]
    bu, bv = bernstein(u), bernstein(v)
    return np.einsum("ic,jr,ijk->rck", bu, bv, P)


def normals(g, flip):
    a, b = (g[1:], g[:-1]) if flip else (g[:-1], g[1:])
    e1 = a[:, 1:] - a[:, :-1]
    e2 = b[:, :-1] - a[:, 1:]
    n = np.cross(e1, e2)
    n /= np.linalg.norm(n, axis=2, keepdims=True)
    n = np.concatenate([n, n[:, -1:]], axis=1)
    return np.concatenate([n, n[-1:]], axis=0)


def main():
    patch, kind, columns, rows, flip, vfile, nfile = sys.argv[1:8]
    tolerance = float(sys.argv[8]) if len(sys.argv) > 8 else 1e-5
    columns, rows, flip = int(columns), int(rows), int(flip)
    points = np.fromfile(patch, dtype="<f4").astype(np.float64)
    want = grid(points, kind, columns, rows)
    got = np.fromfile(vfile, dtype="<f4").astype(np.float64).reshape(rows, columns, 3)
    wantn = normals(want, flip)
    gotn = np.fromfile(nfile, dtype="<f4").astype(np.float64).reshape(rows, columns, 3)
    dv = float(np.abs(got - want).max())
    dn = float(np.abs(gotn - wantn).max())
    print(f"{kind} {columns}x{rows} flip {flip}: vertices within {dv:.3g}, normals within {dn:.3g}")
    return 0 if dv <= tolerance and dn <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
