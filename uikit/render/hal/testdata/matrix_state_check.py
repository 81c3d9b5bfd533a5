#!/usr/bin/env python3
"""Checks the HAL matrix state against its formulas, computed here in double precision.

Usage: matrix_state_check.py CASES_FILE

Each line of CASES_FILE is one case: space-separated fields name=v1,v2,... with the inputs
(user, view, second: 2x4 rows; first, rect2: x1,y1,x2,y2; viewport: buffer w, h, left, top, w, h,
flags; proj: 4x4 rows; view3d: 3x4 rows) and what the kit computed (combined: 2x4; full: 4x4;
oriented: left, top, width, height). Exit 0 when every case agrees within 1e-5 relative to the
size of the matrix, 1 otherwise (naming the case), 77 when numpy is missing.
"""
import math
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is missing")
    sys.exit(77)


def widen2(v):
    m = np.eye(4)
    m[0, :] = v[0:4]
    m[1, :] = v[4:8]
    return m


def widen3(v):
    m = np.eye(4)
    m[0:3, :] = np.array(v).reshape(3, 4)
    return m


def half(n):
    """Integer halving that truncates towards zero."""
    return int(n / 2) if abs(n) < 2**52 else (abs(n) // 2) * (1 if n >= 0 else -1)


def orientation(flags, bw, bh):
    o = flags & 0x30
    o2 = np.eye(4)
    o4 = np.eye(4)
    if o == 0x10:
        o2[0, :] = [0, -1, 0, bw]
        o2[1, :] = [1, 0, 0, 0]
        o4[0, :] = [0, 1, 0, 0]
        o4[1, :] = [-1, 0, 0, 0]
    elif o == 0x30:
        o2[0, :] = [0, 1, 0, 0]
        o2[1, :] = [-1, 0, 0, bh]
        o4[0, :] = [0, -1, 0, 0]
        o4[1, :] = [1, 0, 0, 0]
    return o2, o4


def check(case):
    f = {}
    for token in case.split():
        name, values = token.split("=")
        f[name] = [float(x) for x in values.split(",")]
    bw, bh, left, top, w, h, flags = f["viewport"]
    flags = int(flags)
    o2, o4 = orientation(flags, bw, bh)
    user, view = widen2(f["user"]), widen2(f["view"])
    combined = (user @ view @ o2)[0:2, :].reshape(8)

    # The oriented viewport: the rectangle's corners mapped by the 2D orientation.
    c0 = o2 @ np.array([left, top, 0, 1])
    c1 = o2 @ np.array([left + w, top + h, 0, 1])
    oriented = [math.ceil(min(c0[0], c1[0])), math.ceil(min(c0[1], c1[1])),
                math.ceil(abs(c1[0] - c0[0])), math.ceil(abs(c1[1] - c0[1]))]

    # The second view matrix keeps its translation as the shift of the second rectangle's centre.
    sv = widen2(f["second"])
    x1, y1, x2, y2 = f["rect2"]
    W, H = x2 - x1, y2 - y1
    m = f["second"]
    if W > 0 and H > 0:
        sv[0, 3] = (m[1] * H / 2 + m[0] * W / 2 + m[3] - W / 2) * 2 / W
        sv[1, 3] = -(m[5] * H / 2 + m[4] * W / 2 + m[7] - H / 2) * 2 / H
    else:
        sv[0, 3] = sv[1, 3] = 0

    a = [int(v) for v in f["first"]]
    b = [int(v) for v in f["rect2"]]
    r = np.eye(4)
    if a != b and not (a[0] == a[2] and a[1] == a[3]) and b[2] != b[0] and b[3] != b[1]:
        s = np.diag([(a[2] - a[0]) / (b[2] - b[0]), (a[3] - a[1]) / (b[3] - b[1]), 1, 1])
        t = np.eye(4)
        t[0, 3] = -(half(b[0] + b[2]) - half(a[0] + a[2])) * 2 / (b[2] - b[0])
        t[1, 3] = (half(b[1] + b[3]) - half(a[1] + a[3])) * 2 / (b[3] - b[1])
        r = t @ s
    proj = np.array(f["proj"]).reshape(4, 4)
    full = sv @ r @ (o4 @ proj) @ widen3(f["view3d"])

    def close(got, want):
        got, want = np.array(got), np.array(want)
        return np.allclose(got, want, rtol=1e-5, atol=1e-5 * max(1.0, float(np.abs(want).max())))

    problems = []
    if not close(f["combined"], combined):
        problems.append("combined %s != %s" % (f["combined"], list(combined)))
    if not close(f["full"], full.reshape(16)):
        problems.append("full %s != %s" % (f["full"], list(full.reshape(16))))
    if [int(v) for v in f["oriented"]] != oriented:
        problems.append("oriented %s != %s" % (f["oriented"], oriented))
    return problems


def main():
    bad = 0
    with open(sys.argv[1]) as cases:
        for number, line in enumerate(cases):
            if not line.strip():
                continue
            problems = check(line)
            if problems:
                bad += 1
                print("case %d: %s" % (number, "; ".join(problems)))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
