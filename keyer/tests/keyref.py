#!/usr/bin/env python3
"""The keyer's matte written from its formulas with numpy, for the blue-screen test.

    keyref.py picture.ppm method key0 key1 key2 lowtol hightol lowsoft highsoft gain lift \
              [chan more softness] out.pgm

method: rgb, yuv or hls (the picture then holds the converted V Y U or S L H channels in that
order), or chan (the channel key on the RGB picture). The key values, tolerances and softnesses
are per letter (R G B, Y U V, H L S) and the same for the three letters except the key colour.
8-bit pictures."""
import sys

import numpy as np

LMT, RES = 255, 256
f32 = np.float32


def read_ppm(path):
    data = open(path, "rb").read()
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        parts.append(data[start:pos])
    pos += 1
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(data[pos:pos + w * h * 3], np.uint8).reshape(h, w, 3), w, h


def bounds(v, tl, th, sl, sh):
    v, tl, th, sl, sh = (f32(x) for x in (v, tl, th, sl, sh))
    a, b = int(v - tl - sl), int(v - tl)
    c, d = int(v + th), int(v + th + sh)
    s_low = f32(LMT) if b == a else f32(LMT) / f32(b - a)
    s_high = f32(LMT) if d == c else f32(LMT) / f32(d - c)
    return a, b, c, d, s_low, s_high


def entry(x, k):
    a, b, c, d, s_low, s_high = k
    if x < b:
        return int(f32(b - x) * s_low) if x > a else LMT
    if x <= c:
        return 0
    return int(f32(x - c) * s_high) if x < d else LMT


def range_table(v, tl, th, sl, sh, hue=False):
    k = bounds(v, tl, th, sl, sh)
    t = np.zeros(RES, np.int64)
    hk, half = int(f32(v)), RES // 2
    for x in range(RES):
        u = x
        if hue:
            u = x - RES if x > hk + half else x + RES if x <= hk - half else x
        t[x] = entry(u, k)
    return t


def level_table(gain, lift):
    g = f32(gain / 100.0)
    lv = ((np.arange(RES, dtype=f32) + f32(lift)) * g).astype(np.int64)
    return np.clip(lv, 0, LMT)


def main():
    args = sys.argv[1:]
    pic, w, h = read_ppm(args[0])
    method = args[1]
    keys = [float(x) for x in args[2:5]]
    tl, th, sl, sh, gain, lift = (float(x) for x in args[5:11])
    level = level_table(gain, lift)
    p = pic.astype(np.int64)
    if method == "chan":
        chan, more, soft = int(args[11]), int(args[12]), float(args[13])
        table = np.arange(RES, dtype=f32) * f32(soft / 100.0)
        others = [c for c in range(3) if c != chan]
        a, b = p[..., others[0]], p[..., others[1]]
        ref = np.minimum(a, b) if more else np.maximum(a, b)
        v = (table[ref] + (LMT - p[..., chan]).astype(f32)).astype(np.int64)
        m = level[np.clip(v, 0, LMT)]
    else:
        t = [range_table(keys[l], tl, th, sl, sh, method == "hls" and l == 0) for l in range(3)]
        # The buffer's channel order: R G B; V Y U; S L H.
        order = {"rgb": (0, 1, 2), "yuv": (2, 0, 1), "hls": (2, 1, 0)}[method]
        m = np.maximum(np.maximum(t[order[0]][p[..., 0]], t[order[1]][p[..., 1]]),
                       t[order[2]][p[..., 2]])
        m = level[m]
    with open(args[-1], "wb") as out:
        out.write(b"P5\n%d %d\n255\n" % (w, h))
        out.write(m.astype(np.uint8).tobytes())


main()
