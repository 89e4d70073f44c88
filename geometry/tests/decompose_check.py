#!/usr/bin/env python3
"""Checks the convex pieces the polyhedron builder made of star-shaped outlines against outside
arithmetic: numpy's shoelace areas, shapely's union and convex hulls, and an even-odd cover test.

Input (argument 1): one record per outline, lines "O x y ...", optional "H x y ..." (the hole),
then "P x y ..." per piece, "W" when the polygon stayed whole, ended by "E". Exit 0 when every
outline passes, 1 with the failures listed, 77 when numpy or shapely is missing.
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


def crossings(xy, px, py):
    """Per side of the closed polygon xy (rows) and point (columns): the side crosses the
    horizontal ray from the point to the right."""
    a, b = xy[:, 0:1], xy[:, 1:2]
    nxt = np.concatenate((xy[1:], xy[:1]))
    c, d = nxt[:, 0:1], nxt[:, 1:2]
    spans = (b > py) != (d > py)
    with np.errstate(divide="ignore", invalid="ignore"):
        xs = a + (py - b) * (c - a) / (d - b)
    return spans & (px < xs)


def even_odd(xy, px, py):
    """Points inside the closed polygon xy by the even-odd rule."""
    return (crossings(xy, px, py).sum(axis=0) % 2).astype(bool)


def cover(pieces, px, py):
    """How many of the pieces each point lies in; each piece tests only the points in its box."""
    count = np.zeros(px.shape, dtype=np.int32)
    for p in pieces:
        lo, hi = p.min(axis=0), p.max(axis=0)
        near = np.flatnonzero((px >= lo[0]) & (px <= hi[0]) & (py >= lo[1]) & (py <= hi[1]))
        if near.size:
            count[near] += even_odd(p, px[near], py[near])
    return count


def parse(path):
    records, cur = [], None
    for line in open(path):
        f = line.split()
        if not f:
            continue
        tag, vals = f[0], np.array(f[1:], dtype=float).reshape(-1, 2) if len(f) > 1 else None
        if tag == "O":
            cur = {"outline": vals, "hole": None, "pieces": [], "whole": False}
        elif tag == "H":
            cur["hole"] = vals
        elif tag == "P":
            cur["pieces"].append(vals)
        elif tag == "W":
            cur["whole"] = True
        elif tag == "E":
            records.append(cur)
    return records


def check(r, rng, samples):
    outline, hole, pieces = r["outline"], r["hole"], r["pieces"]
    shape = Polygon(outline, [hole] if hole is not None else [])
    area = shoelace(outline) - (shoelace(hole) if hole is not None else 0.0)
    if r["whole"]:
        return None  # no split found: the polygon stayed whole, listed by the caller
    total = sum(shoelace(p) for p in pieces)
    if abs(total - area) > 1e-5 * area:
        return "areas %.9g of the pieces, %.9g of the outline" % (total, area)
    polys = [Polygon(p) for p in pieces]
    for k, p in enumerate(polys):
        if abs(p.convex_hull.area - p.area) > 1e-9 * max(area, 1.0):
            return "piece %d is not convex (hull %.12g, area %.12g)" % (k, p.convex_hull.area, p.area)
    diff = unary_union(polys).symmetric_difference(shape).area
    if diff > 1e-6 * area:
        return "union differs from the outline by %.3g" % diff
    lo, hi = outline.min(axis=0), outline.max(axis=0)
    px = rng.uniform(lo[0], hi[0], samples)
    py = rng.uniform(lo[1], hi[1], samples)
    inside = even_odd(outline, px, py)
    if hole is not None:
        inside &= ~even_odd(hole, px, py)
    count = cover(pieces, px, py)
    bad = int(np.sum(inside & (count != 1)))
    if bad:
        return "%d of %d points inside are not covered exactly once" % (bad, int(inside.sum()))
    return None


def check_one(args):
    i, r, samples = args
    # A generator of its own per outline: the same points whichever process checks it.
    return i, check(r, np.random.default_rng(50 + i), samples)


def main():
    records = parse(sys.argv[1])
    samples = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    jobs = [(i, r, samples) for i, r in enumerate(records)]
    try:
        from multiprocessing import Pool

        with Pool(min(len(os.sched_getaffinity(0)), 8)) as pool:
            results = pool.map(check_one, jobs, chunksize=16)
    except (ImportError, OSError):  # no process pool here: one process does it all
        results = [check_one(j) for j in jobs]
    failures = ["outline %d: %s" % (i, why) for i, why in sorted(results) if why]
    print("%d outlines checked, %d failed" % (len(records), len(failures)))
    for f in failures[:20]:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
