#!/usr/bin/python3
"""The exact Mitchell-Netravali resize (B = C = 1/3) in double precision, and the PSNR of other
resizes of the same picture against it.

    mitchell_reference.py SOURCE WIDTH HEIGHT RESULT...

SOURCE and every RESULT are binary PPM files (8 or 16 bits). The reference resizes SOURCE to
WIDTH x HEIGHT by the filter's definition: each destination pixel's kernel centred on it,
scaled by the zoom when shrinking (support 2 / zoom source pixels), its value taken at each
source pixel's centre, the weights divided by their sum (so a kernel clipped at a border is
normalised over the pixels it keeps), rows and columns apart, nothing rounded. For each RESULT
it prints the PSNR (peak the 8-bit maximum) over the whole picture, over its central half, and
over the tenth of its 16 x 16 tiles with the most detail (the largest reference variance).
"""
import sys

import numpy as np
from scipy import sparse


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    magic, w, h, top = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    channels = 3 if magic == b"P6" else 1
    dtype = np.dtype(">u2") if top > 255 else np.uint8
    a = np.frombuffer(data, dtype=dtype, count=w * h * channels, offset=at)
    return a.reshape(h, w, channels).astype(np.float64) * (255.0 / top)


def mitchell(x):
    b = c = 1.0 / 3.0
    a = np.abs(x)
    near = ((12 - 9 * b - 6 * c) * a ** 3 + (-18 + 12 * b + 6 * c) * a ** 2 + (6 - 2 * b)) / 6
    far = ((-b - 6 * c) * a ** 3 + (6 * b + 30 * c) * a ** 2 + (-12 * b - 48 * c) * a
           + (8 * b + 24 * c)) / 6
    return np.where(a < 1, near, np.where(a < 2, far, 0.0))


def weights(a, b):
    """The b x a matrix taking a samples to b."""
    scale = a / b
    stretch = max(scale, 1.0)  # the kernel widens with the shrink, never narrows
    m = sparse.lil_matrix((b, a))
    centres = (np.arange(b) + 0.5) * scale
    for i, c in enumerate(centres):
        lo = max(int(np.floor(c - 2 * stretch)), 0)
        hi = min(int(np.ceil(c + 2 * stretch)), a - 1)
        j = np.arange(lo, hi + 1)
        w = mitchell((j + 0.5 - c) / stretch)
        m[i, lo:hi + 1] = w / w.sum()
    return m.tocsr()


def psnr(x, y):
    mse = np.mean((x - y) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def main():
    src = read_ppm(sys.argv[1])
    w, h = int(sys.argv[2]), int(sys.argv[3])
    sh, sw, _ = src.shape
    cols, rows = weights(sw, w), weights(sh, h)
    ref = (rows @ src.reshape(sh, -1)).reshape(h, sw, -1)
    ref = (cols @ ref.transpose(1, 0, 2).reshape(sw, -1)).reshape(w, h, -1).transpose(1, 0, 2)
    # The detailed tiles: the tenth of 16 x 16 tiles whose reference varies most.
    th, tw = h // 16, w // 16
    tiles = ref[:th * 16, :tw * 16].reshape(th, 16, tw, 16, -1).var(axis=(1, 3, 4))
    busy = tiles >= np.quantile(tiles, 0.9)
    mask = np.zeros((h, w), dtype=bool)
    mask[:th * 16, :tw * 16] = np.repeat(np.repeat(busy, 16, axis=0), 16, axis=1)
    for path in sys.argv[4:]:
        out = read_ppm(path)
        if out.shape != ref.shape:
            print(f"{path}: {out.shape[1]}x{out.shape[0]}, not {w}x{h}")
            continue
        centre = (slice(h // 4, h - h // 4), slice(w // 4, w - w // 4))
        print(f"{path}: whole {psnr(out, ref):.2f} dB, centre {psnr(out[centre], ref[centre]):.2f}"
              f" dB, detail {psnr(out[mask], ref[mask]):.2f} dB")


if __name__ == "__main__":
    main()
