#!/usr/bin/env python3
"""Checks the kit's bilinear scaler against a model of its 8.8 fixed-point arithmetic.

Usage: resample_check.py CASES_FILE

CASES_FILE holds records: u32 kind (1 RGB, 2 RGBA, 3 RGB into RGBA, 4 one channel), u32 dest
width, height, u32 source width, height, the source pixels (tight rows), the output (tight rows).
Exit 0 when every record agrees byte for byte, 1 otherwise (naming it), 77 without numpy.
"""
import struct
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is missing")
    sys.exit(77)

SRC_BYTES = {1: 3, 2: 4, 3: 3, 4: 1}
DST_BYTES = {1: 3, 2: 4, 3: 4, 4: 1}


def tdiv(a, b):
    """Integer division truncating towards zero, as C does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def positions(s, d):
    pos = tdiv(s * 128, d) - 128
    step = tdiv(s * 256, d)
    r = s * 256 - step * d
    if r <= 0:
        r += d
        step -= 1
    err = r - d
    out = []
    for _ in range(d):
        out.append(pos)
        err += r
        pos += step
        if err > 0:
            err -= d
            pos += 1
    return np.array(out, dtype=np.int64)


def model(kind, dw, dh, sw, sh, src):
    c = SRC_BYTES[kind]
    img = src.reshape(sh, sw, c).astype(np.int64)
    xs = positions(sw, dw)
    ys = positions(sh, dh)
    x0 = xs >> 8
    fx = xs & 255
    y0 = ys >> 8
    fy = ys & 255
    xa = np.clip(x0, 0, sw - 1)
    xb = np.clip(x0 + 1, 0, sw - 1)
    # Left of column 0 and past the last column both inputs are the end column.
    xb = np.where(x0 < 0, 0, xb)
    ya = np.clip(y0, 0, sh - 1)
    yb = np.clip(y0 + 1, 0, sh - 1)
    a = fx[None, :, None]
    b = fy[:, None, None]
    tl = img[ya][:, xa]
    tr = img[ya][:, xb]
    bl = img[yb][:, xa]
    br = img[yb][:, xb]
    out = (tl * (256 - a) * (256 - b) + tr * a * (256 - b) + bl * (256 - a) * b + br * a * b + 32768) >> 16
    out = out.astype(np.uint8)
    if kind == 3:
        out = np.concatenate([out, np.full((dh, dw, 1), 255, np.uint8)], axis=2)
    return out.reshape(-1)


def main():
    data = open(sys.argv[1], "rb").read()
    off = 0
    n = 0
    bad = 0
    while off < len(data):
        kind, dw, dh, sw, sh = struct.unpack_from("<5I", data, off)
        off += 20
        ns = sw * sh * SRC_BYTES[kind]
        nd = dw * dh * DST_BYTES[kind]
        src = np.frombuffer(data, np.uint8, ns, off)
        off += ns
        got = np.frombuffer(data, np.uint8, nd, off)
        off += nd
        want = model(kind, dw, dh, sw, sh, src)
        if not np.array_equal(got, want):
            i = int(np.argmax(got != want))
            print(f"record {n}: kind {kind} {sw}x{sh} -> {dw}x{dh}: byte {i} is {got[i]}, model {want[i]}")
            bad += 1
        n += 1
    print(f"{n} records, {bad} differ")
    sys.exit(1 if bad or n == 0 else 0)


main()
