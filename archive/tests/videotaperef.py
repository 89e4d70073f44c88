#!/usr/bin/env python3
# An independent video-tape coder in numpy, for the coder's tests and benchmark: bytes to
# Hamming words spread over sets of 12 frames and back, with the mark frame and the set's sum.
# Frames are raw files of W x H pixels of P bytes, concatenated.
#   encode W H P LAYOUT IN OUT       one copy of IN's bytes (LAYOUT current or older)
#   decode W H P LAYOUT LEN IN OUT   finds the mark, decodes LEN bytes; status 1 on failure
#   bench W H P                      MB/s of data bytes encoded and decoded, one set of frames
#   oldheader W H P VERSION DEPTH OUT CLIP...
#                                    an older archive's header copy (sync mark at row 20,
#                                    column 5, after 5 black frames) and its bytes in OUT.bin;
#                                    each CLIP is OFFSET:LENGTH:NAME:HH:MM:SS:FF
import sys
import numpy as np


def bits(v, b):
    return (v >> b) & 1


def encode_table():
    d = np.arange(256)
    d7, d6, d5, d4, d3, d2, d1, d0 = (bits(d, b) for b in range(7, -1, -1))
    p1 = d7 ^ d6 ^ d4 ^ d3 ^ d1
    p2 = d7 ^ d5 ^ d4 ^ d2 ^ d1
    p4 = d6 ^ d5 ^ d4 ^ d0
    p8 = d3 ^ d2 ^ d1 ^ d0
    return (p1 << 11 | p2 << 10 | d7 << 9 | p4 << 8 | d6 << 7 | d5 << 6 | d4 << 5 | p8 << 4 |
            d3 << 3 | d2 << 2 | d1 << 1 | d0).astype(np.uint16)


def decode_table():
    w = np.arange(4096)
    b = [bits(w, i) for i in range(12)]
    s1 = b[11] ^ b[9] ^ b[7] ^ b[5] ^ b[3] ^ b[1]
    s2 = b[10] ^ b[9] ^ b[6] ^ b[5] ^ b[2] ^ b[1]
    s4 = b[8] ^ b[7] ^ b[6] ^ b[5] ^ b[0]
    s8 = b[4] ^ b[3] ^ b[2] ^ b[1] ^ b[0]
    s = s1 + 2 * s2 + 4 * s4 + 8 * s8
    flip = np.where((s >= 1) & (s <= 12), 1 << np.clip(12 - s, 0, 11), 0)
    c = w ^ flip
    return (bits(c, 9) << 7 | bits(c, 7) << 6 | bits(c, 6) << 5 | bits(c, 5) << 4 |
            bits(c, 3) << 3 | bits(c, 2) << 2 | bits(c, 1) << 1 | bits(c, 0)).astype(np.uint8)


def mark(layout):
    runs = 5 if layout == "current" else 4
    out = []
    for n in range(1, runs + 1):
        out += [255] * (3 * n) + [0] * (3 * n)
    return np.array(out, dtype=np.uint8)


def encode(w, h, p, layout, data, origin=(13, 10), lead=3):
    enc = encode_table()
    area = (h - 26) * (w - 20)
    d = area - 4
    sets = max(1, -(-len(data) // d))
    r0, c0 = origin
    frames = [np.zeros((h, w, p), np.uint8) for _ in range(lead)]
    align = np.zeros(h * w * p, np.uint8)
    m = mark(layout)
    at = (r0 * w + c0) * p
    align[at:at + len(m)] = m
    frames.append(align.reshape(h, w, p))
    for s in range(sets):
        chunk = data[s * d:(s + 1) * d]
        words = np.zeros(area, np.uint16)
        words[:len(chunk)] = enc[chunk]
        total = int(chunk.astype(np.uint64).sum()) & 0xFFFFFFFF
        words[-4:] = enc[np.frombuffer(total.to_bytes(4, "big"), np.uint8)]
        grid = words.reshape(h - 26, w - 20)
        for k in range(12):
            f = np.zeros((h, w, p), np.uint8)
            plane = (((grid >> k) & 1) * 255).astype(np.uint8)
            for c in range(3):
                f[r0:r0 + h - 26, c0:c0 + w - 20, c] = plane
            frames.append(f)
    # The 150 blank frames of the tail are left off: nothing reads them.
    frames += [np.zeros((h, w, p), np.uint8) for _ in range(3)]
    return np.stack(frames)


def normalise(f):
    # 0.299 b2 + 0.587 b1 + 0.114 b0 + 0.5 >= 128, in thousandths so that 127.5 is exact.
    g = f.astype(np.int32)
    y = 299 * g[..., 2] + 587 * g[..., 1] + 114 * g[..., 0]
    out = f.copy()
    white = np.where(y >= 127500, 255, 0).astype(np.uint8)
    for c in range(3):
        out[..., c] = white
    return out


def decode(w, h, p, layout, length, frames):
    dec = decode_table()
    m = mark(layout)
    search = 7 if layout == "current" else 61
    origin = None
    i = 0
    while i < min(search, len(frames)) and origin is None:
        flat = normalise(frames[i]).reshape(-1)
        for r in range(27):
            for c in range(21):
                at = (r * w + c) * p
                if np.array_equal(flat[at:at + len(m)], m):
                    origin = (r, c)
                    break
            if origin:
                break
        i += 1
    if origin is None:
        return None
    r, c = origin
    area = (h - 26) * (w - 20)
    d = area - 4
    sets = max(1, -(-length // d))
    out = []
    for s in range(sets):
        group = frames[i:i + 12]
        i += 12
        if len(group) < 12:
            return None
        words = np.zeros(area, np.uint32)
        for k in range(12):
            plane = normalise(group[k])[r:r + h - 26, c:c + w - 20, 0] != 0
            words |= plane.reshape(-1).astype(np.uint32) << k
        got = dec[words]
        n = min(d, length - s * d)
        chunk = got[:n]
        total = int(chunk.astype(np.uint64).sum()) & 0xFFFFFFFF
        if int.from_bytes(got[d:d + 4].tobytes(), "big") != total:
            return None
        out.append(chunk)
    return np.concatenate(out) if out else np.zeros(0, np.uint8)


def bench(w, h, p):
    import time
    d = (h - 26) * (w - 20) - 4
    data = np.frombuffer(np.random.default_rng(1).bytes(d), np.uint8)
    best_e = best_d = float("inf")
    for _ in range(3):
        t = time.perf_counter()
        frames = encode(w, h, p, "current", data)
        best_e = min(best_e, time.perf_counter() - t)
        t = time.perf_counter()
        got = decode(w, h, p, "current", d, frames)
        best_d = min(best_d, time.perf_counter() - t)
        assert got is not None and np.array_equal(got, data)
    print(d / 1e6 / best_e, d / 1e6 / best_d)


def old_header(version, w, h, depth, clips):
    out = bytearray(44 + 8000 * 140)
    out[0:4] = version.to_bytes(4, "big")
    out[12:16] = w.to_bytes(4, "big")
    out[16:20] = h.to_bytes(4, "big")
    out[20:24] = depth.to_bytes(4, "big")
    out[24:28] = len(clips).to_bytes(4, "big", signed=True)
    for i, clip in enumerate(clips):
        offset, length, name, hh, mm, ss, ff = clip.split(":")
        r = 44 + 140 * i
        out[r:r + 4] = int(offset).to_bytes(4, "big", signed=True)
        out[r + 4:r + 8] = int(length).to_bytes(4, "big", signed=True)
        raw = name.encode()[:128]
        out[r + 8:r + 8 + len(raw)] = raw
        out[r + 136:r + 140] = bytes([int(hh), int(mm), int(ss), int(ff)])
    return np.frombuffer(bytes(out), np.uint8)


def main():
    cmd = sys.argv[1]
    w, h, p = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    if cmd == "oldheader":
        version, depth, out = int(sys.argv[5]), int(sys.argv[6]), sys.argv[7]
        data = old_header(version, w, h, depth, sys.argv[8:])
        data.tofile(out + ".bin")
        encode(w, h, p, "older", data, origin=(20, 5), lead=5).tofile(out)
        return 0
    if cmd == "bench":
        bench(w, h, p)
        return 0
    layout = sys.argv[5]
    if cmd == "encode":
        data = np.fromfile(sys.argv[6], np.uint8)
        encode(w, h, p, layout, data).tofile(sys.argv[7])
        return 0
    length = int(sys.argv[6])
    frames = np.fromfile(sys.argv[7], np.uint8).reshape(-1, h, w, p)
    got = decode(w, h, p, layout, length, frames)
    if got is None:
        print("cannot decode", file=sys.stderr)
        return 1
    got.tofile(sys.argv[8])
    return 0


if __name__ == "__main__":
    sys.exit(main())
