# The processing page's temporal averages and compounds in numpy, from their definitions:
#   averages.py SOURCE FRAMES WIDTH HEIGHT [KIND N WHICH MADE]...
# SOURCE holds FRAMES 8-bit RGB frames; KIND "box", "weighted" or "compound"; N the window (or
# group) length; WHICH "trailing" or "centred" (ignored by compounds). Output frame n of an
# average is the mean of the source frames n + k, k from -(N - 1) to 0 (trailing) or from
# -(N // 2) to N - 1 - N // 2 (centred), clamped to the clip; weighted windows weigh their i-th
# frame (oldest first) i + 1 (trailing) or i + 1 below N // 2 and N - i from there (centred).
# Output frame i of a compound is the mean of source frames i N ... i N + N - 1. Exits 1 when a
# sample of any MADE (the program's frames) is more than one level from its model.
import sys

import numpy as np

src, frames, w, h = sys.argv[1:5]
frames, w, h = int(frames), int(w), int(h)
# Every eighth row: the models' arithmetic is the same on every pixel, and the check stays quick.
rows = slice(None, None, 8)
s = np.fromfile(src, dtype=np.uint8).reshape(frames, h, w, 3)[:, rows].astype(np.float64)
h = s.shape[1]


def model(kind, n, which):
    if kind == "compound":
        count = frames // n
        return s[: count * n].reshape(count, n, h, w, 3).mean(axis=1)
    centred = which == "centred"
    first = -(n // 2) if centred else -(n - 1)
    if kind == "box":
        weights = np.ones(n)
    elif centred:
        weights = np.array([i + 1 if i < n // 2 else n - i for i in range(n)], dtype=np.float64)
    else:
        weights = np.arange(1, n + 1, dtype=np.float64)
    want = np.empty_like(s)
    for out in range(frames):
        idx = np.clip(np.arange(out + first, out + first + n), 0, frames - 1)
        want[out] = np.tensordot(weights, s[idx], axes=1) / weights.sum()
    return want


bad = 0
args = sys.argv[5:]
for at in range(0, len(args), 4):
    kind, n, which, made = args[at], int(args[at + 1]), args[at + 2], args[at + 3]
    want = model(kind, n, which)
    got = np.fromfile(made, dtype=np.uint8).reshape(-1, int(sys.argv[4]), w, 3)[:, rows]
    got = got.astype(np.float64)
    if got.shape != want.shape:
        print(kind, n, which, ": frames made", got.shape[0], "model", want.shape[0])
        bad = 1
        continue
    worst = np.abs(got - want).max()
    print(kind, n, which, ": largest difference", worst)
    bad |= worst > 1.0
sys.exit(1 if bad else 0)
