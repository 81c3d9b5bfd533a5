#!/usr/bin/env python3
"""Checks solid fills drawn by the UI kit's GPU back end in each blend mode against the blend
table, computed here: the program's output (premultiplied by its alpha for multiply and screen,
its alpha as white for invert), the mode's operations and factors for colour and alpha (a
premultiplied source takes ONE where SRC_ALPHA weights its colour), clamping and 8-bit rounding.

Usage: blend_check.py CASES_FILE

CASES_FILE holds one case a line: mode premultiplied, the fill's red green blue alpha, the
background's red green blue alpha, the pixel read back (bytes, decimal).
Exit 0 when every pixel is within 1 of the model, 1 otherwise (naming the cases), 77 without numpy.
"""
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is missing")
    sys.exit(77)

ZERO, ONE, SRC_ALPHA, INV_SRC_ALPHA, DEST_COLOR, INV_DEST_COLOR = range(6)
ADD, REV_SUBTRACT = "add", "revsub"
NORMAL = (ADD, SRC_ALPHA, INV_SRC_ALPHA, ADD, ONE, INV_SRC_ALPHA)
OVERWRITE = (ADD, ONE, ZERO, ADD, ONE, ZERO)
TABLE = {
    0: NORMAL, 1: NORMAL, 18: NORMAL,
    2: (ADD, SRC_ALPHA, INV_SRC_ALPHA, ADD, SRC_ALPHA, INV_SRC_ALPHA),
    3: (ADD, DEST_COLOR, INV_SRC_ALPHA, ADD, ONE, INV_SRC_ALPHA),
    4: (ADD, INV_DEST_COLOR, ONE, ADD, ONE, INV_SRC_ALPHA),
    5: OVERWRITE, 6: OVERWRITE, 7: OVERWRITE, 13: OVERWRITE, 14: OVERWRITE, 16: OVERWRITE,
    8: (ADD, SRC_ALPHA, ONE, ADD, ONE, ONE),
    9: (REV_SUBTRACT, SRC_ALPHA, ONE, ADD, ONE, INV_SRC_ALPHA),
    10: (ADD, INV_DEST_COLOR, INV_SRC_ALPHA, ADD, SRC_ALPHA, INV_SRC_ALPHA),
    11: (ADD, ZERO, ONE, ADD, ZERO, SRC_ALPHA),
    12: (ADD, ZERO, ONE, ADD, ZERO, INV_SRC_ALPHA),
    15: (ADD, ONE, ZERO, ADD, ZERO, ONE),
    17: (ADD, ONE, ONE, ADD, ONE, ONE),
    19: (ADD, ZERO, ONE, ADD, ZERO, ONE),
}


def factor(f, src, dst):
    a = src[3]
    return {ZERO: np.zeros(3), ONE: np.ones(3), SRC_ALPHA: np.full(3, a), INV_SRC_ALPHA: np.full(3, 1 - a),
            DEST_COLOR: dst[:3], INV_DEST_COLOR: 1 - dst[:3]}[f]


def model(mode, premultiplied, src, dst):
    c = src.copy()
    if mode in (3, 4):
        c[:3] *= c[3]
    if mode == 10:
        c[:3] = c[3]
    op, fs, fd, opa, fsa, fda = TABLE[mode]
    if premultiplied and fs == SRC_ALPHA:
        fs = ONE
    s = c[:3] * factor(fs, c, dst)
    d = dst[:3] * factor(fd, c, dst)
    rgb = d - s if op == REV_SUBTRACT else s + d
    sa = c[3] * factor(fsa, c, dst)[0]
    da = dst[3] * factor(fda, c, dst)[0]
    out = np.append(rgb, sa + da)
    return np.floor(np.clip(out, 0.0, 1.0) * 255.0 + 0.5).astype(np.int64)


def main():
    bad = []
    count = 0
    with open(sys.argv[1]) as f:
        for line in f:
            v = [int(x) for x in line.split()]
            if len(v) != 14:
                continue
            mode, premultiplied = v[0], v[1]
            src = np.array(v[2:6], dtype=np.float64) / 255.0
            dst = np.array(v[6:10], dtype=np.float64) / 255.0
            got = np.array(v[10:14], dtype=np.int64)
            want = model(mode, premultiplied, src, dst)
            count += 1
            if np.max(np.abs(got - want)) > 1:
                bad.append("mode %d premultiplied %d src %s dst %s: got %s, want %s" % (
                    mode, premultiplied, v[2:6], v[6:10], got.tolist(), want.tolist()))
    if count == 0:
        print("no cases")
        return 1
    for b in bad:
        print(b)
    return 1 if bad else 0


sys.exit(main())
