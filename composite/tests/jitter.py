# The jitter tables computed from the C library's random(3) seeded with 272, every operation
# rounded to single precision as the program does. Prints the 30 (x, y) pairs of levels 1 to 4
# as the bit patterns of their floats.
import ctypes
import struct

libc = ctypes.CDLL("libc.so.6")
libc.random.restype = ctypes.c_long


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def frand():
    return f32(f32(float(libc.random() % 10000)) / 10000.0)


libc.srandom(272)
tables = [[(0.0, 0.0)]]
for n in (2, 3, 4):
    level = []
    for j in range(n):
        for i in range(n):
            x = float(2 * i - (n - 1))
            y = float((n - 1) - 2 * j)
            x = f32(x / (2 * n))
            y = f32(y / (2 * n))
            x = f32(x + f32(f32(frand() - 0.5) / (n * n)))
            y = f32(y + f32(f32(frand() - 0.5) / (n * n)))
            level.append((x, y))
    tables.append(level)
for level in tables:
    for x, y in level:
        print(struct.unpack("I", struct.pack("f", x))[0], struct.unpack("I", struct.pack("f", y))[0])
