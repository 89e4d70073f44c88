# Reference images of paste strokes drawn over a canvas, from numpy, for the paste drawing
# tests. Arguments: directory, then "blend T O X Y R G B" (blend type, opacity in percent, lower
# left corner of the paste in frame pixels, drawing colour) or "shadow S O X Y R G B" (softness,
# shadow opacity, corner of the shadow, shadow colour). The directory holds canvas.f32 (frame
# rows of r, g, b) and paste.f32 (paste rows of r, g, b, a), values 0..1 in channel levels,
# and levels.txt (the largest level). Writes expected.f32 like the canvas. With one argument, a
# file of such argument lines, one picture each.
import sys

import numpy as np


def picture(argv):
    d, mode = argv[0], argv[1]
    n, o, px, py = int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5])
    K = np.array([float(v) for v in argv[6:9]])
    top = float(open(d + "/levels.txt").read())
    shape = [int(v) for v in open(d + "/shape.txt").read().split()]
    fh, fw, ph, pw = shape
    C = np.fromfile(d + "/canvas.f32", dtype=np.float32).reshape(fh, fw, 3).astype(float)
    P = np.fromfile(d + "/paste.f32", dtype=np.float32).reshape(ph, pw, 4).astype(float)
    q = lambda v: np.round(v * top) / top
    rgb, A = P[..., :3], P[..., 3]

    def mesh_alpha(opacity):
        # The full mesh: each window pixel sits at the centre of a quad between four pixel centres.
        a = np.floor(np.round(A * top) * opacity / 100) / top
        return (a[:-1, :-1] + a[1:, 1:] + a[:-1, 1:] + a[1:, :-1]) / 4

    # Twelve-bit levels travel through GL as the high 12 bits of 16-bit words: level L is
    # L * 16 / 65535 there (full scale a little under 1), and a drawn word reads back as its
    # high 12 bits. Eight-bit levels are GL's own.
    g = 16 * top / 65535.0 if top == 4095 else 1.0

    def drawn(v):
        if top != 4095:
            return v
        return np.floor(np.round(v * 65535) / 16) / top

    out = C.copy()
    if mode == "blend":
        t = n
        if t in (3, 4, 5):
            fixed = {3: np.zeros(3), 4: np.ones(3), 5: K}[t]
            a = mesh_alpha(o)[..., None] * g
            r = out[py:py + ph - 1, px:px + pw - 1] * g
            out[py:py + ph - 1, px:px + pw - 1] = drawn(r * (1 - a) + fixed * a)
        else:
            c = C[py:py + ph, px:px + pw]
            if t == 0:
                a = (A * o / 100)[..., None] * g
                res = drawn(c * g * (1 - a) + rgb * g * a)
            else:
                comb = {
                    1: np.minimum(c + rgb, 1),
                    2: np.maximum(c - rgb, 0),
                    9: np.maximum(c - rgb, 0),
                    6: np.minimum(c, rgb),
                    7: np.maximum(c, rgb),
                    8: q(c * rgb),
                }[t]
                x = c * (1 - o / 100) + comb * (o / 100)
                a = A[..., None] * g
                res = drawn(c * g * (1 - a) + q(x) * g * a)
            out[py:py + ph, px:px + pw] = res
    else:
        s = min(n, 200)
        sil = np.zeros((fh, fw))
        sil[py:py + ph - 1, px:px + pw - 1] = q(mesh_alpha(o))
        pad = np.pad(sil, s)
        acc = np.zeros_like(sil)
        for dy in range(-s, s + 1):
            for dx in range(-s, s + 1):
                acc += pad[s + dy:s + dy + fh, s + dx:s + dx + fw]
        b = q(acc / (2 * s + 1) ** 2)[..., None]
        out = C * (1 - b) + K * b
    out.astype(np.float32).tofile(d + "/expected.f32")


if len(sys.argv) == 2:
    for line in open(sys.argv[1]):
        if line.strip():
            picture(line.split())
else:
    picture(sys.argv[1:])
