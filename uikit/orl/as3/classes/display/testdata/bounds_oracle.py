#!/usr/bin/env python3
"""Expected bounds, hits and conversions of display objects, with numpy from their matrices.

Input lines (twips; a matrix maps (x, y) to (a x + c y + tx, b x + d y + ty)):
  P child parent            the display tree (the top has parent "-")
  M name a b c d tx ty      an object's matrix
  S name x1 y1 x2 y2        a shape's own bounds
  T                         a new trial follows (matrices change, the tree stays)
  getBounds X T | hitTestObject X Y | localToGlobal X x y | globalToLocal X x y | hitTestPoint X x y
                            queries (T may be "null"; points in pixels)
One output line per query: four numbers (pixels) for getBounds, two for the conversions, and
true, false or "either" (a point within a hair of an edge) for the hit tests."""
import sys

import numpy as np

parent, matrix, shape = {}, {}, {}


def local_bounds(name, m=None):
    """The box of the object's content in its own space (or through m): a shape's corners, or
    those of every shape below, each through the whole product of matrices down to it."""
    m = np.eye(3) if m is None else m
    if name in shape:
        return box_of(m, shape[name])
    box = None
    for child, p in parent.items():
        if p != name:
            continue
        b = local_bounds(child, m @ matrix[child])
        if b is None:
            continue
        box = b if box is None else (min(box[0], b[0]), min(box[1], b[1]), max(box[2], b[2]), max(box[3], b[3]))
    return box


def box_of(m, b):
    if b is None:
        return None
    corners = np.array([[b[0], b[1], 1], [b[2], b[1], 1], [b[0], b[3], 1], [b[2], b[3], 1]], dtype=np.float64).T
    t = m @ corners
    return (t[0].min(), t[1].min(), t[0].max(), t[1].max())


def world(name):
    m = np.eye(3)
    while name != "-":
        m = matrix[name] @ m
        name = parent[name]
    return m


def px(values):
    return " ".join(repr(float(v) / 20) for v in values)


def main():
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        if f[0] == "P":
            parent[f[1]] = f[2]
        elif f[0] == "M":
            a, b, c, d, tx, ty = map(float, f[2:8])
            matrix[f[1]] = np.array([[a, c, tx], [b, d, ty], [0, 0, 1]])
        elif f[0] == "S":
            shape[f[1]] = tuple(map(float, f[2:6]))
        elif f[0] == "T":
            continue
        elif f[0] == "getBounds":
            x, t = f[1], f[2]
            m = np.eye(3) if t in ("null", x) else np.linalg.inv(world(t)) @ world(x)
            b = box_of(m, local_bounds(x))
            print(px([b[0], b[1], b[2] - b[0], b[3] - b[1]]))
        elif f[0] == "hitTestObject":
            a = box_of(world(f[1]), local_bounds(f[1]))
            b = box_of(world(f[2]), local_bounds(f[2]))
            print("true" if a[3] >= b[1] and b[3] >= a[1] and b[2] >= a[0] and a[2] >= b[0] else "false")
        elif f[0] == "localToGlobal":
            p = world(f[1]) @ np.array([float(f[2]) * 20, float(f[3]) * 20, 1])
            print(px(p[:2]))
        elif f[0] == "globalToLocal":
            p = np.linalg.inv(world(f[1])) @ np.array([float(f[2]) * 20, float(f[3]) * 20, 1])
            print(px(p[:2]))
        elif f[0] == "hitTestPoint":
            p = np.linalg.inv(world(f[1])) @ np.array([float(f[2]) * 20, float(f[3]) * 20, 1])
            b = local_bounds(f[1])
            margin = min(p[0] - b[0], b[2] - p[0], p[1] - b[1], b[3] - p[1])
            print("either" if abs(margin) < 0.05 else ("true" if margin > 0 else "false"))


main()
