#!/usr/bin/env python3
"""Checks gradient ramps, radial sizes and radial and focal gradient images against a model
written from their description.

Usage: gradient_check.py CASES_FILE

Each record: u8 kind, u8 linear-light flag, f32 focal ratio, u16 record count, count x (u8 ratio,
u32 colour 0xAARRGGBB), u32 radial size, 256 x u32 ramp, u32 width, u32 height, width x height x
4 image bytes (R, G, B, A). Ramps and images must agree exactly at power 1 and within 1 per
channel in linear light (libm's pow may differ in the last bit). Exit 0 when all agree, 1
otherwise (naming the record), 77 without numpy.
"""
import math
import struct
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is missing")
    sys.exit(77)

SIZES = [16, 32, 32, 64, 64, 64, 64, 128, 128, 128, 128, 128, 128, 256, 256, 256, 256, 256]


def channel(c, shift):
    return (c >> shift) & 255


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def build_ramp(records, power):
    if not records:
        records = [(0, 0xFF000000)]
    if len(records) == 1:
        return [records[0][1]] * 256
    out = [0] * 256
    index = 0
    while index < records[0][0]:
        out[index] = records[0][1]
        index += 1
    for (ra, ca), (rb, cb) in zip(records, records[1:]):
        end = max(rb, index)
        n = end - index
        j = max(n - 1, 1)
        for k in range(n):
            colour = 0
            for shift in (0, 8, 16, 24):
                a, b = channel(ca, shift), channel(cb, shift)
                if power == 1.0 or shift == 24:
                    v = a + trunc_div(k * (b - a), j)
                else:
                    la = math.floor((a / 255.0) ** power * 65535.0 + 0.5)
                    lb = math.floor((b / 255.0) ** power * 65535.0 + 0.5)
                    l = la + trunc_div(k * (lb - la), j)
                    v = math.floor((l / 65535.0) ** (1.0 / power) * 255.0 + 0.5)
                colour |= (v & 255) << shift
            out[index + k] = colour
        index = end
    while index < 256:
        out[index] = records[-1][1]
        index += 1
    return out


def radial_size(kind, linear, focal, records):
    if len(records) <= 1:
        return 64
    b = 0.0
    for (ra, ca), (rb, cb) in zip(records, records[1:]):
        dr = rb - ra
        if dr <= 0:
            continue
        for shift in (0, 8, 16, 24):
            b = max(b, abs(channel(cb, shift) - channel(ca, shift)) / dr)
    if b == 0:
        return 64
    if linear:
        b *= 1.5
    f = abs(focal)
    if not f <= 1.0:
        f = 1.0
    if kind == 2 and f > 0.5:
        b /= 1.01 - f
    b = max(b, 0.0)
    return SIZES[min(int(math.sqrt((b + 0.18) * 5)), 17)]


def image_indices(kind, focal, n):
    c = float(n // 2)
    r = c - 1
    if kind != 2:
        focal = 0.0
    focal = min(max(focal, -1.0), 1.0)
    fx, fy = r * focal, 0.0
    if r * r - fx * fx - fy * fy == 0:
        fx += -1 if fx > 0 else 1
    idx = np.full((n, n), 255, dtype=np.int64)
    for y in range(1, n - 1):
        for x in range(1, n - 1):
            dx, dy = x - c + 0.5, y - c + 0.5
            if kind == 1:
                i = math.floor(math.sqrt(dx * dx + dy * dy) * 256.0 / r + 0.5)
            else:
                k = r / (r * r - fx * fx - fy * fy)
                u, v = dx - fx, dy - fy
                w = fy * u - fx * v
                t = math.sqrt(abs((u * u + v * v) * r * r - w * w))
                i = math.floor((t + fx * u + fy * v) * k * 256.0 / r + 0.5)
            idx[y, x] = min(max(i, 0), 255)
    return idx


def rgba(colours):
    c = np.array(colours, dtype=np.int64)
    return np.stack([(c >> 16) & 255, (c >> 8) & 255, c & 255, (c >> 24) & 255], -1)


def main():
    data = open(sys.argv[1], "rb").read()
    pos = 0
    failures = cases = 0

    def take(fmt):
        nonlocal pos
        v = struct.unpack_from(fmt, data, pos)
        pos += struct.calcsize(fmt)
        return v

    while pos < len(data):
        cases += 1
        kind, linear, focal, count = take("<BBfH")
        records = [take("<BI") for _ in range(count)]
        (size,) = take("<I")
        ramp = np.array(take("<256I"), dtype=np.int64)
        w, h = take("<II")
        image = np.frombuffer(data[pos : pos + w * h * 4], dtype=np.uint8).astype(np.int64).reshape(h, w, 4)
        pos += w * h * 4
        power = 2.17 if linear else 1.0
        tol = 1 if linear else 0
        want_ramp = rgba(build_ramp(records, power))
        name = "case %d (kind %d, linear %d, focal %g, %d records)" % (cases, kind, linear, focal, count)
        if np.abs(rgba(ramp) - want_ramp).max() > tol:
            print(name + ": ramp differs")
            failures += 1
            continue
        if kind != 0:
            want_size = radial_size(kind, linear, focal, records)
            if size != want_size or w != size or h != size:
                print(name + ": radial size %d (image %dx%d), model %d" % (size, w, h, want_size))
                failures += 1
                continue
            want = want_ramp[image_indices(kind, focal, w)]
        else:
            want = np.broadcast_to(want_ramp[None, :, :], (h, 256, 4))
        if np.abs(image - want).max() > tol:
            print(name + ": image differs")
            failures += 1
    print("%d cases, %d failures" % (cases, failures))
    sys.exit(1 if failures else 0)


main()
