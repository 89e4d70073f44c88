#!/usr/bin/python3
# Grain removal by PSNR on ten-frame clips at 720x576 and 2048x1556 (the removal test works a
# small clip): gradients, a sharp-edged chart and a smooth texture drifting 2 pixels a frame,
# grained once by our synthesis (stock 0, gain 1, radius 30) and once by numpy Gaussian-filtered
# noise (sigma 1.2 px) of the same deviation, then cleaned by our removal (radius 20, gain 100)
# and by ffmpeg's smartblur and hqdn3d at the best of a few settings, on the same values (the
# three planes stacked as one grey picture). Prints the PSNR gains and the 10-90 % width of the
# chart's edges, with a Gaussian of the removal's width (gblur sigma 1.13) for comparison.
#   bench/grain-psnr-clips.py [build dir] [sizes, e.g. 720x576 2048x1556]
import os
import subprocess
import sys
import tempfile

import numpy as np

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'build')
sizes = [tuple(map(int, s.split('x'))) for s in sys.argv[2:]] or [(720, 576), (2048, 1556)]
bench = os.path.join(build, 'bench', 'grain_bench')
FRAMES, SQUARE = 10, 40
PEERS = ['smartblur=1.0:0.8:0', 'smartblur=2.0:0.8:0', 'smartblur=3.0:0.8:0',
         'smartblur=2.0:1.0:10', 'smartblur=3.0:1.0:20', 'smartblur=5.0:1.0:20',
         'hqdn3d=2:0:3:0', 'hqdn3d=4:0:6:0', 'hqdn3d=6:0:8:0', 'hqdn3d=8:0:10:0',
         'hqdn3d=12:0:12:0', 'gblur=sigma=1.13:steps=3']


def clean_frame(w, h, f):
    top, bottom = h // 3, 2 * h // 3
    y, x = np.mgrid[0:h, 0:w].astype(float)
    u = x + 2 * f
    out = np.zeros((h, w, 3))
    for c in range(3):
        grad = 30 + 190.0 * u / (w + 2 * FRAMES) * (1 if c == 1 else 0.6) + 0.3 * y * 288 / h
        chart = np.where(((u // SQUARE + (y - top) // SQUARE) % 2) == 1, 200, 50)
        tex = 128 + 40 * np.sin(u * 0.05 + c) * np.cos(y * 0.07) + 25 * np.sin((u + y) * 0.021 + 2 * c)
        out[..., c] = np.where(y < top, grad, np.where(y < bottom, chart, tex))
    return np.floor(out + 0.5).clip(0, 255).astype(np.uint8)


def numpy_grain(clean, dev):
    rng = np.random.default_rng(73)
    t = np.arange(-6, 7)
    k = np.exp(-t * t / (2 * 1.2**2))
    k /= k.sum()
    noise = rng.standard_normal(clean.shape, dtype=np.float32)
    for axis in (1, 2):
        noise = sum(w * np.roll(noise, s, axis) for s, w in zip(t, k))
    noise *= dev / noise.std()
    return np.clip(np.rint(clean + noise), 0, 255).astype(np.uint8)


def psnr(a, b):
    return 10 * np.log10(255**2 / np.mean((a.astype(float) - b) ** 2))


def edge_width(clip, h):
    # The 10-90 % width of the chart's vertical edges, green, from the profile averaged over the
    # chart's rows away from its horizontal edges and over every frame's edges.
    top, bottom = h // 3, 2 * h // 3
    rows = [y for y in range(top + 4, bottom - 4) if 4 <= (y - top) % SQUARE < SQUARE - 4]
    total, n = 0.0, 0
    w = clip.shape[2]
    for f in range(clip.shape[0]):
        for e in range(SQUARE - (2 * f) % SQUARE, w - 8, SQUARE):
            if e < 8:
                continue
            seg = clip[f, rows, e - 8:e + 8, 1].astype(float)
            rising = seg[:, 8] > seg[:, 7]
            prof = np.where(rising[:, None], seg, 250 - seg).sum(0)
            lo, hi = prof[0], prof[15]
            def cross(t):
                lv = lo + t * (hi - lo)
                for i in range(15):
                    if prof[i] < lv <= prof[i + 1]:
                        return i + (lv - prof[i]) / (prof[i + 1] - prof[i])
                return 0.0
            total += cross(0.9) - cross(0.1)
            n += 1
    return total / n


def planes(clip):
    return np.ascontiguousarray(clip.transpose(0, 3, 1, 2))


def unplanes(p):
    return np.ascontiguousarray(p.transpose(0, 2, 3, 1))


def ffmpeg(d, clip, w, h):
    planes(clip).tofile(d + '/in.gray')
    graph = '[0]split=%d' % len(PEERS) + ''.join('[i%d]' % i for i in range(len(PEERS)))
    outs = []
    for i, f in enumerate(PEERS):
        graph += ';[i%d]%s[o%d]' % (i, f, i)
        outs += ['-map', '[o%d]' % i, '-f', 'rawvideo', '-pix_fmt', 'gray', d + '/out%d.gray' % i]
    subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'rawvideo', '-pix_fmt', 'gray', '-s',
                    '%dx%d' % (w, 3 * h), '-i', d + '/in.gray', '-filter_complex', graph] + outs,
                   check=True)
    return [unplanes(np.fromfile(d + '/out%d.gray' % i, np.uint8).reshape(FRAMES, 3, h, w))
            for i in range(len(PEERS))]


for w, h in sizes:
    with tempfile.TemporaryDirectory() as d:
        clean = np.stack([clean_frame(w, h, f) for f in range(FRAMES)])
        clean.tofile(d + '/clean.rgb')
        subprocess.run([bench, str(w), str(h), '8', str(os.cpu_count()), 'regrainclip', d,
                        str(FRAMES)], check=True)
        ours = np.fromfile(d + '/ours.rgb', np.uint8).reshape(clean.shape)
        dev = float(np.std(ours.astype(float) - clean))
        numpy_grain(clean, dev).tofile(d + '/numpy.rgb')
        cw = edge_width(clean, h)
        print('== %dx%d, %d frames: grain deviation %.2f, clean edge 10-90 %% %.2f px'
              % (w, h, FRAMES, dev, cw))
        for name in ('ours', 'numpy'):
            subprocess.run([bench, str(w), str(h), '8', str(os.cpu_count()), 'degrainclip', d,
                            str(FRAMES), name], check=True)
            grained = np.fromfile(d + '/%s.rgb' % name, np.uint8).reshape(clean.shape)
            removed = np.fromfile(d + '/%s-removed.rgb' % name, np.uint8).reshape(clean.shape)
            before = psnr(grained, clean)
            peers = ffmpeg(d, grained, w, h)
            gains = [psnr(p, clean) - before for p in peers]
            sb = max(range(6), key=lambda i: gains[i])
            hq = max(range(6, 11), key=lambda i: gains[i])
            print('%-5s grain: %.2f dB before; removal %+.2f dB (edge %.2f px); smartblur %s %+.2f dB; '
                  'hqdn3d %s %+.2f dB; gblur edge %.2f px'
                  % (name, before, psnr(removed, clean) - before, edge_width(removed, h),
                     PEERS[sb], gains[sb], PEERS[hq], gains[hq], edge_width(peers[-1], h)))
