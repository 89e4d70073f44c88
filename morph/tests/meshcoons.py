#!/usr/bin/python3
"""Writes lattice mesh files and their patches' Coons grids, evaluated independently.

    meshcoons.py write DIR [S T]   writes DIR/curved.mesh (3 x 3 patches, random handles),
                                   DIR/straight.mesh (one patch, handles at thirds),
                                   DIR/divided.mesh (one curved patch divided across into two
                                   children, the upper child divided up again) and
                                   DIR/grids.txt with lines
      grid FILE PATCH ROW COLUMN X Y Z   the grid point in double precision
      extent FILE SIZE                   the largest width or height of the mesh
    meshcoons.py bench FILE N S T  writes a lattice of N x N curved patches to FILE and times
                                   numpy's vectorised float32 Coons grids of S x T points of
                                   every patch, 64 patches a step (one line: the best of
                                   three, in seconds)
"""
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from meshref import Lattice, bezier, rng, write_header  # noqa: E402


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


def bezier_many(ctrl, t):
    """The curves of many splines at the parameters t: (splines, len(t), 3), in float32."""
    p0, t0, t1, p3 = ctrl
    t = t[None, :, None]
    u = 1 - t
    xy = (u ** 3 * p0[:, None, :2] + 3 * t * u * u * t0[:, None] + 3 * t * t * u * t1[:, None] +
          t ** 3 * p3[:, None, :2])
    z = p0[:, None, 2:] + t * (p3[:, None, 2:] - p0[:, None, 2:])
    return np.concatenate([xy, z], -1)


def coons_many(ctrl, corners, which, S, T):
    """coons for the patches `which` selects at once: their edges' control points (left,
    right, bottom, top: each p0, t0, t1, p3 arrays over the patches) and corners (four arrays
    of points), every step vectorised over the patches as well as the grid."""
    a = (np.arange(S) / (S - 1)).astype(np.float32)
    b = (np.arange(T) / (T - 1)).astype(np.float32)
    left, right, bot, top = (bezier_many(tuple(x[which] for x in c), t)
                             for c, t in zip(ctrl, (b, b, a, a)))
    C = [c[which][:, None, None, :] for c in corners]
    A = a[None, None, :, None]
    B = b[None, :, None, None]
    L, R = left[:, :, None, :], right[:, :, None, :]
    bot, top = bot[:, None], top[:, None]
    q = C[0] + A * (C[1] - C[0])
    q2 = C[3] + A * (C[2] - C[3])
    g = (L + A * (R - L)) + (bot + B * (top - bot)) - (q + B * (q2 - q))
    g[..., 2] = L[..., 2] + A[..., 0] * (R[..., 2] - L[..., 2])
    return g


def r6(v):
    """Numbers as the mesh file holds them (six decimals), so both sides use the same ones."""
    return np.round(np.asarray(v, dtype=float), 6)


def split(ctrl, t):
    """De Casteljau at t in x and y (z linearly): the two halves' control points."""
    p0, t0, t1, p3 = ctrl
    l1, h, r2 = p0[:2] + t * (t0 - p0[:2]), t0 + t * (t1 - t0), t1 + t * (p3[:2] - t1)
    l2, r1 = l1 + t * (h - l1), h + t * (r2 - h)
    m = np.append(l2 + t * (r1 - l2), p0[2] + t * (p3[2] - p0[2]))
    l1, l2, m, r1, r2 = (r6(v) for v in (l1, l2, m, r1, r2))
    return (p0, l1, l2, m), (m, r1, r2, p3)


def thirds(p, q):
    """Handles at thirds of the chord, moved at random: an interior spline from p to q."""
    return (p, r6(p[:2] + (q[:2] - p[:2]) / 3 + rng.uniform(-1.5, 1.5, 2)),
            r6(q[:2] + (p[:2] - q[:2]) / 3 + rng.uniform(-1.5, 1.5, 2)), q)


def bilinear_map(q, a, b):
    q = np.asarray(q, dtype=float)
    return (1 - a) * (1 - b) * q[0] + a * (1 - b) * q[1] + a * b * q[2] + (1 - a) * b * q[3]


def invert(q, st):
    """(a, b) of the bilinear map of corner parameters q that gives st, by Newton's method."""
    ab = np.array([0.5, 0.5])
    q = np.asarray(q, dtype=float)
    for _ in range(50):
        a, b = ab
        f = bilinear_map(q, a, b) - st
        da = (1 - b) * (q[1] - q[0]) + b * (q[2] - q[3])
        db = (1 - a) * (q[3] - q[0]) + a * (q[2] - q[1])
        ab = ab - np.linalg.solve(np.stack([da, db], 1), f)
    return ab


def inside(q, st):
    """Inside the counter-clockwise quadrilateral q, or on a side of it."""
    for k in range(4):
        a, b = np.asarray(q[k]), np.asarray(q[(k + 1) % 4])
        if np.cross(b - a, st - a) < -1e-9:
            return False
    return True


def chain(u, pieces):
    """A side made of several splines, each (control points, u0, u1): the first whose part of
    the side holds u, the last one also past its end."""
    for n, (ctrl, u0, u1) in enumerate(pieces):
        if u - u0 >= -1e-4 and u - u1 <= 1e-4 or n == len(pieces) - 1:
            return bezier(ctrl, (u - u0) / (u1 - u0))
    raise ValueError(u)


def coons_point(left, right, bot, top, corner, a, b):
    L, R, B, T = chain(b, left), chain(b, right), chain(a, bot), chain(a, top)
    C = corner
    q = C[0] + a * (C[1] - C[0])
    q2 = C[3] + a * (C[2] - C[3])
    g = (L + a * (R - L)) + (B + b * (T - B)) - (q + b * (q2 - q))
    g[2] = L[2] + a * (R[2] - L[2])
    return g


class Divided:
    """One curved patch P divided across (its left side at u1, its right side at u2) into a
    lower child A and an upper one, which is divided up again (its bottom at w1, its top at
    w2) into B1 and B2; the upper child itself is no longer live. Patches 1 P, 2 A, 3 B1, 4 B2."""

    def __init__(self, u1=0.37, u2=0.58, w1=0.45, w2=0.32):
        m = Lattice(1, 1, True)
        V = [r6(m.vertex[k][1]) for k in ((0, 0), (1, 0), (1, 1), (0, 1))]  # V0..V3
        tan = {k: r6(h) for k, (_, h) in m.tangent.items()}
        bottom = (V[0], tan[(0, 0, 1)], tan[(1, 0, 0)], V[1])
        top = (V[3], tan[(0, 1, 1)], tan[(1, 1, 0)], V[2])
        left = (V[0], tan[(0, 0, 3)], tan[(0, 1, 2)], V[3])
        right = (V[1], tan[(1, 0, 3)], tan[(1, 1, 2)], V[2])
        v0n1, n1v3 = split(left, u1)
        v1n2, n2v2 = split(right, u2)
        n1, n2 = v0n1[3], v1n2[3]
        n1n3, n3n2 = split(thirds(n1, n2), w1)
        v3n4, n4v2 = split(top, w2)
        n3, n4 = n1n3[3], v3n4[3]
        n3n4 = thirds(n3, n4)
        # Vertices 1..8: the corners in grid order (0,0) (1,0) (0,1) (1,1), then N1..N4.
        self.points = [V[0], V[1], V[3], V[2], n1, n2, n3, n4]
        v0, v1, v3, v2, N1, N2, N3, N4 = range(1, 9)
        self.grid = {v0: (0, 0), v1: (1, 0), v3: (0, 1), v2: (1, 1)}
        # Splines: ends, control points, horizontal, interior, (patch, edge, tag, t0, t1) of
        # the left and the right side (patch 0: none).
        e = {}
        for name in ("V0V3", "V1V2", "V0V1", "V3V2", "V0N1", "V1N2", "N1N2", "N1V3", "N3N4",
                     "N1N3", "V3N4", "N2V2", "N3N2", "N4V2"):
            e[name] = len(e) + 1
        self.edge_index = e
        self.splines = [
            (v0, v1, bottom, 1, 0, (2, e["V0V1"], 2, 0, 1), (0, e["V0V1"], 3, 0, 1)),
            (v0, N1, v0n1, 0, 0, (0, e["V0N1"], 1, 0, 1), (2, e["V0N1"], 0, 0, 1)),
            (N1, v3, n1v3, 0, 0, (0, e["N1V3"], 1, 0, 1), (3, e["N1V3"], 0, 0, 1)),
            (v1, N2, v1n2, 0, 0, (2, e["V1N2"], 1, 0, 1), (0, e["V1N2"], 0, 0, 1)),
            (N2, v2, n2v2, 0, 0, (4, e["N2V2"], 1, 0, 1), (0, e["N2V2"], 0, 0, 1)),
            (v3, N4, v3n4, 1, 0, (0, e["V3N4"], 2, 0, 1), (3, e["V3N4"], 3, 0, 1)),
            (N4, v2, n4v2, 1, 0, (0, e["N4V2"], 2, 0, 1), (4, e["N4V2"], 3, 0, 1)),
            (N1, N3, n1n3, 1, 1, (3, e["N1N3"], 2, 0, 1), (2, e["N1N2"], 3, 0, w1)),
            (N3, N2, n3n2, 1, 1, (4, e["N3N2"], 2, 0, 1), (2, e["N1N2"], 3, w1, 1)),
            (N3, N4, n3n4, 0, 1, (3, e["N3N4"], 1, 0, 1), (4, e["N3N4"], 0, 0, 1)),
        ]
        ctrl = {(s[0], s[1]): s[2] for s in self.splines}
        self.edges = {}  # name -> (begin, end, splines as (begin, end))
        for name in e:
            ends = [{"V0": v0, "V1": v1, "V2": v2, "V3": v3, "N1": N1, "N2": N2, "N3": N3,
                     "N4": N4}[name[k:k + 2]] for k in (0, 2)]
            via = {"V0V3": (N1,), "V1V2": (N2,), "V3V2": (N4,), "N1N2": (N3,)}.get(name, ())
            stops = [ends[0], *via, ends[1]]
            self.edges[name] = (ends[0], ends[1], list(zip(stops, stops[1:])))
        q_a = ((0, 0), (1, 0), (1, u2), (0, u1))
        n3p = (w1, u1 + w1 * (u2 - u1))
        n4p = (w2, 1)
        # Patches: corners, corner parameters, parent flag, parent patch (0: none), and the
        # pieces of each side by tag (control points, u0, u1) for the reference evaluation.
        self.patches = [
            ((v0, v1, v2, v3), ((0, 0), (1, 0), (1, 1), (0, 1)), 1, 0,
             ([(v0n1, 0, u1), (n1v3, u1, 1)], [(v1n2, 0, u2), (n2v2, u2, 1)],
              [(bottom, 0, 1)], [(v3n4, 0, w2), (n4v2, w2, 1)])),
            ((v0, v1, N2, N1), q_a, 0, 1,
             ([(v0n1, 0, 1)], [(v1n2, 0, 1)], [(bottom, 0, 1)], [(n1n3, 0, w1), (n3n2, w1, 1)])),
            ((N1, N3, N4, v3), ((0, u1), n3p, n4p, (0, 1)), 0, 1,
             ([(n1v3, 0, 1)], [(n3n4, 0, 1)], [(n1n3, 0, 1)], [(v3n4, 0, 1)])),
            ((N3, N2, v2, N4), (n3p, (1, u2), (1, 1), n4p), 0, 1,
             ([(n3n4, 0, 1)], [(n2v2, 0, 1)], [(n3n2, 0, 1)], [(n4v2, 0, 1)])),
        ]
        self.ctrl = ctrl
        # Tangents 1..20: each spline's begin and end handle; each vertex's four slots.
        self.slots = {v: [-1] * 4 for v in range(1, 9)}  # left, right, down, up
        self.handles = []
        for n, (b, en, c, horizontal, *_rest) in enumerate(self.splines):
            self.handles += [c[1], c[2]]
            out, back = (1, 0) if horizontal else (3, 2)
            self.slots[b][out] = 2 * n + 1
            self.slots[en][back] = 2 * n + 2

    def write(self, path):
        f = open(path, "w")
        w = f.write
        write_header(w, "meshcoons", len(self.patches), len(self.edges), len(self.splines),
                     len(self.points), len(self.handles))
        w("\n\n\nTangentList    %d\n" % len(self.handles))
        for i, h in enumerate(self.handles, 1):
            w("\tTangent    %d\n\t  Point    %f  %f\n" % (i, h[0], h[1]))
            w("\t  AutoTangentFlag    0\n\t  BrokenTangentFlag    1\n\t  KeyList    0\n")
        w("\n\n\nVertexList    %d\n" % len(self.points))
        for i, p in enumerate(self.points, 1):
            w("\tVertex    %d\n\t  Point    %f  %f  %f\n" % (i, p[0], p[1], p[2]))
            if i in self.grid:
                w("\t  ParametricFlag    0\n\t  GridIndex    %d  %d\n" % self.grid[i])
            else:
                w("\t  ParametricFlag    1\n\t  UParameter    0.000000\n")
            for d, name in enumerate(("LeftTangent", "RightTangent", "DownTangent", "UpTangent")):
                w("\t  %s    %d\n" % (name, self.slots[i][d]))
            w("\t  KeyList    0\n")
        w("\n\n\nSplineList    %d\n" % len(self.splines))
        for n, (b, en, _c, _h, interior, lside, rside) in enumerate(self.splines):
            w("\tSpline    %d\n\t  BgnVertex    %d\n\t  EndVertex    %d\n" % (n + 1, b, en))
            w("\t  BgnTangent    %d\n\t  EndTangent    %d\n" % (2 * n + 1, 2 * n + 2))
            w("\t  InteriorFlag    %d\n" % interior)
            for name, (patch, edge, tag, t0, t1) in (("LeftSideSegment", lside),
                                                   ("RightSideSegment", rside)):
                w("\t  %s    %f  %f\n" % (name, t0, t1))
                w("\t    Patch    %d\n\t    Edge    %d\n\t    EdgeTag    %d\n" % (
                    patch or -1, edge, tag))
        index = {(s[0], s[1]): n + 1 for n, s in enumerate(self.splines)}
        w("\n\n\nEdgeList    %d\n" % len(self.edges))
        for name, (b, en, pieces) in self.edges.items():
            w("\tEdge    %d\n\t  BgnVertex    %d\n\t  EndVertex    %d\n" % (
                self.edge_index[name], b, en))
            w("\t  SplineList    %d\n" % len(pieces))
            for piece in pieces:
                w("\t    Spline    %d\n" % index[piece])
        w("\n\n\nPatchList    %d\n" % len(self.patches))
        for i, (corners, params, parent, of, _sides) in enumerate(self.patches, 1):
            w("\tPatch    %d\n" % i)
            for v in corners:
                w("\t  Vertex    %d\n" % v)
            for s, t in params:
                w("\t  Point    %f  %f\n" % (s, t))
            w("\t  ParentPatchFlag    %d\n\t  ChildPatchFlag    %d\n" % (parent, 1 if of else 0))
            if of:
                w("\t  ParentPatch    %d\n" % of)
        f.close()

    def grids(self, S, T):
        """Each patch's grid: the children's Coons surfaces; the parent's border from its side
        chains and its inner points from the child whose corner parameters hold them (the last
        one in the list when several do)."""
        out = {}
        corners = [self.points[c - 1] for c in range(1, 9)]
        for i, (vs, params, parent, _of, sides) in enumerate(self.patches, 1):
            C = [corners[v - 1] for v in vs]
            g = np.zeros((T, S, 3))
            for row in range(T):
                for col in range(S):
                    a, b = col / (S - 1), row / (T - 1)
                    g[row, col] = coons_point(*sides, C, a, b)
                    if not parent or row in (0, T - 1) or col in (0, S - 1):
                        continue
                    for (cvs, cparams, _p, of, csides) in self.patches:
                        if of == i and inside(cparams, np.array([a, b])):
                            ab = np.clip(invert(cparams, np.array([a, b])), 0, 1)
                            cc = [corners[v - 1] for v in cvs]
                            g[row, col] = coons_point(*csides, cc, ab[0], ab[1])
            out[i] = g
        return out


def write_grid(ref, name, index, g):
    for row in range(g.shape[0]):
        for col in range(g.shape[1]):
            ref.write("grid %s %d %d %d %r %r %r\n" % ((name, index, row, col) + tuple(g[row, col])))


def main():
    if sys.argv[1] == "bench":
        cols, S, T = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
        m = Lattice(cols, cols, True)
        m.write(sys.argv[2])
        patches = list(m.patch)
        edges = [np.array([m.control(*k) for k in keys], dtype=object) for keys in (
            [(c, r, 0) for c, r in patches], [(c + 1, r, 0) for c, r in patches],
            [(c, r, 1) for c, r in patches], [(c, r + 1, 1) for c, r in patches])]
        ctrl = [tuple(np.array([e[i] for e in side], np.float32) for i in range(4))
                for side in edges]
        corners = [np.array([m.vertex[(c + dc, r + dr)][1] for c, r in patches], np.float32)
                   for dc, dr in ((0, 0), (1, 0), (1, 1), (0, 1))]
        # The batched grids are the per-patch ones (a few checked before the timing).
        first = coons_many(ctrl, corners, slice(0, 4), S, T)
        for n in range(4):
            assert np.allclose(first[n], coons(m, *patches[n], S, T, np.float32), atol=1e-4)
        best = None
        for _ in range(3):
            start = time.perf_counter()
            for g in range(0, len(patches), 64):
                coons_many(ctrl, corners, slice(g, g + 64), S, T)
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
            write_grid(ref, name, i, coons(m, c, r, S, T))
    d = Divided()
    d.write(out + "/divided.mesh")
    pts = np.array(d.points)
    ref.write("extent divided %r\n" % float(np.max(np.ptp(pts[:, :2], 0))))
    for i, g in d.grids(S, T).items():
        write_grid(ref, "divided", i, g)
    ref.close()


if __name__ == "__main__":
    main()
