"""Writes a 16 x 8 RGBA PNG with zlib and struct alone: the left half opaque red, the right half
opaque blue. Usage: write_png.py <out.png>"""
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    width, height = 16, 8
    rows = b""
    for _ in range(height):
        rows += b"\x00" + (b"\xff\x00\x00\xff" * (width // 2)) + (b"\x00\x00\xff\xff" * (width // 2))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows))
    png += chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
