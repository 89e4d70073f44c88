#!/usr/bin/env python3
"""Checks the triangulator's triangles of random nested outlines against outside arithmetic:
numpy's areas against GLU's triangles (odd winding), shapely's union against the region, and an
even-odd cover of sampled points.

Input (argument 1): one record per polygon, lines "L x y ..." per loop, then "T ax ay bx by cx
cy" per triangle of ours and "G ..." per triangle of GLU's, ended by "E". Argument 2: the points
sampled per polygon; argument 3: the number of the file's first polygon in the whole sequence
(0 unless told), which picks each polygon's sample points and whether its union is checked, so
a part of the sequence is checked as the whole would check it. Exit 0 when every polygon passes,
1 with the failures listed, 77 when numpy or shapely is missing.
"""
import os
import sys

try:
    import numpy as np
    from shapely.geometry import Polygon
    from shapely.ops import unary_union
except ImportError as e:  # the caller skips with this reason
    print("missing: %s" % e)
    sys.exit(77)


def shoelace(xy):
    x, y = xy[:, 0], xy[:, 1]
    xn, yn = np.concatenate((x[1:], x[:1])), np.concatenate((y[1:], y[:1]))
    return 0.5 * abs(np.dot(x, yn) - np.dot(y, xn))


def triangle_areas(t):
    if len(t) == 0:
        return 0.0
    t = np.asarray(t)
    return float(np.sum(0.5 * np.abs((t[:, 2] - t[:, 0]) * (t[:, 5] - t[:, 1]) -
                                     (t[:, 4] - t[:, 0]) * (t[:, 3] - t[:, 1]))))


def even_odd(xy, px, py):
    a, b = xy[:, 0:1], xy[:, 1:2]
    nxt = np.concatenate((xy[1:], xy[:1]))
    c, d = nxt[:, 0:1], nxt[:, 1:2]
    spans = (b > py) != (d > py)
    with np.errstate(divide="ignore", invalid="ignore"):
        xs = a + (py - b) * (c - a) / (d - b)
    return ((spans & (px < xs)).sum(axis=0) % 2).astype(bool)


def in_triangles(t, px, py):
    """How many of the triangles (rows ax ay bx by cx cy) each point lies in, strictly."""
    if len(t) == 0:
        return np.zeros(px.shape, dtype=np.int32)
    t = np.asarray(t)
    ax, ay, bx, by, cx, cy = (t[:, k:k + 1] for k in range(6))
    x, y = px[None, :], py[None, :]
    d1 = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
    d2 = (cx - bx) * (y - by) - (cy - by) * (x - bx)
    d3 = (ax - cx) * (y - cy) - (ay - cy) * (x - cx)
    inside = ((d1 > 0) & (d2 > 0) & (d3 > 0)) | ((d1 < 0) & (d2 < 0) & (d3 < 0))
    return inside.sum(axis=0)


def parse(path):
    records, cur = [], None
    for line in open(path):
        f = line.split()
        if not f:
            continue
        tag = f[0]
        if cur is None:
            cur = {"loops": [], "ours": [], "glu": []}
        if tag == "L":
            cur["loops"].append(np.array(f[1:], dtype=float).reshape(-1, 2))
        elif tag == "T":
            cur["ours"].append(f[1:])
        elif tag == "G":
            cur["glu"].append(f[1:])
        elif tag == "E":
            cur["ours"] = np.array(cur["ours"], dtype=float).reshape(-1, 6)
            cur["glu"] = np.array(cur["glu"], dtype=float).reshape(-1, 6)
            records.append(cur)
            cur = None
    return records


def check(r, rng, samples, union):
    loops = r["loops"]
    # The region by the even-odd rule: the loops are nested one inside the next.
    region = None
    for k in range(0, len(loops), 2):
        piece = Polygon(loops[k], [loops[k + 1]] if k + 1 < len(loops) else [])
        region = piece if region is None else region.union(piece)
    area = region.area
    ours = triangle_areas(r["ours"])
    glu = triangle_areas(r["glu"])
    if abs(ours - glu) > 1e-5 * glu:
        return "areas %.9g of ours, %.9g of GLU's" % (ours, glu)
    if abs(ours - area) > 1e-5 * area:
        return "areas %.9g of ours, %.9g of the region" % (ours, area)
    if union:
        polys = [Polygon(t.reshape(3, 2)) for t in r["ours"]]
        diff = unary_union([p for p in polys if p.area > 0]).symmetric_difference(region).area
        if diff > 1e-6 * area:
            return "union differs from the region by %.3g of %.6g" % (diff, area)
    lo, hi = loops[0].min(axis=0), loops[0].max(axis=0)
    px = rng.uniform(lo[0], hi[0], samples)
    py = rng.uniform(lo[1], hi[1], samples)
    inside = np.zeros(samples, dtype=bool)
    for xy in loops:
        inside ^= even_odd(xy, px, py)
    count = in_triangles(r["ours"], px, py)
    bad = int(np.sum(inside & (count != 1))) + int(np.sum(~inside & (count != 0)))
    if bad:
        return "%d of %d points are not covered as the region says" % (bad, samples)
    return None


def check_one(args):
    i, r, samples = args
    # shapely's union is the slow part: every tenth polygon; the areas and the cover of sampled
    # points check them all. A generator of its own per polygon: the same points whichever
    # process checks it.
    why = check(r, np.random.default_rng(51 + i), samples, i % 10 == 0)
    return i, ("polygon %d (%d loops): %s" % (i, len(r["loops"]), why)) if why else None


def main():
    records = parse(sys.argv[1])
    samples = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    jobs = [(first + i, r, samples) for i, r in enumerate(records)]
    try:
        from multiprocessing import Pool

        with Pool(min(len(os.sched_getaffinity(0)), 8)) as pool:
            results = pool.map(check_one, jobs, chunksize=16)
    except (ImportError, OSError):  # no process pool here: one process does it all
        results = [check_one(j) for j in jobs]
    failures = [why for _, why in sorted(results, key=lambda x: x[0]) if why]
    print("%d polygons checked, %d failed" % (len(records), len(failures)))
    for f in failures[:20]:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
