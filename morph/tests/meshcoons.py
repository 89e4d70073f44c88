#!/usr/bin/python3
"""Writes lattice mesh files and their patches' Coons grids, evaluated independently.

    meshcoons.py write DIR [S T]   writes DIR/curved.mesh (3 x 3 patches, random handles),
                                   DIR/straight.mesh (one patch, handles at thirds) and
                                   DIR/grids.txt with lines
      grid FILE PATCH ROW COLUMN X Y Z   the grid point in double precision
      extent FILE SIZE                   the largest width or height of the mesh
    meshcoons.py bench FILE N S T  writes a lattice of N x N curved patches to FILE and times
                                   numpy's vectorised float32 Coons grids of S x T points of
                                   every patch (one line: the best of three, in seconds)
"""
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from meshref import Lattice, bezier  # noqa: E402


def coons(m, c, r, S, T, dtype=float):
    """The S x T grid of patch (c, r): rows along t, columns along s; x, y, z."""
    a = (np.arange(S) / (S - 1)).astype(dtype)
    b = (np.arange(T) / (T - 1)).astype(dtype)
    left = bezier(m.control(c, r, 0), b).astype(dtype)
    right = bezier(m.control(c + 1, r, 0), b).astype(dtype)
    bot = bezier(m.control(c, r, 1), a).astype(dtype)
    top = bezier(m.control(c, r + 1, 1), a).astype(dtype)
    C = [m.vertex[k][1].astype(dtype) for k in ((c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1))]
    A = a[None, :, None]
    B = b[:, None, None]
    L, R = left[:, None, :], right[:, None, :]
    q = C[0] + A * (C[1] - C[0])
    q2 = C[3] + A * (C[2] - C[3])
    g = (L + A * (R - L)) + (bot[None] + B * (top[None] - bot[None])) - (q + B * (q2 - q))
    g[..., 2] = (L[..., 2] + A[..., 0] * (R[..., 2] - L[..., 2]))
    return g


def main():
    if sys.argv[1] == "bench":
        cols, S, T = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
        m = Lattice(cols, cols, True)
        m.write(sys.argv[2])
        best = None
        for _ in range(3):
            start = time.perf_counter()
            for (c, r) in m.patch:
                coons(m, c, r, S, T, np.float32)
            elapsed = time.perf_counter() - start
            best = elapsed if best is None else min(best, elapsed)
        print(best)
        return
    out = sys.argv[2]
    S, T = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (11, 11)
    ref = open(out + "/grids.txt", "w")
    for name, m in (("curved", Lattice(3, 3, True)), ("straight", Lattice(1, 1, False))):
        m.write("%s/%s.mesh" % (out, name))
        pts = np.array([p for _, p in m.vertex.values()])
        ref.write("extent %s %r\n" % (name, float(np.max(np.ptp(pts[:, :2], 0)))))
        for (c, r), i in m.patch.items():
            g = coons(m, c, r, S, T)
            for row in range(T):
                for col in range(S):
                    ref.write("grid %s %d %d %d %r %r %r\n" % ((name, i, row, col) + tuple(g[row, col])))
    ref.close()


if __name__ == "__main__":
    main()
