#!/usr/bin/env python3
"""Writes binary text files from their byte tables, for the reader tests.

make_binary.py DIR writes into DIR:
  plain.txt, plain.txa   one layer ("TEXT PLAIN", version 1.0) and its animation file
  gen.ttg, gen.atg       two layers ("TEXT GENERATOR", version 0) and their animation file
  old.txt                a layer of version 0.5 without animation
Every number is big-endian: ints are 32-bit, reals 32-bit IEEE.
"""
import struct
import sys

MAGIC = b"VANTREL SYSTEM'S STUFF"
XFM_LEAVES = ["rotation", "translation/x", "translation/y", "translation/speed",
              "scale/x", "scale/y", "shear/x", "shear/y"]
RULER_LEAVES = ["kern", "leading", "separation", "super"] + \
    ["chars/" + n for n in XFM_LEAVES] + ["shadows/" + n for n in XFM_LEAVES]


def i32(v):
    return struct.pack(">i", v)


def f32(v):
    return struct.pack(">f", v)


def header(kind, version):
    return MAGIC + kind + f32(version)


def transform(rotation=0.0, tx=0.0, ty=0.0, sx=100.0, sy=100.0, hx=0.0, hy=0.0, cx=0.0, cy=0.0):
    leaves = [rotation, tx, ty, 0.0, sx, sy, hx, hy]
    return b"".join(f32(v) for v in leaves) + f32(tx) + f32(ty) + f32(cx) + f32(cy)


def ruler(just, left, indent, right, kern=0.0, leading=0.0, separation=0.0, shadow=(5.0, -5.0)):
    leaves = [kern, leading, separation, 0.0] + [0, 0, 0, 0, 100, 100, 0, 0] + \
        [0, shadow[0], shadow[1], 0, 100, 100, 0, 0]
    return i32(just) + f32(left) + f32(indent) + f32(right) + \
        b"".join(f32(v) for v in leaves) + f32(shadow[0]) + f32(shadow[1])


def attr(kind, payload=b""):
    return b"\0" + i32(kind) + payload


def group(names, keyed=None):
    """A channel group in the channel file syntax, then words up to End."""
    out = []
    for n in names:
        out.append("Channel %s\n" % n)
        if keyed and n in keyed:
            keys = keyed[n]
            out.append("\tValue %g\n\tSize %d\n" % (keys[-1][1], len(keys)))
            for i, (frame, value) in enumerate(keys):
                out.append("\tKey %d\n\t\tFrame %g\n\t\tValue %g\n\t\tEnd\n" % (i, frame, value))
        out.append("\tEnd\n")
    out.append("ChannelEnd\nsome words End\n")
    return "".join(out)


def plain(with_anim_keys):
    """One layer: "Hi" and the code 0xFF41, a paragraph break, "yo" kerned 3."""
    body = header(b"TEXT PLAIN", 1.0)
    body += transform(rotation=10, tx=100, ty=-50, cx=4, cy=6)
    body += b"\1"                              # centred
    body += i32(7)                             # 5 characters and 2 paragraphs
    body += attr(2, i32(9) + b"Helvetica")
    body += attr(3, f32(40))
    body += attr(4, i32(0))                    # style 0: Fill
    body += attr(1, b"".join(f32(v) for v in [1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0.5]))
    body += b"Hi" + b"\xff\x41"
    body += attr(7)
    body += attr(5, transform(tx=7) + ruler(2, 10, 20, 300, leading=4))
    body += attr(6, f32(3))
    body += attr(8, f32(12))
    body += b"yo"
    body += attr(5, transform(rotation=5) + ruler(3, 0, 0, 400, separation=9))
    anim = group(XFM_LEAVES, {"translation/x": [(1, 0), (10, 100)]} if with_anim_keys else None)
    anim += group(XFM_LEAVES) + group(RULER_LEAVES, {"leading": [(1, 4), (5, 8)]})
    anim += group(XFM_LEAVES) + group(RULER_LEAVES)
    return body, anim


def main():
    out = sys.argv[1]
    body, anim = plain(True)
    open(out + "/plain.txt", "wb").write(body)
    open(out + "/plain.txa", "w").write(anim)
    second, second_anim = plain(False)
    gen = header(b"TEXT GENERATOR", 0.0) + i32(2) + body + second
    open(out + "/gen.ttg", "wb").write(gen)
    open(out + "/gen.atg", "w").write(anim + second_anim)
    old = header(b"TEXT PLAIN", 0.5) + transform() + b"\0" + i32(1) + b"A"
    open(out + "/old.txt", "wb").write(old)


main()
