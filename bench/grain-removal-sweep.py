#!/usr/bin/python3
# The grain removal's mathematics in numpy (edge map, two rounded smoothing passes, the table
# blend; the removal tests hold the node to these within one level) swept over radius and gain
# on the removal test's clean clip under numpy's Gaussian-filtered grain, to see what the method
# can reach on fine grain and what limits it. Prints the PSNR gain of each setting, the best,
# and for the best the gain on flat areas alone and with the blend left out (the smoothed front).
#   bench/grain-removal-sweep.py [grain sigma in px, default 1.2] [deviation, default 1.66]
import sys

import numpy as np
from scipy.ndimage import correlate1d

W, H, FRAMES = 360, 288, 3
CHART_TOP, CHART_BOTTOM, SQUARE = 96, 192, 40


def clean_frame(f):
    y, x = np.mgrid[0:H, 0:W].astype(float)
    u = x + 2 * f
    out = np.zeros((H, W, 3))
    for c in range(3):
        grad = 30 + 190.0 * u / (W + 2 * FRAMES) * (1 if c == 1 else 0.6) + 0.3 * y
        chart = np.where(((u // SQUARE + (y - CHART_TOP) // SQUARE) % 2) == 1, 200, 50)
        tex = 128 + 40 * np.sin(u * 0.05 + c) * np.cos(y * 0.07) + 25 * np.sin((u + y) * 0.021 + 2 * c)
        out[..., c] = np.where(y < CHART_TOP, grad, np.where(y < CHART_BOTTOM, chart, tex))
    return np.floor(out + 0.5).clip(0, 255)


def grain(clean, sigma, dev):
    rng = np.random.default_rng(73)
    t = np.arange(-6, 7)
    k = np.exp(-t * t / (2 * sigma**2))
    k /= k.sum()
    noise = rng.standard_normal(clean.shape)
    for axis in (1, 2):
        noise = sum(w * np.roll(noise, s, axis) for s, w in zip(t, k))
    noise *= dev / noise.std()
    return np.clip(np.rint(clean + noise), 0, 255)


def smooth(a, x):
    i = np.arange(17) - 8
    t = (i == 0).astype(float) if x == 0 else np.exp(-(i * i) / (x * x))
    t /= t.sum()
    for axis in (1, 0):
        a = correlate1d(a, t, axis=axis, mode='mirror')
        a = np.clip(np.floor(a + 0.5), 0, 255)
    return a


def remove(front, radius, gain):
    x = np.float32(0.01 * radius * 8)
    out = np.empty_like(front)
    smoothed = np.empty_like(front)
    for f in range(front.shape[0]):
        for c in range(3):
            p = np.pad(front[f, ..., c], 1, mode='reflect')
            e = np.minimum(abs(p[1:-1, 2:] - p[1:-1, :-2]) + abs(p[2:, 1:-1] - p[:-2, 1:-1]), 255)
            e = smooth(e, x).astype(int)
            s = smooth(front[f, ..., c], x)
            c10 = 10.0 - float(np.float32(10 - 0.1 * gain))
            L = np.clip(np.trunc(np.arange(256) * c10), 0, 255)[e]
            out[f, ..., c] = np.floor((L * front[f, ..., c] + (255 - L) * s + 127) / 255)
            smoothed[f, ..., c] = s
    return out, smoothed


def psnr(a, b, mask=None):
    d = (a - b) ** 2
    if mask is not None:
        d = d[:, mask]
    return 10 * np.log10(255**2 / d.mean())


sigma = float(sys.argv[1]) if len(sys.argv) > 1 else 1.2
dev = float(sys.argv[2]) if len(sys.argv) > 2 else 1.66
clean = np.stack([clean_frame(f) for f in range(FRAMES)])
grained = grain(clean, sigma, dev)
before = psnr(grained, clean)
# Flat areas: the chart's squares away from their edges.
yy, xx = np.mgrid[0:H, 0:W]
flat = (yy >= CHART_TOP + 10) & (yy < CHART_BOTTOM - 10) & ((yy - CHART_TOP) % SQUARE >= 10) & \
       ((yy - CHART_TOP) % SQUARE < SQUARE - 10) & ((xx % SQUARE) >= 14) & ((xx % SQUARE) < SQUARE - 14)
print('grain sigma %.2f px, deviation %.2f: %.2f dB before' % (sigma, dev, before))
radii = [10, 20, 30, 40, 60, 80, 100]
gains = [0, 5, 10, 20, 30, 50, 100]
print('radius ' + ' '.join('gain %-4d' % g for g in gains))
best = (-1e9, 0, 0)
for r in radii:
    row = []
    for g in gains:
        out, _ = remove(grained, r, g)
        d = psnr(out, clean) - before
        row.append(d)
        best = max(best, (d, r, g))
    print('%6d ' % r + ' '.join('%+8.2f ' % d for d in row))
d, r, g = best
out, smoothed = remove(grained, r, g)
print('best radius %d gain %d: %+.2f dB; flat areas %+.2f dB; smoothed front alone %+.2f dB '
      '(flat %+.2f dB)' % (r, g, d, psnr(out, clean, flat) - psnr(grained, clean, flat),
                           psnr(smoothed, clean) - before,
                           psnr(smoothed, clean, flat) - psnr(grained, clean, flat)))
