#!/usr/bin/python3
# Clips with known motion for the tracker's tests, and the outside measures they are judged by.
#   make DIR W H [CLIP...]  band-limited texture (ImageMagick plasma with a fixed seed, low-passed),
#                       moved along known paths by an exact FFT phase ramp and cropped: one raw
#                       8-bit RGB file per clip (60 frames; every clip, or those named), its truth ("f x y", the content's move
#                       since frame 1) and OpenCV's track of the same pattern ("f x y" positions
#                       of TM_CCOEFF_NORMED peaks refined by a parabola through the surface)
#   shift DIR W H DX DY the first frame's texture moved by (DX, DY) exactly (phase ramp) and by
#                       bilinear weights from the 8-bit frame: references of rendered results
#   residual DIR W H N  the largest move cv2.phaseCorrelate finds between consecutive frames of
#                       DIR/stab.raw (N frames), over the frame's centre
# Prints SKIP and the reason when numpy, OpenCV or ImageMagick is missing.
import os
import subprocess
import sys

try:
    import numpy as np
    import cv2
except ImportError as e:
    print('SKIP no python3-numpy with python3-opencv (%s)' % e)
    sys.exit(0)

FRAMES = 60
cv2.setNumThreads(1)
BIG = (256, 256)  # rows, columns of the texture
ORIGIN = (68, 48)  # where frame 1 is cropped from


def texture(d):
    path = os.path.join(d, 'plasma.ppm')
    if not os.path.exists('/usr/bin/convert'):
        print('SKIP no ImageMagick convert')
        sys.exit(0)
    subprocess.run(['/usr/bin/convert', '-seed', '7', '-size', '%dx%d' % (BIG[1], BIG[0]),
                    'plasma:fractal', '-depth', '8', path], check=True)
    with open(path, 'rb') as f:
        data = f.read()
    # P6 header: magic, width, height, maximum, one white space, then the pixels.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    img = np.frombuffer(data[pos + 1:], dtype=np.uint8).reshape(BIG[0], BIG[1], 3)
    # Band-limited: detail above about 0.3 cycles per pixel and the broad gradients taken out,
    # then spread to a standard deviation of 32 levels about the middle (seldom clipped).
    f = np.fft.fft2(img.astype(np.float64), axes=(0, 1))
    ky = np.fft.fftfreq(BIG[0])[:, None]
    kx = np.fft.fftfreq(BIG[1])[None, :]
    k2 = kx * kx + ky * ky
    f *= (np.exp(-k2 / (2 * 0.12 ** 2)) * (1 - np.exp(-k2 / (2 * 0.015 ** 2))))[:, :, None]
    t = np.real(np.fft.ifft2(f, axes=(0, 1)))
    return (t - t.mean()) * (32 / t.std()) + 128


def moved(spectrum, dx, dy):
    # Content moved by (dx, dy): pixel (x, y) shows the texture at (x - dx, y - dy).
    ky = np.fft.fftfreq(spectrum.shape[0])[:, None]
    kx = np.fft.fftfreq(spectrum.shape[1])[None, :]
    ramp = np.exp(-2j * np.pi * (kx * dx + ky * dy))[:, :, None]
    return np.real(np.fft.ifft2(spectrum * ramp, axes=(0, 1)))


def crop(t, w, h):
    return t[ORIGIN[0]:ORIGIN[0] + h, ORIGIN[1]:ORIGIN[1] + w]


def paths():
    r = range(1, FRAMES + 1)
    whole = [(round(6 * np.sin(2 * np.pi * (f - 1) / 30)), round(4 * np.cos(2 * np.pi * (f - 1) / 25)) - 4)
             for f in r]
    frac = [(0.1 * ((f - 1) % 11), -0.1 * ((f - 1) % 11)) for f in r]
    sine = [(5 * np.sin(2 * np.pi * (f - 1) / 40) + 0.15 * (f - 1),
             3 * np.sin(2 * np.pi * (f - 1) / 23) - 0.1 * (f - 1)) for f in r]
    return {'whole': whole, 'fraction': frac, 'sine': sine, 'noise': sine, 'gain': sine,
            'occluded': sine}


def peer(frames, w, h, moves):
    # OpenCV on the same pattern (21 x 21 at the centre of frame 1) in the same 31 x 31 window
    # around the prediction (the last position plus the last move).
    cx, cy = w // 2, h // 2
    pat = frames[0][cy - 10:cy + 11, cx - 10:cx + 11]
    out = [(1, float(cx), float(cy))]
    x, y, vx, vy = float(cx), float(cy), 0.0, 0.0
    for f in range(2, len(frames) + 1):
        px = min(max(int(round(x + vx)), 25), w - 26)
        py = min(max(int(round(y + vy)), 25), h - 26)
        win = frames[f - 1][py - 15:py + 16, px - 15:px + 16]
        s = cv2.matchTemplate(win, pat, cv2.TM_CCOEFF_NORMED)
        j, i = np.unravel_index(np.argmax(s), s.shape)
        def vertex(a, b, c):
            d = a - 2 * b + c
            return 0.0 if d == 0 else 0.5 * (a - c) / d
        ox = vertex(s[j, i - 1], s[j, i], s[j, i + 1]) if 0 < i < s.shape[1] - 1 else 0.0
        oy = vertex(s[j - 1, i], s[j, i], s[j + 1, i]) if 0 < j < s.shape[0] - 1 else 0.0
        nx, ny = px - 5 + i + ox, py - 5 + j + oy
        vx, vy, x, y = nx - x, ny - y, nx, ny
        out.append((f, x, y))
    return out


def make(d, w, h, only):
    spectrum = np.fft.fft2(texture(d), axes=(0, 1))
    rng = np.random.default_rng(11)
    cache = {}
    for name, moves in paths().items():
        if only and name not in only:
            continue
        frames = []
        for f, (dx, dy) in enumerate(moves, start=1):
            if (dx, dy) not in cache:
                cache[(dx, dy)] = crop(moved(spectrum, dx, dy), w, h)
            c = cache[(dx, dy)]
            if name == 'noise':
                c = c + rng.normal(0, 2, c.shape)
            if name == 'gain':
                c = (c - 128) * (1 + 0.1 * np.sin(f / 5)) + 128
            if name == 'occluded' and 20 <= f <= 22:
                c = c.copy()
                c[h // 2 - 30:h // 2 + 30, :] = 128
            frames.append(np.clip(np.rint(c), 0, 255).astype(np.uint8))
        np.stack(frames).tofile(os.path.join(d, name + '.raw'))
        with open(os.path.join(d, name + '.truth'), 'w') as out:
            for f, (dx, dy) in enumerate(moves, start=1):
                out.write('%d %.6f %.6f\n' % (f, dx, dy))
        with open(os.path.join(d, name + '.peer'), 'w') as out:
            for f, x, y in peer([fr.astype(np.float32) for fr in frames], w, h, moves):
                out.write('%d %.6f %.6f\n' % (f, x, y))
    print('MADE')


def shift(d, w, h, dx, dy):
    t = texture(d)
    exact = crop(moved(np.fft.fft2(t, axes=(0, 1)), dx, dy), w, h)
    np.clip(np.rint(exact), 0, 255).astype(np.uint8).tofile(os.path.join(d, 'exact.raw'))
    src = np.clip(np.rint(crop(t, w, h)), 0, 255).astype(np.uint8)
    src.tofile(os.path.join(d, 'source.raw'))
    # Bilinear: out(x, y) = src at (x - dx, y - dy), black outside, in two separable passes whose
    # results are truncated to levels as an accumulation buffer returns them.
    def along(a, move, axis):
        m = int(np.floor(move))
        f = move - m
        def take(k):
            out = np.roll(a, k, axis=axis)
            idx = [slice(None)] * 3
            if k > 0:
                idx[axis] = slice(0, k)
            elif k < 0:
                idx[axis] = slice(k, None)
            else:
                return out
            out[tuple(idx)] = 0
            return out
        return np.floor(take(m) * (1 - f) + take(m + 1) * f + 1e-6)
    b = along(along(src.astype(np.float64), dx, 1), dy, 0)
    np.clip(b, 0, 255).astype(np.uint8).tofile(os.path.join(d, 'bilinear.raw'))
    print('SHIFTED')


def residual(d, w, h, n):
    frames = np.fromfile(os.path.join(d, 'stab.raw'), dtype=np.uint8).reshape(n, h, w, 3)
    g = frames.astype(np.float64).mean(axis=3)[:, 24:h - 24, 24:w - 24]
    # Smoothed first: the phase correlation whitens the spectrum, and the levels' rounding would
    # otherwise weigh as much as the picture.
    g = np.stack([cv2.GaussianBlur(x, (0, 0), 1.5) for x in g])
    win = cv2.createHanningWindow((g.shape[2], g.shape[1]), cv2.CV_64F)
    worst = 0.0
    for i in range(1, n):
        (sx, sy), _ = cv2.phaseCorrelate(g[i - 1], g[i], win)
        worst = max(worst, abs(sx), abs(sy))
        if os.environ.get('STAB_VERBOSE'):
            print(i, sx, sy)
    print('RESIDUAL %.6f' % worst)


mode, d = sys.argv[1], sys.argv[2]
w, h = int(sys.argv[3]), int(sys.argv[4])
if mode == 'make':
    make(d, w, h, sys.argv[5:])
elif mode == 'shift':
    shift(d, w, h, float(sys.argv[5]), float(sys.argv[6]))
elif mode == 'residual':
    residual(d, w, h, int(sys.argv[5]))
