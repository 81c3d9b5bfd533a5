#!/usr/bin/env python3
"""Independent reference for the shape bounds and fill hit tests.

Reads a cases file written by the shape tests:
  poly <n> x0 y0 ... (a closed polygon of one outline; several make an even-odd shape)
  point <x> <y> <0|1>   the shape's hit answer for a point
  quad  x0 y0 x1 y1 x2 y2 left top right bottom
  cubic x0 y0 x1 y1 x2 y2 x3 y3 left top right bottom
Points are checked with the crossing-number test (W. R. Franklin's pnpoly) over every outline,
except within 1e-3 of an edge; curve bounds with numpy's roots of the derivative. Exits 77
when numpy is missing, 1 with a report on any difference.
"""
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)


def pnpoly(polys, x, y):
    inside = False
    for p in polys:
        n = len(p)
        j = n - 1
        for i in range(n):
            xi, yi = p[i]
            xj, yj = p[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
    return inside


def near_edge(polys, x, y, eps):
    for p in polys:
        for i in range(len(p)):
            a = np.array(p[i - 1], dtype=float)
            b = np.array(p[i], dtype=float)
            d = b - a
            t = 0.0 if not d.any() else np.clip(np.dot([x, y] - a, d) / np.dot(d, d), 0, 1)
            if np.hypot(*(a + d * t - [x, y])) <= eps:
                return True
    return False


def curve_bounds(pts):
    pts = np.array(pts, dtype=float)
    n = len(pts) - 1
    coeffs = {2: lambda t: np.outer((1 - t) ** 2, pts[0]) + np.outer(2 * (1 - t) * t, pts[1]) + np.outer(t ** 2, pts[2]),
              3: lambda t: np.outer((1 - t) ** 3, pts[0]) + np.outer(3 * (1 - t) ** 2 * t, pts[1])
              + np.outer(3 * (1 - t) * t ** 2, pts[2]) + np.outer(t ** 3, pts[3])}[n]
    ts = [0.0, 1.0]
    for axis in range(2):
        p = pts[:, axis]
        if n == 2:
            deriv = [p[0] - 2 * p[1] + p[2], p[1] - p[0]]
        else:
            deriv = [-p[0] + 3 * p[1] - 3 * p[2] + p[3], 2 * (p[0] - 2 * p[1] + p[2]), p[1] - p[0]]
        for r in np.roots(deriv):
            if abs(r.imag) < 1e-12 and 0 < r.real < 1:
                ts.append(r.real)
    xy = coeffs(np.array(ts))
    return xy[:, 0].min(), xy[:, 1].min(), xy[:, 0].max(), xy[:, 1].max()


def main():
    polys, bad, checked = [], [], 0
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == 'poly':
                v = list(map(float, w[2:]))
                polys.append(list(zip(v[0::2], v[1::2])))
            elif w[0] == 'point':
                x, y, got = float(w[1]), float(w[2]), w[3] == '1'
                if near_edge(polys, x, y, 1e-3):
                    continue
                checked += 1
                if pnpoly(polys, x, y) != got:
                    bad.append('point %s %s: shape says %d' % (w[1], w[2], got))
            elif w[0] in ('quad', 'cubic'):
                n = 3 if w[0] == 'quad' else 4
                v = list(map(float, w[1:]))
                want = curve_bounds(list(zip(v[0:2 * n:2], v[1:2 * n:2])))
                got = v[2 * n:]
                if max(abs(a - b) for a, b in zip(want, got)) > 1e-3:
                    bad.append('%s: bounds %s, numpy %s' % (line.strip(), got, want))
    if bad:
        print('%d of the cases differ:\n%s' % (len(bad), '\n'.join(bad[:20])))
        sys.exit(1)
    print('%d points agree' % checked)


main()
