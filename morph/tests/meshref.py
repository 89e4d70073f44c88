#!/usr/bin/python3
"""Writes lattice mesh files and evaluates their geometry independently in double precision.

    meshref.py write DIR   writes DIR/curved.mesh (3 x 3 patches, random handles),
                           DIR/straight.mesh (one patch, handles at thirds),
                           DIR/keyed.mesh (2 x 1 patches, two global keys),
                           DIR/posed.mesh and posed2.mesh (2 x 1 patches, four or two random
                           keys, broken tangents)
                           and DIR/reference.txt
    meshref.py pose DIR    writes only the posed meshes and their poses to DIR/reference.txt
  The lines of reference.txt, the values the library must reproduce:
      spline FILE INDEX T X Y Z          the Bezier curve of a spline at T
      drawn FILE INDEX STEPS N X Y       the curve of a spline of the curved mesh at N / STEPS
                                         for N = 0 to STEPS (100), where drawing it in that many
                                         steps must put its points
      edge FILE INDEX TAG U X Y Z        a patch side through its edge at U
      nearest FILE INDEX PX PY U         the nearest parameter (one minimum: scipy's bounded
                                         minimiser; S-shaped: the first local minimum of a dense
                                         walk from the begin vertex)
      invert X0 Y0 X1 Y1 X2 Y2 X3 Y3 PX PY S T   the inverse bilinear map by fsolve
      vertexpose FILE INDEX POSITION X Y Z   a vertex posed at a key position in the curved
                                             mode: the cubic Bezier through the key handles
      tangentpose FILE INDEX POSITION X Y    a tangent posed there: its offset from its vertex
                                             turned and scaled in polar form
"""
import sys

import numpy as np
from scipy.optimize import fsolve, minimize_scalar

rng = np.random.default_rng(20261227)
DRAW_STEPS = 100


class Lattice:
    """A lattice of columns x rows patches, numbered as the mesh file lists its elements."""

    def __init__(self, cols, rows, jitter, thirds=False):
        self.cols, self.rows = cols, rows
        self.vertex = {}
        for r in range(rows + 1):
            for c in range(cols + 1):
                p = np.array([c * 10.0, r * 8.0, 0.25 * (c + r)])
                if jitter and 0 < c < cols and 0 < r < rows:
                    p[:2] += rng.uniform(-2, 2, 2)
                self.vertex[(c, r)] = (len(self.vertex) + 1, p)
        dirs = {0: (-1, 0), 1: (1, 0), 2: (0, -1), 3: (0, 1)}
        self.tangent = {}  # (c, r, direction) -> [index, handle]
        for (c, r), (_, p) in self.vertex.items():
            for d, (dc, dr) in dirs.items():
                far = self.vertex.get((c + dc, r + dr))
                if not far:
                    continue
                h = p[:2] + (far[1][:2] - p[:2]) / 3.0
                if jitter:
                    h = h + rng.uniform(-2.5, 2.5, 2)
                self.tangent[(c, r, d)] = [len(self.tangent) + 1, h]
        self.spline = {}  # (c, r, horizontal) -> index
        for r in range(rows + 1):
            for c in range(cols + 1):
                if c < cols:
                    self.spline[(c, r, 1)] = len(self.spline) + 1
                if r < rows:
                    self.spline[(c, r, 0)] = len(self.spline) + 1
        self.patch = {}
        for r in range(rows):
            for c in range(cols):
                self.patch[(c, r)] = len(self.patch) + 1

    def control(self, c, r, horizontal):
        """The four control points of a spline and the z of its ends."""
        dc, dr = (1, 0) if horizontal else (0, 1)
        out, back = (1, 0) if horizontal else (3, 2)
        p0 = self.vertex[(c, r)][1]
        p3 = self.vertex[(c + dc, r + dr)][1]
        t0 = self.tangent[(c, r, out)][1]
        t1 = self.tangent[(c + dc, r + dr, back)][1]
        return p0, t0, t1, p3

    def write(self, path, global_keys=0, keys=None, broken=0):
        """keys: (vertex keys, tangent keys) by element index, else each key k lies at
        (k, 2k) from the vertex and at (k, -k) from the handle."""
        f = open(path, "w")
        w = f.write
        write_header(w, "meshref", len(self.patch), len(self.spline), len(self.spline),
                     len(self.vertex), len(self.tangent), global_keys)
        w("\n\n\nTangentList    %d\n" % len(self.tangent))
        for (c, r, d), (i, h) in sorted(self.tangent.items(), key=lambda kv: kv[1][0]):
            w("\tTangent    %d\n\t  Point    %f  %f\n" % (i, h[0], h[1]))
            w("\t  AutoTangentFlag    0\n\t  BrokenTangentFlag    %d\n" % broken)
            w("\t  KeyList    %d\n" % global_keys)
            for k in range(global_keys):
                q = keys[1][i][k] if keys else (h[0] + k, h[1] - k)
                w("\t    Key    %d\n\t      Point    %f  %f\n" % (k, q[0], q[1]))
        w("\n\n\nVertexList    %d\n" % len(self.vertex))
        for (c, r), (i, p) in self.vertex.items():
            w("\tVertex    %d\n\t  Point    %f  %f  %f\n" % (i, p[0], p[1], p[2]))
            w("\t  ParametricFlag    0\n\t  GridIndex    %d  %d\n" % (c, r))
            for d, name in enumerate(("LeftTangent", "RightTangent", "DownTangent", "UpTangent")):
                t = self.tangent.get((c, r, d))
                w("\t  %s    %d\n" % (name, t[0] if t else -1))
            w("\t  KeyList    %d\n" % global_keys)
            for k in range(global_keys):
                q = keys[0][i][k] if keys else (p[0] + k, p[1] + 2 * k, p[2])
                w("\t    Key    %d\n\t      Point    %f  %f  %f\n" % (k, q[0], q[1], q[2]))
        w("\n\n\nSplineList    %d\n" % len(self.spline))
        for (c, r, horizontal), i in self.spline.items():
            dc, dr = (1, 0) if horizontal else (0, 1)
            out, back = (1, 0) if horizontal else (3, 2)
            w("\tSpline    %d\n" % i)
            w("\t  BgnVertex    %d\n\t  EndVertex    %d\n" % (
                self.vertex[(c, r)][0], self.vertex[(c + dc, r + dr)][0]))
            w("\t  BgnTangent    %d\n\t  EndTangent    %d\n" % (
                self.tangent[(c, r, out)][0], self.tangent[(c + dc, r + dr, back)][0]))
            w("\t  InteriorFlag    0\n")
            if horizontal:  # left: the patch above (its bottom side), right: the one below
                sides = (((c, r), 2), ((c, r - 1), 3))
            else:  # left: the patch to the left (its right side), right: its own (left side)
                sides = (((c - 1, r), 1), ((c, r), 0))
            for name, (cell, tag) in zip(("LeftSideSegment", "RightSideSegment"), sides):
                w("\t  %s    %f  %f\n" % (name, 0.0, 1.0))
                w("\t    Patch    %d\n\t    Edge    %d\n\t    EdgeTag    %d\n" % (
                    self.patch.get(cell, -1), i, tag))
        w("\n\n\nEdgeList    %d\n" % len(self.spline))
        for (c, r, horizontal), i in self.spline.items():
            dc, dr = (1, 0) if horizontal else (0, 1)
            w("\tEdge    %d\n\t  BgnVertex    %d\n\t  EndVertex    %d\n" % (
                i, self.vertex[(c, r)][0], self.vertex[(c + dc, r + dr)][0]))
            w("\t  SplineList    1\n\t    Spline    %d\n" % i)
        w("\n\n\nPatchList    %d\n" % len(self.patch))
        for (c, r), i in self.patch.items():
            w("\tPatch    %d\n" % i)
            for cell in ((c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1)):
                w("\t  Vertex    %d\n" % self.vertex[cell][0])
            for s, t in ((0, 0), (1, 0), (1, 1), (0, 1)):
                w("\t  Point    %f  %f\n" % (s, t))
            w("\t  ParentPatchFlag    0\n\t  ChildPatchFlag    0\n")
        f.close()


def write_header(w, version, patches, edges, splines, vertices, tangents, global_keys=0):
    """The file header and the mesh block: counts, steps, colours and point size."""
    w("\nModule    Morf\nProgram    zinth\nVersion    %s\n" % version)
    w("CreationDate    Sun Dec 27 18:00:00 2026\n\nMeshVersion    1.1\n\n\n")
    w("Mesh    1\n")
    for k, v in (("NumPatches", patches), ("NumEdges", edges), ("NumSplines", splines),
                 ("NumVertices", vertices), ("NumTangents", tangents),
                 ("NumGlobalVertexKeys", global_keys), ("NumGlobalTangentKeys", global_keys),
                 ("SplineStep", 10), ("PatchStepS", 11), ("PatchStepT", 11)):
        w("  %s    %d\n" % (k, v))
    for k, c in (("PatchColor", (0.2, 0.73, 0, 1)), ("PatchPickColor", (1, 0, 0, 1)),
                 ("SplineColor", (0.33, 0.33, 0.33, 1)), ("SplinePickColor", (1, 0, 0, 1)),
                 ("SplineInteriorColor", (0.73, 0.73, 0.27, 1)),
                 ("VertexColor", (1, 0.47, 0.47, 1)), ("VertexPickColor", (1, 0, 0, 1)),
                 ("TangentColor", (0, 0.25, 1, 1)), ("TangentPickColor", (1, 0, 0, 1))):
        w("  %s\t\t%.2f    %.2f    %.2f    %.2f\n" % ((k,) + c))
    w("  DrawPointHeight    0.500000\n  DrawPointWidth    0.500000\n")


def bezier(ctrl, t):
    """The curve at t (a number or an array of them): rows of x, y, z."""
    p0, t0, t1, p3 = ctrl
    t = np.asarray(t, dtype=float)[..., None]
    u = 1 - t
    xy = u ** 3 * p0[:2] + 3 * t * u * u * t0 + 3 * t * t * u * t1 + t ** 3 * p3[:2]
    z = p0[2] + t[..., 0] * (p3[2] - p0[2])
    return np.concatenate([xy, z[..., None]], -1)


def distances(ctrl, ts, point):
    return np.sum((bezier(ctrl, ts)[..., :2] - point) ** 2, -1)


def nearest_walk(ctrl, point):
    """The first local minimum of the distance, walking from t = 0 in steps of 0.001."""
    ts = np.arange(1001) / 1000.0
    d = distances(ctrl, ts, point)
    k = 0
    while k < 1000 and d[k + 1] < d[k]:
        k += 1
    return ts[k]


def key_handles(keys):
    """The left and right handles of each key (x, y): along the direction from the previous
    key to the next ((1, 1) where they coincide), 0.3 of the distance to each; an end key's one
    handle 0.3 of the way to its neighbour, its other one 0."""
    n = len(keys)
    left = [np.zeros(2) for _ in keys]
    right = [np.zeros(2) for _ in keys]
    for i, k in enumerate(keys):
        if 0 < i < n - 1:
            p, q = keys[i - 1], keys[i + 1]
            d = q - p
            length = np.hypot(*d)
            d = d / length if length else np.ones(2)
            right[i] = k + d * 0.3 * np.hypot(*(q - k))
            left[i] = k - d * 0.3 * np.hypot(*(k - p))
        else:
            if i > 0:
                left[i] = k + 0.3 * (keys[i - 1] - k)
            if i < n - 1:
                right[i] = k + 0.3 * (keys[i + 1] - k)
    return left, right


def key_place(position):
    k = int(position)
    t = position - k
    return k, 0.0 if t < 0 or abs(t) <= 1e-4 else t


def pose_between(keys, k, t):
    """The curved pose of x, y keys at key k plus t; None past the last key."""
    k = min(max(k, 0), len(keys) - 1)
    if k == len(keys) - 1:
        return None
    left, right = key_handles(keys)
    a, b = np.append(keys[k], 0), np.append(keys[k + 1], 0)
    return bezier((a, right[k], left[k + 1], b), t)[:2]


def polar(a, b, t):
    la, lb = np.hypot(*a), np.hypot(*b)
    angle = 0.0
    if la and lb:
        angle = np.arccos(np.clip(np.dot(a, b) / (la * lb), -1, 1)) * np.sign(np.cross(a, b))
    u = a / la if la else np.ones(2)
    c, s = np.cos(t * angle), np.sin(t * angle)
    return np.array([u[0] * c - u[1] * s, u[1] * c + u[0] * s]) * (la + t * (lb - la))


def write_posed(out, ref):
    """Meshes with four and with two random keys per vertex and tangent, and where they pose
    in mode 1 (with two keys, 1.5 and 2.75 lie beyond the last key)."""
    for name, count in (("posed", 4), ("posed2", 2)):
        m = Lattice(2, 1, True)
        vkeys = {i: [p + np.append(rng.uniform(-3, 3, 2), rng.uniform(-1, 1))
                     for _ in range(count)] for i, p in m.vertex.values()}
        tkeys = {}
        owner = {}
        for (c, r, d), (i, h) in m.tangent.items():
            vi = m.vertex[(c, r)][0]
            owner[i] = vi
            # Each key's handle lies near the handle's offset from the vertex at that key.
            tkeys[i] = [vkeys[vi][k][:2] + (h - m.vertex[(c, r)][1][:2]) + rng.uniform(-2, 2, 2)
                        for k in range(count)]
        m.write("%s/%s.mesh" % (out, name), count, (vkeys, tkeys), broken=1)
        for position in (0.25, 1.5, 2.75):
            k, t = key_place(position)
            last = k >= count - 1
            for i, keys in vkeys.items():
                if last:
                    x, y, z = keys[-1]
                else:
                    x, y = pose_between([q[:2] for q in keys], k, t)
                    z = keys[k][2] + t * (keys[k + 1][2] - keys[k][2])
                ref.write("vertexpose %s %d %r %r %r %r\n" % (name, i, position, x, y, z))
            for i, keys in tkeys.items():
                if last:
                    xy = keys[-1]
                else:
                    vk = [q[:2] for q in vkeys[owner[i]]]
                    a, b = keys[k] - vk[k], keys[k + 1] - vk[k + 1]
                    xy = pose_between(vk, k, t) + polar(a, b, t)
                ref.write("tangentpose %s %d %r %r %r\n" % (name, i, position, xy[0], xy[1]))


def bilinear(c, s, t):
    return (1 - s) * (1 - t) * c[0] + s * (1 - t) * c[1] + s * t * c[2] + (1 - s) * t * c[3]


def main():
    out = sys.argv[2]
    ref = open(out + "/reference.txt", "w")
    if sys.argv[1] == "pose":
        write_posed(out, ref)
        ref.close()
        return
    meshes = {"curved": Lattice(3, 3, True), "straight": Lattice(1, 1, False),
              "keyed": Lattice(2, 1, True)}
    for name, m in meshes.items():
        m.write("%s/%s.mesh" % (out, name), 2 if name == "keyed" else 0)
        for (c, r, horizontal), i in m.spline.items():
            ctrl = m.control(c, r, horizontal)
            for t in (-0.5, 0.0, 0.125, 0.37, 0.5, 0.81, 1.0, 2.0):
                x, y, z = bezier(ctrl, min(max(t, 0.0), 1.0))
                ref.write("spline %s %d %r %r %r %r\n" % (name, i, t, x, y, z))
            if name == "curved":
                for n in range(DRAW_STEPS + 1):
                    x, y, _ = bezier(ctrl, n / DRAW_STEPS)
                    ref.write("drawn %s %d %d %d %r %r\n" % (name, i, DRAW_STEPS, n, x, y))
            tag = 2 if horizontal else 0
            for u in (0.0, 0.3, 1.0):
                x, y, z = bezier(ctrl, u)
                ref.write("edge %s %d %d %r %r %r %r\n" % (name, i, tag, u, x, y, z))
            # A point a little off the curve: one minimum, scipy's bounded search agrees.
            if name != "curved":
                continue
            for t in (0.2, 0.55, 0.9):
                p = bezier(ctrl, t)[:2] + rng.uniform(-0.3, 0.3, 2)
                res = minimize_scalar(lambda q: distances(ctrl, q, p),
                                      bounds=(0, 1), method="bounded",
                                      options={"xatol": 1e-9})
                walk = nearest_walk(ctrl, p)
                if abs(walk - res.x) < 0.002:  # a single minimum from the begin vertex on
                    ref.write("nearest %s %d %r %r %r\n" % (name, i, p[0], p[1], res.x))
    # An S-shaped spline: the walk stops at the first local minimum, not the nearest point.
    s_mesh = Lattice(1, 1, False)
    s_mesh.tangent[(0, 0, 1)][1] = np.array([10.0, 30.0])
    s_mesh.tangent[(1, 0, 0)][1] = np.array([0.0, -30.0])
    s_mesh.write(out + "/sshape.mesh")
    ctrl = s_mesh.control(0, 0, 1)
    ts = np.arange(100001) / 100000.0
    found = 0
    for p in (np.array([x, y]) for x in np.linspace(-2, 12, 15) for y in np.linspace(-8, 8, 9)):
        walk = nearest_walk(ctrl, p)
        best = ts[np.argmin(distances(ctrl, ts, p))]
        if 0.05 < walk < best - 0.2 and found < 3:  # first local minimum, not the global one
            ref.write("nearest sshape 1 %r %r %r\n" % (p[0], p[1], walk))
            found += 1
    done = 0
    while done < 40:
        # A random convex quadrilateral: four points around a circle, counter-clockwise.
        angles = np.sort(rng.uniform(0, 2 * np.pi, 4))
        radii = rng.uniform(3, 10, 4)
        c = np.stack([radii * np.cos(angles), radii * np.sin(angles)], 1) + rng.uniform(-5, 5, 2)
        turns = [np.cross(c[(i + 1) % 4] - c[i], c[(i + 2) % 4] - c[(i + 1) % 4])
                 for i in range(4)]
        if min(turns) < 1.0:
            continue
        done += 1
        s, t = rng.uniform(0.05, 0.95, 2)
        p = bilinear(c, s, t)
        st = fsolve(lambda v: bilinear(c, v[0], v[1]) - p, [0.5, 0.5], xtol=1e-12)
        ref.write("invert %s %r %r %r %r\n" % (" ".join(repr(v) for v in c.ravel()), p[0], p[1],
                                               st[0], st[1]))
    write_posed(out, ref)
    ref.close()


if __name__ == "__main__":
    main()
