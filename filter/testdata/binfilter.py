# Writes an old binary filter file from its byte table, big-endian:
#   0 magic 0xF9FF (2 bytes), 2 unused (2), 4 version float, 8 unused (96), 104 name (200,
#   NUL-terminated), 304 stage records of 149 words each: Size, Enable, LumBypass, ChrBypass,
#   Invert, Gain (float), Low, High, 20 reserved, 121 cells (float, cell [a][b] at 28 + 11a + b).
# binfilter.py OUT VERSION NAME RECORD... where RECORD is "size:gain:invert:centre" (the
# centre cell [5][5]; every other cell holds the record's index + 1 at [6][5]).
import struct
import sys

out, version, name = sys.argv[1], float(sys.argv[2]), sys.argv[3].encode()
data = struct.pack(">Hhf", 0xF9FF, 0, version) + bytes(96)
data += name + bytes(200 - len(name))
for i, rec in enumerate(sys.argv[4:]):
    size, gain, invert, centre = rec.split(":")
    cells = [0.0] * 121
    cells[5 * 11 + 5] = float(centre)
    cells[6 * 11 + 5] = float(i + 1)
    data += struct.pack(">iiiiifii", int(size), 1, 0, 0, int(invert), float(gain), 0, 255)
    data += bytes(80)
    data += struct.pack(">121f", *cells)
open(out, "wb").write(data)
