"""The gradient ramps as numpy draws them: the colour each screen pixel must take, or NaN where
a pixel centre lies within a pixel of a ramp's outer edge (the rasterizer may go either way).

One case per line of the cases file:
  out width height step ax bx ay by bg_r bg_g bg_b type x1 y1 x2 y2 [x y r g b]...
Every step-th pixel of every step-th row of the width x height area is modelled; a screen
pixel (sx, sy) has its centre at image point ((sx + .5 - bx) / ax, (sy + .5 - by) / ay).
Type 1 is the linear ramp: bands across the axis from the first point towards the last (turned
by atan2 less 90 degrees, so that one point gives the axis +x), each point at its distance from
the first, D = the area's diagonal before the first and after the last, the strip 2D wide.
Type 2 is the radial ramp: rings about the first point, the last colour out to D (or to the
last point's ring when that is further). Other types leave the background. Writes rows of r, g, b
as 32-bit floats.
"""
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)  # the test skips


def ramp(pos, dist, colours):
    """The colours blended by position along the points' distances, the ends held beyond."""
    if len(dist) == 1:
        return np.broadcast_to(colours[0], pos.shape + (3,))
    at = np.interp(pos, dist, np.arange(len(dist), dtype=np.float64))
    i = np.minimum(at.astype(np.int64), len(dist) - 2)
    f = (at - i)[..., None]
    return colours[i] * (1 - f) + colours[i + 1] * f


def case(fields):
    out = fields[0]
    w, h, step = int(fields[1]), int(fields[2]), int(fields[3])
    ax, bx, ay, by = map(float, fields[4:8])
    bg = np.array(list(map(float, fields[8:11])))
    kind = int(fields[11])
    x1, y1, x2, y2 = map(float, fields[12:16])
    pts = np.array(list(map(float, fields[16:])), dtype=np.float64).reshape(-1, 5)
    sx, sy = np.meshgrid(np.arange(0, w, step) + 0.5, np.arange(0, h, step) + 0.5)
    px, py = (sx - bx) / ax, (sy - by) / ay
    img = np.broadcast_to(bg, sx.shape + (3,)).copy()
    if kind in (1, 2) and len(pts):
        d_area = np.hypot(x2 - x1, y2 - y1)
        f = pts[0, :2]
        dist = np.hypot(pts[:, 0] - f[0], pts[:, 1] - f[1])
        colours = pts[:, 2:5]
        if kind == 1:
            theta = np.arctan2(pts[-1, 1] - f[1], pts[-1, 0] - f[0]) - np.pi / 2
            u = np.array([-np.sin(theta), np.cos(theta)])
            v = np.array([np.cos(theta), np.sin(theta)])
            s = (px - f[0]) * u[0] + (py - f[1]) * u[1]
            t = (px - f[0]) * v[0] + (py - f[1]) * v[1]
            lo, hi = -d_area, dist[-1] + d_area
            inside = (s >= lo) & (s <= hi) & (np.abs(t) <= d_area)
            edge = (np.abs(s - lo) < 1) | (np.abs(s - hi) < 1) | (np.abs(np.abs(t) - d_area) < 1)
            colour = ramp(s, dist, colours)
        else:
            rho = np.hypot(px - f[0], py - f[1])
            outer = max(d_area, dist[-1])
            inside = rho <= outer
            edge = np.abs(rho - outer) < 1
            colour = ramp(rho, dist, colours)
        img[inside] = colour[inside]
        img[edge] = np.nan
    img.astype(np.float32).tofile(out)


def main():
    with open(sys.argv[1]) as cases:
        for line in cases:
            if line.strip():
                case(line.split())


if __name__ == "__main__":
    main()
