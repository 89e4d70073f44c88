#!/usr/bin/python3
"""The mitred buffer of shapely for each polygon of a file: one polygon a line, its distance
first, then x y pairs (counter-clockwise). Writes one line a polygon: the buffer's exterior
vertices, without the repeated closing one."""
import sys

from shapely.geometry import Polygon

for line in open(sys.argv[1]):
    v = [float(t) for t in line.split()]
    if not v:
        continue
    d, pts = v[0], list(zip(v[1::2], v[2::2]))
    ring = Polygon(pts).buffer(d, join_style=2, mitre_limit=1e6).exterior.coords[:-1]
    print(" ".join("%.9g %.9g" % p for p in ring))
