#!/usr/bin/env python3
"""Writes a PC2 point cache for a 3 x 3-quad grid with Python's struct, from the format's layout:
"POINTCACHE2" and a NUL, version 1, point count, start frame, sample rate, sample count
(little-endian int32, int32, float, float, int32), then per sample the points' x, y, z floats.

    grid_cache.py <file.pc2>

The grid's 16 points, row by row: point 4 j + i at (-60 + 40 i, -60 + 40 j, 0). Sample f
(frames 0 to 9, one a frame) moves the grid 4 f along x and bends it: z = 4 f (x / 60)^2.
"""
import struct
import sys

SAMPLES = 10


def point(f, i, j):
    x = -60.0 + 40.0 * i
    y = -60.0 + 40.0 * j
    return (x + 4.0 * f, y, 4.0 * f * (x * x / 3600.0))


def main():
    values = [c for f in range(SAMPLES) for j in range(4) for i in range(4) for c in point(f, i, j)]
    with open(sys.argv[1], "wb") as out:
        out.write(b"POINTCACHE2\0" + struct.pack("<iiffi", 1, 16, 0.0, 1.0, SAMPLES))
        out.write(struct.pack("<%df" % len(values), *values))


if __name__ == "__main__":
    main()
