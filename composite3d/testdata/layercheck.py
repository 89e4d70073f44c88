#!/usr/bin/python3
# Checks the layer preparation of the layerprep program against numpy and ImageMagick:
#   layercheck.py LAYERPREP DIR DEPTH CHECK
# CHECK is one of combine, blur, crop, shadow, workers. Exit status 0 when every comparison
# holds; the first difference is printed otherwise.
import subprocess
import sys

import numpy as np

layerprep, work, depth, check = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
maxval = 255 if depth == 8 else 4095
rng = np.random.default_rng(20)
H, W = 37, 53


def write(path, a):
    a = np.asarray(a)
    kind = "P6" if a.ndim == 3 else "P5"
    with open(path, "wb") as f:
        f.write(b"%s\n%d %d\n%d\n" % (kind.encode(), a.shape[1], a.shape[0], maxval))
        f.write(a.astype(">u2" if maxval > 255 else "u1").tobytes())


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    parts, pos = [], 0
    while len(parts) < 4:  # magic, width, height, maxval, each followed by one blank
        end = pos
        while data[end] not in b" \t\n\r":
            end += 1
        parts.append(data[pos:end])
        pos = end + 1
    w, h, m = int(parts[1]), int(parts[2]), int(parts[3])
    ch = 3 if parts[0] == b"P6" else 1
    a = np.frombuffer(data[pos:], dtype=">u2" if m > 255 else "u1")[: w * h * ch]
    a = a.reshape((h, w, ch) if ch == 3 else (h, w)).astype(np.int64)
    return a, m


def run(front, matte, *options, out="out"):
    subprocess.run([layerprep, *map(str, options), front, matte, f"{work}/{out}"], check=True)
    rgb, _ = read(f"{work}/{out}.rgb.ppm")
    alpha, _ = read(f"{work}/{out}.alpha.pgm")
    shadow, _ = read(f"{work}/{out}.shadow.pgm")
    return rgb, alpha, shadow


def magick_mean(path, bw, bh):
    """ImageMagick's mean over a bw x bh window, as fractions of full scale."""
    out = f"{work}/mean.pnm"
    subprocess.run(["convert", path, "-statistic", "Mean", f"{bw}x{bh}", "-depth", "16", out],
                   check=True)
    a, m = read(out)
    return a / m


def fail(text):
    print(text)
    sys.exit(1)


def within_one_level(mine, theirs, rx, ry, what):
    # Interior pixels only: at the edges the two fill the window differently.
    m = mine[ry:H - ry, rx:W - rx] / maxval
    t = theirs[ry:H - ry, rx:W - rx]
    worst = np.abs(m - t).max() * maxval
    if worst > 1.0 + 1e-6:
        fail(f"{what}: {worst:.3f} levels from ImageMagick")


front = rng.integers(0, maxval + 1, size=(H, W, 3))
matte = rng.integers(0, maxval + 1, size=(H, W, 3))
write(f"{work}/front.ppm", front)
write(f"{work}/matte.ppm", matte)
F, M = f"{work}/front.ppm", f"{work}/matte.ppm"

if check == "combine":
    rgb, alpha, _ = run(F, M)
    if not np.array_equal(rgb, front):
        fail("combine: colour differs from the front")
    if not np.array_equal(alpha, matte[..., 2]):
        fail("combine: alpha differs from the matte's blue")
    _, inverted, _ = run(F, M, "--matte-mode", 2)
    if not np.array_equal(inverted, maxval - matte[..., 2]):
        fail("combine: inverted alpha differs")
    rgb, alpha, _ = run(F, M, "--front-mode", 0, "--matte-mode", 0)
    if rgb.min() != maxval or alpha.min() != maxval:
        fail("combine: both modes off is not opaque white")
elif check == "blur":
    rx, ry = 3, 2
    rgb, alpha, _ = run(F, M, "--blur", rx, ry)
    within_one_level(rgb, magick_mean(F, 2 * rx + 1, 2 * ry + 1), rx, ry, "front blur")
    # The matte follows the front's blur plus its own offsets.
    write(f"{work}/alpha_in.pgm", matte[..., 2])
    _, alpha, _ = run(F, M, "--blur", rx, ry, "--matte-blur", 2, -1)
    within_one_level(alpha, magick_mean(f"{work}/alpha_in.pgm", 2 * (rx + 2) + 1, 2 * (ry - 1) + 1),
                     rx + 2, ry - 1, "matte blur")
elif check == "crop":
    white = np.full((H, W, 3), maxval)
    write(f"{work}/white.ppm", white)
    left, right, bottom, top, soft = 5, 7, 4, 3, 6
    _, alpha, _ = run(F, f"{work}/white.ppm", "--crop", left, right, bottom, top, soft)
    # File rows run from the top: the bottom margin is the last rows.
    inside = np.zeros((H, W), bool)
    inside[top:H - bottom, left:W - right] = True
    if alpha[~inside].any():
        fail("crop: alpha left outside the rectangle")
    row = alpha[H // 2, left:W - right]
    if not (np.all(np.diff(row[: soft + 1]) > 0) and row[soft] == maxval):
        fail(f"crop: the left edge does not rise to full over {soft} pixels: {row[:soft + 1]}")
    if not (np.all(np.diff(row[::-1][: soft + 1]) > 0) and row[::-1][soft] == maxval):
        fail("crop: the right edge does not rise to full")
    col = alpha[top:H - bottom, W // 2]
    if not (np.all(np.diff(col[: soft + 1]) > 0) and np.all(np.diff(col[::-1][: soft + 1]) > 0)):
        fail("crop: the top or bottom edge does not rise")
    if not (alpha[inside] > 0).any() or alpha[top + soft:H - bottom - soft, left + soft:W - right - soft].min() != maxval:
        fail("crop: the middle is not opaque")
elif check == "shadow":
    s = 4
    _, alpha, shadow = run(F, M, "--shadow", s)
    write(f"{work}/alpha_out.pgm", alpha)
    within_one_level(shadow, magick_mean(f"{work}/alpha_out.pgm", 2 * s + 1, 2 * s + 1), s, s,
                     "shadow matte")
    _, alpha, shadow = run(F, M, "--shadow", 0)
    if not np.array_equal(shadow, alpha):
        fail("shadow: softness 0 is not the alpha itself")
elif check == "workers":
    options = ["--blur", 4, 3, "--matte-blur", 2, 2, "--crop", 3, 4, 5, 6, 5, "--shadow", 6]
    outputs = []
    for n in (1, 2, 0):
        run(F, M, "--workers", n, *options, out=f"w{n}")
        outputs.append(b"".join(open(f"{work}/w{n}.{k}", "rb").read()
                                for k in ("rgb.ppm", "alpha.pgm", "shadow.pgm")))
    if outputs[1] != outputs[0] or outputs[2] != outputs[0]:
        fail("workers: results differ between worker counts")
else:
    fail("unknown check " + check)
print("ok")
