#!/usr/bin/env python3
"""Random texts and what Python's own codecs make of them, for the cache library's UTF-8 and
UTF-16 conversions.

Writes to standard output, per case: one byte of direction (0: UTF-8 to UTF-16 with a leading
byte-order mark dropped, 1: UTF-16 to UTF-8, 2: UTF-8 to UTF-16 keeping the mark), then the
input and the expected output, each as a little-endian 32-bit byte count and the bytes (UTF-16
as little-endian code units). Malformed UTF-8 decodes with 'replace' (one U+FFFD per maximal
subpart); lone surrogates go through Python's UTF-16 decoder with 'replace'.

    text_codec_cases.py [count] [seed]
"""
import random
import struct
import sys

BOM = b"\xef\xbb\xbf"


def random_code_point(rng):
    kind = rng.randrange(4)
    if kind == 0:
        return rng.randrange(0x01, 0x80)
    if kind == 1:
        return rng.randrange(0x80, 0x800)
    if kind == 2:
        cp = rng.randrange(0x800, 0x10000)
        return cp if not 0xD800 <= cp <= 0xDFFF else 0xE000
    return rng.randrange(0x10000, 0x110000)


def random_text(rng, length):
    return "".join(chr(random_code_point(rng)) for _ in range(length))


# Byte runs that are not well-formed UTF-8: stray continuations, overlong forms, encoded
# surrogates, code points above U+10FFFF, truncated sequences and bytes that never occur.
MALFORMED = [b"\x80", b"\xbf", b"\xc0\xaf", b"\xc1\xbf", b"\xe0\x80\xaf", b"\xf0\x80\x80\xaf",
             b"\xed\xa0\x80", b"\xed\xbf\xbf", b"\xf4\x90\x80\x80", b"\xf5\x80\x80\x80",
             b"\xe2\x82", b"\xf0\x9f\x98", b"\xc3", b"\xfe", b"\xff", b"\xf8\x88\x80\x80\x80"]


def random_utf8(rng):
    parts = []
    for _ in range(rng.randrange(0, 12)):
        if rng.random() < 0.35:
            parts.append(rng.choice(MALFORMED))
        else:
            parts.append(random_text(rng, rng.randrange(0, 6)).encode("utf-8"))
    data = b"".join(parts)
    if rng.random() < 0.2:
        data = BOM + data
    if rng.random() < 0.05:
        data = BOM + BOM + data
    return data


def random_utf16(rng):
    units = []
    for _ in range(rng.randrange(0, 16)):
        r = rng.random()
        if r < 0.15:
            units.append(rng.randrange(0xD800, 0xE000))  # lone surrogate
        else:
            encoded = chr(random_code_point(rng)).encode("utf-16-le")
            units.extend(struct.unpack("<%dH" % (len(encoded) // 2), encoded))
    if rng.random() < 0.1:
        units.insert(0, 0xFEFF)
    return struct.pack("<%dH" % len(units), *units)


def record(direction, source, expected):
    out = sys.stdout.buffer
    out.write(bytes([direction]))
    out.write(struct.pack("<I", len(source)) + source)
    out.write(struct.pack("<I", len(expected)) + expected)


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 5000
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 20240515)
    for i in range(count):
        direction = i % 3
        if direction == 1:
            units = random_utf16(rng)
            expected = units.decode("utf-16-le", "replace").encode("utf-8")
            record(1, units, expected)
        else:
            data = random_utf8(rng)
            source = data
            if direction == 0 and data.startswith(BOM):
                data = data[3:]
            expected = data.decode("utf-8", "replace").encode("utf-16-le")
            record(direction, source, expected)


if __name__ == "__main__":
    main()
