#!/usr/bin/env python3
"""Writes OUT.png: 24 x 16 RGBA, colours across and down, alpha ramping from 0 to 255 across
the columns, with fully opaque and fully transparent rows. Plain zlib and struct, no imaging
library."""
import struct
import sys
import zlib

W, H = 24, 16


def pixel(x, y):
    a = 255 if y == 0 else 0 if y == 1 else x * 255 // (W - 1)
    return (10 * x % 256, 255 - 15 * y, (x * y * 7) % 256, a)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


rows = b"".join(b"\0" + bytes(c for x in range(W) for c in pixel(x, y)) for y in range(H))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
