#!/usr/bin/python3
"""numpy's vectorised evaluation of the 2048 x 1556 bicubic grid of bench/surfgrid_bench.cpp, in
float32 as ours: the Bernstein weights of the rows and columns at the scene's parameter steps,
the vertices as two tensor products, the normals as the unit cross products of every cell's two
edges (the last column and row repeating their neighbours). Prints the best of n runs in
milliseconds.

    bench/surfgrid_peer.py [runs]"""
import sys
import time

import numpy as np

W, H = 2048, 1556


def params(n):
    step = np.float32(1.0 / (n - 1))
    p = np.arange(n, dtype=np.float32) * step
    p[-1] = (n - 2) * step + step + np.float32(0.0015)
    return p


def bernstein(t):
    s = 1 - t
    return np.stack([s**3, 3 * t * s**2, 3 * t**2 * s, t**3]).astype(np.float32)


def patch():
    i, j = np.meshgrid(np.arange(4), np.arange(4), indexing="ij")
    return np.stack([i / 1.5 - 1, j / 1.5 - 1, 0.3 * (i - 1.5) * (j - 1.5)], axis=2).astype(
        np.float32)


def evaluate(P, bu, bv):
    q = np.tensordot(bv.T, P, axes=([1], [1]))  # rows x 4 (i) x 3
    v = np.einsum("ic,rik->rck", bu, q, optimize=True)  # rows x columns x 3
    e1 = v[:-1, 1:] - v[:-1, :-1]
    e2 = v[1:, :-1] - v[:-1, 1:]
    n = np.cross(e1, e2)
    n /= np.sqrt(np.einsum("rck,rck->rc", n, n))[..., None]
    out = np.empty_like(v)
    out[:-1, :-1] = n
    out[:-1, -1] = n[:, -1]
    out[-1] = out[-2]
    return v, out


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    P, bu, bv = patch(), bernstein(params(W)), bernstein(params(H))
    best = 1e99
    for _ in range(runs):
        t0 = time.perf_counter()
        evaluate(P, bu, bv)
        best = min(best, time.perf_counter() - t0)
    print("%.2f" % (best * 1000))


if __name__ == "__main__":
    main()
