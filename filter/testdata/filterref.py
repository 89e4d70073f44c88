# Reference results for the filter engine's cross-check, from outside libraries and from the
# two-pass edge definition written out in numpy:
#   filterref.py DIR   reads DIR/src8.raw (uint8), DIR/src12.raw (uint16 values 0..4095), both
#   H x W x 3, and DIR/cases.txt (one case a line: "W H" first, then "conv8 SIZE k...",
#   "conv12 SIZE k...", "median SIZE", "sobel TYPE", "prewitt TYPE"; kernels row by row, the
#   rows vertical, as the filter's cells [a][b] hold them by b then a), and writes
#   DIR/out<N>.raw for case N in the source's sample type; for the 8-bit integer kernels also
#   DIR/out<N>_im.raw from ImageMagick's convolution morphology with edge pixels repeated.
import subprocess
import sys
import cv2
import numpy as np

d = sys.argv[1]
lines = open(d + "/cases.txt").read().split("\n")
w, h = map(int, lines[0].split())
src8 = np.fromfile(d + "/src8.raw", np.uint8).reshape(h, w, 3)
src12 = np.fromfile(d + "/src12.raw", np.uint16).reshape(h, w, 3)


def direct(src, k, lmt):
    # out(x, y) = sum over cells of k[b][a] * src(x - (a - c), y - (b - c)), edges repeated,
    # clamped per pass.
    s = k.shape[0]
    c = s // 2
    pad = np.pad(src.astype(np.int64), ((c, c), (c, c), (0, 0)), mode="edge")
    acc = np.zeros(src.shape, np.int64)
    for b in range(s):
        for a in range(s):
            if k[b, a] != 0:
                acc += int(k[b, a]) * pad[2 * c - b:2 * c - b + h, 2 * c - a:2 * c - a + w]
    return np.clip(acc, 0, lmt)


# The edge detectors' kernels: rows b = 4, 5, 6, columns a = 4, 5, 6; stage A then stage B.
EDGES = {
    "sobel": [
        ([[1, 2, 1], [0, 0, 0], [-1, -2, -1]], [[1, 0, -1], [2, 0, -2], [1, 0, -1]]),
        ([[2, 1, 0], [1, 0, -1], [0, -1, -2]], [[0, -1, -2], [1, 0, -1], [2, 1, 0]]),
        ([[0, 1, 2], [-1, 0, 1], [-2, -1, 0]], [[2, 1, 0], [1, 0, -1], [0, -1, -2]]),
    ],
    "prewitt": [
        ([[1, 1, 1], [0, 0, 0], [-1, -1, -1]], [[1, 0, -1], [1, 0, -1], [1, 0, -1]]),
        ([[1, 1, 0], [1, 0, -1], [0, -1, -1]], [[0, -1, -1], [1, 0, -1], [1, 1, 0]]),
        ([[0, 1, 1], [-1, 0, 1], [-1, -1, 0]], [[1, 1, 0], [1, 0, -1], [0, -1, -1]]),
    ],
}

for n, line in enumerate(l for l in lines[1:] if l.strip()):
    f = line.split()
    kind = f[0]
    if kind in ("conv8", "conv12"):
        size = int(f[1])
        k = np.array([float(v) for v in f[2:]], np.float64).reshape(size, size)
        if kind == "conv8":
            # filter2D correlates: the kernel flipped both ways convolves.
            out = cv2.filter2D(src8, -1, np.flip(k).astype(np.float32),
                               borderType=cv2.BORDER_REPLICATE)
            if np.all(k == np.round(k)):
                cells = ",".join(str(int(v)) for v in k.flatten())
                subprocess.run(["/usr/bin/convert", "-size", "%dx%d" % (w, h), "-depth", "8",
                                "rgb:%s/src8.raw" % d, "-virtual-pixel", "edge", "-define",
                                "convolve:scale=1", "-morphology", "Convolve",
                                "%dx%d:%s" % (size, size, cells), "-depth", "8",
                                "rgb:%s/out%d_im.raw" % (d, n)], check=True)
        else:
            out = direct(src12, k, 4095).astype(np.uint16)
    elif kind == "median":
        out = cv2.medianBlur(src8, int(f[1]))
    else:
        ka, kb = EDGES[kind][int(f[1])]
        a = direct(src8, np.array(ka), 255)
        b = direct(src8, np.array(kb), 255)
        out = np.clip(a + b, 0, 255).astype(np.uint8)
    out.tofile("%s/out%d.raw" % (d, n))
