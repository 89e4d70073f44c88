# Noise frames drawn as srand48/drand48 draw them (48-bit state, multiplier 0x5DEECE66D,
# increment 11), pixel after pixel, scaled by truncation to 8 or 12 bits:
#   noise.py DIR SEED WIDTH HEIGHT
# writes DIR/noise_<bits>_<kind>.raw for 8 and 12 bits and kinds 0 (one draw a pixel for R, G
# and B) and 1 (three): RGB samples, bytes or 16-bit little-endian words of value x 16.
import struct
import sys

out, seed, w, h = sys.argv[1], *map(int, sys.argv[2:])
mask = (1 << 48) - 1
for bits in (8, 12):
    for kind in (0, 1):
        x = ((seed & 0xFFFFFFFF) << 16) | 0x330E
        scale = 256 if bits == 8 else 4096
        data = bytearray()
        for _ in range(w * h):
            v = []
            for _ in range(3 if kind else 1):
                x = (0x5DEECE66D * x + 11) & mask
                v.append(x * scale >> 48)
            if not kind:
                v = v * 3
            if bits == 8:
                data += bytes(v)
            else:
                data += struct.pack("<3H", *(c * 16 for c in v))
        open("%s/noise_%d_%d.raw" % (out, bits, kind), "wb").write(data)
