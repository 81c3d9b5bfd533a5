#!/usr/bin/env python3
"""Checks 4x4 inverses, point unprojections and colour blends written by the unprojector test
against numpy. Each line is one case:
  inverse m=<16> out=<16>
  unproject proj=<16> view=<12> world=<12> screen=<2> out=<2>
  lerp a=<int> b=<int> t=<float> out=<int>
Exit status 77 when numpy is missing, 1 with the failing lines printed, 0 when all hold.

usage: unproject_check.py CASES
"""
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is missing")
    sys.exit(77)


def fields(line):
    kind, *rest = line.split()
    out = {}
    for item in rest:
        name, values = item.split("=")
        out[name] = [float(v) for v in values.split(",")]
    return kind, out


def widen(m12):
    m = np.eye(4)
    m[:3, :] = np.array(m12, dtype=np.float64).reshape(3, 4)
    return m


def unproject(proj, view, world, sx, sy):
    """The local point where the eye ray through (sx, sy) meets the plane z = 0."""
    p_inv = np.linalg.inv(proj)
    near = p_inv @ np.array([sx, sy, -1.0, 1.0])
    far = p_inv @ np.array([sx, sy, 1.0, 1.0])
    near, far = near[:3] / near[3], far[:3] / far[3]
    to_local = np.linalg.inv(widen(view) @ widen(world))
    a = (to_local @ np.append(near, 1))[:3]
    b = (to_local @ np.append(far, 1))[:3]
    t = -a[2] / (b[2] - a[2])
    return (a + t * (b - a))[:2]


failures = []
for n, line in enumerate(open(sys.argv[1])):
    if not line.strip():
        continue
    kind, f = fields(line)
    if kind == "inverse":
        m = np.array(f["m"], dtype=np.float64).reshape(4, 4)
        got = np.array(f["out"]).reshape(4, 4)
        want = np.linalg.inv(m)
        # Tolerance grows with the condition number: float cofactors lose digits near singularity.
        tol = 1e-5 * np.linalg.cond(m) * max(1.0, np.abs(want).max())
        if not np.allclose(got, want, rtol=0, atol=tol):
            failures.append("line %d: inverse off by %g (tol %g)" % (n + 1, np.abs(got - want).max(), tol))
    elif kind == "unproject":
        proj = np.array(f["proj"], dtype=np.float64).reshape(4, 4)
        want = unproject(proj, f["view"], f["world"], *f["screen"])
        got = np.array(f["out"])
        if not np.allclose(got, want, rtol=1e-3, atol=1e-3):
            failures.append("line %d: unproject %s, numpy %s" % (n + 1, got, want))
    elif kind == "lerp":
        a, b, t, got = int(f["a"][0]), int(f["b"][0]), np.float32(f["t"][0]), int(f["out"][0])
        want = 0
        for shift in range(0, 32, 8):
            ca, cb = np.float32((a >> shift) & 255), np.float32((b >> shift) & 255)
            want |= int(np.floor((cb - ca) * t + ca + np.float32(0.5))) << shift
        if got != want:
            failures.append("line %d: lerp %08x, numpy %08x" % (n + 1, got, want))
for f in failures[:20]:
    print(f)
sys.exit(1 if failures else 0)
