# Reference images of paste strokes drawn over a canvas, from numpy, for the paste drawing
# tests. Arguments: directory, then "blend T O X Y R G B" (blend type, opacity in percent, lower
# left corner of the paste in frame pixels, drawing colour) or "shadow S O X Y R G B" (softness,
# shadow opacity, corner of the shadow, shadow colour). The directory holds canvas.f32 (frame
# rows of r, g, b) and paste.f32 (paste rows of r, g, b, a), values 0..1 in channel levels,
# and levels.txt (the largest level). Writes expected.f32 like the canvas.
import sys

import numpy as np

d, mode = sys.argv[1], sys.argv[2]
n, o, px, py = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
K = np.array([float(v) for v in sys.argv[7:10]])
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


out = C.copy()
if mode == "blend":
    t = n
    if t in (3, 4, 5):
        fixed = {3: np.zeros(3), 4: np.ones(3), 5: K}[t]
        a = mesh_alpha(o)[..., None]
        r = out[py:py + ph - 1, px:px + pw - 1]
        out[py:py + ph - 1, px:px + pw - 1] = r * (1 - a) + fixed * a
    else:
        c = C[py:py + ph, px:px + pw]
        if t == 0:
            a = (A * o / 100)[..., None]
            res = c * (1 - a) + rgb * a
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
            a = A[..., None]
            res = c * (1 - a) + q(x) * a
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
