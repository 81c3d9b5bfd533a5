#!/usr/bin/env python3
"""Writes PC2 files with Python's struct, from the format's layout: a 12-byte signature
("POINTCACHE2" and a NUL), version, point count, start frame, sample rate and sample count
(little-endian int32, int32, float, float, int32), then the samples, each point count x, y, z
float triples.

    pc2_files.py <folder>

Point i, coordinate k of sample s holds s * 100 + i * 3 + k + 0.25.
"""
import os
import struct
import sys


def header(points, start, rate, samples, version=1, signature=b"POINTCACHE2\0"):
    return signature + struct.pack("<iiffi", version, points, start, rate, samples)


def body(points, samples):
    values = [s * 100 + i * 3 + k + 0.25 for s in range(samples) for i in range(points) for k in range(3)]
    return struct.pack("<%df" % len(values), *values)


def main():
    folder = sys.argv[1]
    files = {
        "good.pc2": header(4, 1.0, 0.5, 3) + body(4, 3),
        "five_points.pc2": header(5, 1.0, 0.5, 3) + body(5, 3),
        "version2.pc2": header(4, 1.0, 0.5, 3, version=2) + body(4, 3),
        "no_points.pc2": header(0, 1.0, 0.5, 3),
        "rate_zero.pc2": header(4, 1.0, 0.0, 3) + body(4, 3),
        "rate_negative.pc2": header(4, 1.0, -1.0, 3) + body(4, 3),
        "no_samples.pc2": header(4, 1.0, 0.5, 0),
        "rate_nan.pc2": header(4, 1.0, float("nan"), 3) + body(4, 3),
        "twelfth_byte.pc2": header(4, 1.0, 0.5, 3, signature=b"POINTCACHE2X") + body(4, 3),
        "wrong_signature.pc2": header(4, 1.0, 0.5, 3, signature=b"POINTCACHE3\0") + body(4, 3),
        "short_header.pc2": header(4, 1.0, 0.5, 3)[:30],
        "ten_bytes.pc2": b"POINTCACHE",
        "cut_short.pc2": (header(4, 1.0, 0.5, 3) + body(4, 3))[:-1],
        "huge_counts.pc2": header(0x7FFFFFFF, 0.0, 1.0, 0x7FFFFFFF) + body(4, 1),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
