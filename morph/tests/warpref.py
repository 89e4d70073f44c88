#!/usr/bin/python3
"""Pictures and mesh files for the warp renderer's tests, and the reference warp.

    warpref.py write DIR W H   writes DIR/front.rgb (a band-limited picture, 8-bit RGB, row 0
                               first), DIR/identity.mesh (3 x 3 patches covering the frame from
                               -0.5 to W - 0.5, straight, handles at thirds) and DIR/curved.mesh
                               (the same with its inner vertices moved and its handles turned)
    warpref.py check DIR W H   reads DIR/front.rgb, DIR/out.rgb (the renderer's picture) and
                               DIR/grids.txt (lines "cell DX0 DY0 DX1 DY1 DX2 DY2 DX3 DY3 SX0 SY0
                               ... SY3": a destination grid cell counter-clockwise and its source
                               points), splits every cell into two triangles, maps each
                               destination pixel centre inside one by its barycentric weights to a
                               source point, samples the picture there bilinearly
                               (scipy.ndimage.map_coordinates, order 1, edge clamp) and prints
                               "inside N within1 F worst D" over the pixels away
                               from every triangle edge (a twentieth of a pixel: the cells are a few pixels wide)
    also written: DIR/affine.mesh (the identity mesh mapped by the matrix AFFINE), DIR/halves.mesh
                               (2 x 1 patches covering the frame), DIR/foldnear.mesh and
                               DIR/foldfar.mesh (the same folded: its middle column at three
                               quarters of the width and its right edge at the middle, so that the
                               right patch lies mirrored over the left one, its right edge's z
                               +10 or -10) and DIR/back.rgb (a second band-limited picture)
    warpref.py remap DIR W H [ROUNDS]  prints the best seconds of cv2.remap through the maps of
                               DIR/grids.txt (the warp benchmark's peer)
    warpref.py spline DIR W H [curved|bent]  prints "psnr P pixels N" of DIR/out.rgb against
                               the exact spline mapping of that mesh (Coons patches inverted by
                               Newton steps), over the pixels inside the mesh; bent.mesh
                               (written too) has its handles turned further
    warpref.py affine DIR W H  prints "psnr P" of DIR/out.rgb against cv2.warpAffine of
                               DIR/front.rgb by AFFINE (bilinear, edges repeated) over the pixels
                               whose source lies a pixel inside the frame
"""
import os
import sys

import numpy as np
from scipy import ndimage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import meshref  # noqa: E402


# A turn of 8 degrees and a scale of 0.85 about the frame centre, moved by (3, -2): destination
# points from source points, in pixel-centre coordinates.
def affine(w, h):
    a, s = np.radians(8), 0.85
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    m = np.array([[s * np.cos(a), -s * np.sin(a)], [s * np.sin(a), s * np.cos(a)]])
    t = np.array([cx, cy]) + np.array([3.0, -2.0]) - m @ np.array([cx, cy])
    return np.hstack([m, t[:, None]])


def mapped(mesh, a):
    for key, (i, q) in mesh.vertex.items():
        q = q.copy()
        q[:2] = a[:, :2] @ q[:2] + a[:, 2]
        mesh.vertex[key] = (i, q)
    for t in mesh.tangent.values():
        t[1] = a[:, :2] @ t[1] + a[:, 2]
    return mesh


# 2 x 1 patches: column c at xs[c], vertices of column c at depth zs[c], handles at thirds.
def columns(w, h, xs, zs):
    m = meshref.Lattice(2, 1, False)
    for key, (i, q) in m.vertex.items():
        c, r = key
        m.vertex[key] = (i, np.array([xs[c], r * h - 0.5, zs[c]]))
    dirs = {0: (-1, 0), 1: (1, 0), 2: (0, -1), 3: (0, 1)}
    for (c, r, d), t in m.tangent.items():
        p = m.vertex[(c, r)][1][:2]
        far = m.vertex[(c + dirs[d][0], r + dirs[d][1])][1][:2]
        t[1] = p + (far - p) / 3.0
    return m


def lattice(w, h, curved, bend=0.05):
    m = meshref.Lattice(3, 3, False)
    sx, sy = w / 3.0, h / 3.0
    rng = np.random.default_rng(7)
    for key, (i, p) in m.vertex.items():
        c, r = key
        q = np.array([c * sx - 0.5, r * sy - 0.5, 0.0])
        if curved and 0 < c < 3 and 0 < r < 3:
            q[:2] += rng.uniform(-0.08, 0.08, 2) * (sx, sy)
        m.vertex[key] = (i, q)
    dirs = {0: (-1, 0), 1: (1, 0), 2: (0, -1), 3: (0, 1)}
    for (c, r, d), t in m.tangent.items():
        p = m.vertex[(c, r)][1][:2]
        far = m.vertex[(c + dirs[d][0], r + dirs[d][1])][1][:2]
        hnd = p + (far - p) / 3.0
        if curved:
            hnd = hnd + rng.uniform(-bend, bend, 2) * (sx, sy)
        t[1] = hnd
    return m


def picture(w, h, seed=11):
    rng = np.random.default_rng(seed)
    noise = rng.uniform(0, 1, (h, w, 3))
    smooth = np.stack([ndimage.gaussian_filter(noise[..., c], 2.5, mode="wrap")
                       for c in range(3)], axis=-1)
    smooth = (smooth - smooth.min()) / (smooth.max() - smooth.min())
    return np.round(20 + 215 * smooth).astype(np.uint8)


def maps(d, w, h):
    """The source point of every destination pixel centre inside the dumped grids (NaN
    outside), each cell split into the two triangles a quad strip is cut into, and the mask of
    the pixels away from every triangle edge (a twentieth of a pixel)."""
    mx = np.full((h, w), np.nan)
    my = np.full((h, w), np.nan)
    away = np.zeros((h, w), bool)
    ys, xs = np.mgrid[0:h, 0:w]
    for line in open(os.path.join(d, "grids.txt")):
        v = [float(x) for x in line.split()[1:]]
        dst = np.array(v[:8]).reshape(4, 2)
        srcp = np.array(v[8:]).reshape(4, 2)
        for tri in ((0, 1, 3), (1, 2, 3)):  # the diagonal a quad strip is cut along
            a, b, c = (dst[k] for k in tri)
            lo = np.floor(np.minimum(np.minimum(a, b), c)).astype(int)
            hi = np.ceil(np.maximum(np.maximum(a, b), c)).astype(int)
            x0, y0 = max(lo[0], 0), max(lo[1], 0)
            x1, y1 = min(hi[0], w - 1), min(hi[1], h - 1)
            if x1 < x0 or y1 < y0:
                continue
            px = xs[y0:y1 + 1, x0:x1 + 1].astype(float)
            py = ys[y0:y1 + 1, x0:x1 + 1].astype(float)
            m = np.array([[b[0] - a[0], c[0] - a[0]], [b[1] - a[1], c[1] - a[1]]])
            if abs(np.linalg.det(m)) < 1e-9:
                continue
            inv = np.linalg.inv(m)
            u = inv[0, 0] * (px - a[0]) + inv[0, 1] * (py - a[1])
            t = inv[1, 0] * (px - a[0]) + inv[1, 1] * (py - a[1])
            bary = np.stack([1 - u - t, u, t])
            # a pixel away from the triangle's edges: each weight's distance in pixels
            heights = []
            for k, (p, q, r) in enumerate(((a, b, c), (b, c, a), (c, a, b))):
                edge = r - q
                area = abs(np.cross(q - p, r - p))
                heights.append(area / max(np.hypot(*edge), 1e-9))
            within = np.all([bary[k] >= 0 for k in range(3)], axis=0)
            inside = np.all([bary[k] * heights[k] >= 0.05 for k in range(3)], axis=0)
            sp = srcp[list(tri)]
            sxp = bary[0] * sp[0, 0] + bary[1] * sp[1, 0] + bary[2] * sp[2, 0]
            syp = bary[0] * sp[0, 1] + bary[1] * sp[1, 1] + bary[2] * sp[2, 1]
            mx[y0:y1 + 1, x0:x1 + 1][within] = sxp[within]
            my[y0:y1 + 1, x0:x1 + 1][within] = syp[within]
            away[y0:y1 + 1, x0:x1 + 1] |= inside
    return mx, my, away & ~np.isnan(mx)


def check(d, w, h):
    src = np.fromfile(os.path.join(d, "front.rgb"), np.uint8).reshape(h, w, 3).astype(float)
    out = np.fromfile(os.path.join(d, "out.rgb"), np.uint8).reshape(h, w, 3).astype(float)
    mx, my, away = maps(d, w, h)
    ref = np.stack([ndimage.map_coordinates(src[..., ch], [my[away], mx[away]], order=1,
                                            mode="nearest") for ch in range(3)], axis=-1)
    diff = np.abs(np.round(ref) - out[away])
    print("inside %d within1 %.5f worst %d" % (away.sum(), np.mean(diff <= 1),
                                               int(diff.max()) if diff.size else 0))


def remap(d, w, h, rounds):
    """Prints the best time in seconds of cv2.remap (bilinear, edges repeated) of the picture
    through the maps of the dumped grids: the peer of the warp benchmark."""
    import time
    import cv2
    src = np.fromfile(os.path.join(d, "front.rgb"), np.uint8).reshape(h, w, 3)
    mx, my, _ = maps(d, w, h)
    mx = np.nan_to_num(mx, nan=-10).astype(np.float32)
    my = np.nan_to_num(my, nan=-10).astype(np.float32)
    best = 1e30
    for _ in range(rounds):
        start = time.perf_counter()
        cv2.remap(src, mx, my, cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)
        best = min(best, time.perf_counter() - start)
    print("%.6f" % best)


def coons_at(m, c, r, a, b):
    """Points (x, y) of the Coons patch (c, r) of the lattice at parameters a, b (arrays)."""
    def bez(ctrl, t):
        p0, p1, p2, p3 = (np.asarray(q[:2], float) for q in ctrl)
        u = (1 - t)[..., None]
        t = t[..., None]
        return u ** 3 * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t ** 3 * p3
    left, right = bez(m.control(c, r, 0), b), bez(m.control(c + 1, r, 0), b)
    bot, top = bez(m.control(c, r, 1), a), bez(m.control(c, r + 1, 1), a)
    C = [m.vertex[k][1][:2] for k in ((c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1))]
    A, B = a[..., None], b[..., None]
    corners = (1 - A) * (1 - B) * C[0] + A * (1 - B) * C[1] + A * B * C[2] + (1 - A) * B * C[3]
    return (1 - A) * left + A * right + (1 - B) * bot + B * top - corners


BENT = 0.3  # the handles of bent.mesh turned up to 0.3 of a cell


def psnr_spline(d, w, h, name):
    """PSNR of DIR/out.rgb (the identity mesh warped to the curved one) against the exact spline
    mapping: the mesh's Coons patches inverted at every pixel centre by Newton steps started
    from the nearest of a grid of points, the source (the identity mesh, linear in its
    parameters) sampled bilinearly there; pixels outside the mesh left out."""
    src = np.fromfile(os.path.join(d, "front.rgb"), np.uint8).reshape(h, w, 3).astype(float)
    out = np.fromfile(os.path.join(d, "out.rgb"), np.uint8).reshape(h, w, 3).astype(float)
    mesh = lattice(w, h, True, BENT if name == "bent" else 0.05)
    sx, sy = w / 3.0, h / 3.0
    # The start of each pixel's Newton steps: the nearest of 21 x 21 points of every patch.
    from scipy.spatial import cKDTree
    n = 21
    g = np.linspace(0, 1, n)
    ga, gb = np.meshgrid(g, g)
    starts, labels = [], []
    for pc in range(3):
        for pr in range(3):
            starts.append(coons_at(mesh, pc, pr, ga.ravel(), gb.ravel()))
            labels.append(np.stack([np.full(n * n, pc), np.full(n * n, pr), ga.ravel(),
                                    gb.ravel()], axis=-1))
    starts, labels = np.concatenate(starts), np.concatenate(labels)
    ys, xs = np.mgrid[0:h, 0:w]
    ys, xs = ys.ravel(), xs.ravel()
    _, nearest = cKDTree(starts).query(np.stack([xs, ys], axis=-1))
    c, r = labels[nearest, 0].astype(int), labels[nearest, 1].astype(int)
    a, b = labels[nearest, 2].copy(), labels[nearest, 3].copy()
    target = np.stack([xs, ys], axis=-1).astype(float)
    good = np.zeros(len(xs), bool)
    for pc in range(3):
        for pr in range(3):
            k = (c == pc) & (r == pr)
            if not k.any():
                continue
            s, t, p = a[k], b[k], target[k]
            for _ in range(10):
                f = coons_at(mesh, pc, pr, s, t) - p
                e = 1e-5
                ds = (coons_at(mesh, pc, pr, s + e, t) - p - f) / e
                dt = (coons_at(mesh, pc, pr, s, t + e) - p - f) / e
                det = ds[:, 0] * dt[:, 1] - ds[:, 1] * dt[:, 0]
                det = np.where(np.abs(det) < 1e-12, 1e-12, det)
                s = s - (f[:, 0] * dt[:, 1] - f[:, 1] * dt[:, 0]) / det
                t = t - (ds[:, 0] * f[:, 1] - ds[:, 1] * f[:, 0]) / det
            f = coons_at(mesh, pc, pr, s, t) - p
            a[k], b[k] = s, t
            good[k] = (np.hypot(f[:, 0], f[:, 1]) < 1e-3) & (s >= 0) & (s <= 1) & (t >= 0) & (t <= 1)
    qx, qy = (c + a) * sx - 0.5, (r + b) * sy - 0.5
    ref = np.stack([ndimage.map_coordinates(src[..., ch], [qy, qx], order=1, mode="nearest")
                    for ch in range(3)], axis=-1)
    err = (ref - out[ys, xs])[good]
    mse = np.mean(err ** 2)
    print("psnr %.2f pixels %d" % (99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse),
                                   int(good.sum())))


def psnr_affine(d, w, h):
    import cv2
    src = np.fromfile(os.path.join(d, "front.rgb"), np.uint8).reshape(h, w, 3)
    out = np.fromfile(os.path.join(d, "out.rgb"), np.uint8).reshape(h, w, 3).astype(float)
    a = affine(w, h)
    ref = cv2.warpAffine(src.astype(np.float32), a, (w, h), flags=cv2.INTER_LINEAR,
                         borderMode=cv2.BORDER_REPLICATE)
    inv = cv2.invertAffineTransform(a)
    ys, xs = np.mgrid[0:h, 0:w].astype(float)
    sx = inv[0, 0] * xs + inv[0, 1] * ys + inv[0, 2]
    sy = inv[1, 0] * xs + inv[1, 1] * ys + inv[1, 2]
    inside = (sx >= 1) & (sx <= w - 2) & (sy >= 1) & (sy <= h - 2)
    err = (np.round(ref) - out)[inside]
    mse = np.mean(err ** 2)
    print("psnr %.2f" % (99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)))


def main():
    mode, d, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    if mode == "write":
        picture(w, h).tofile(os.path.join(d, "front.rgb"))
        lattice(w, h, False).write(os.path.join(d, "identity.mesh"))
        lattice(w, h, True).write(os.path.join(d, "curved.mesh"))
        lattice(w, h, True, BENT).write(os.path.join(d, "bent.mesh"))
        mapped(lattice(w, h, False), affine(w, h)).write(os.path.join(d, "affine.mesh"))
        picture(w, h, 23).tofile(os.path.join(d, "back.rgb"))
        columns(w, h, (-0.5, w / 2.0 - 0.5, w - 0.5), (0, 0, 0)).write(
            os.path.join(d, "halves.mesh"))
        for name, z in (("foldnear", 10), ("foldfar", -10)):
            columns(w, h, (-0.5, 0.75 * w - 0.5, w / 2.0 - 0.5), (0, 0, z)).write(
                os.path.join(d, name + ".mesh"))
    elif mode == "affine":
        psnr_affine(d, w, h)
    elif mode == "spline":
        psnr_spline(d, w, h, sys.argv[5] if len(sys.argv) > 5 else "curved")
    elif mode == "remap":
        remap(d, w, h, int(sys.argv[5]) if len(sys.argv) > 5 else 5)
    else:
        check(d, w, h)


if __name__ == "__main__":
    main()
