#!/usr/bin/env python3
"""Expected global matrices of the nodes of a transform fixture, from a model of the node
transform written apart from the SDK:

  local  = T(t) T(roff) T(rp) Rpre R Rpost^-1 T(-rp) T(soff) T(sp) S(s) T(-sp)
  global = global(parent) local

with column vectors, angles in degrees, R the Euler rotation in the node's order (the first
letter applied first) and Rpre, Rpost in XYZ order; without "active", R is XYZ and the pre- and
post-rotations are left out. Usage: global_matrices.py nodes.json, where the file holds a list of
{"name", "parent", "t", "r", "s", "roff", "rp", "soff", "sp", "pre", "post", "order", "active"};
prints one line per node: its name and the 16 numbers of its matrix row by row, transposed so
that the translation is the last row. Exits with 3 when numpy is missing."""

import json
import sys

try:
    import numpy as np
except ImportError:
    print("python3-numpy is not installed", file=sys.stderr)
    sys.exit(3)

ORDERS = ["XYZ", "XZY", "YZX", "YXZ", "ZXY", "ZYX", "XYZ"]


def axis_rotation(axis, degrees):
    a = np.radians(degrees)
    c, s = np.cos(a), np.sin(a)
    m = np.identity(4)
    i, j = {"X": (1, 2), "Y": (2, 0), "Z": (0, 1)}[axis]
    m[i, i], m[i, j], m[j, i], m[j, j] = c, -s, s, c
    return m


def euler(angles, order):
    m = np.identity(4)
    for axis in order:
        m = axis_rotation(axis, angles["XYZ".index(axis)]) @ m
    return m


def translation(v):
    m = np.identity(4)
    m[0:3, 3] = v
    return m


def scaling(v):
    return np.diag([v[0], v[1], v[2], 1.0])


def local(node):
    get = lambda key, default: np.array(node.get(key, default), dtype=float)
    active = node.get("active", False)
    order = ORDERS[node.get("order", 0)] if active else "XYZ"
    pre = euler(get("pre", [0, 0, 0]), "XYZ") if active else np.identity(4)
    post = euler(get("post", [0, 0, 0]), "XYZ") if active else np.identity(4)
    rp, sp = get("rp", [0, 0, 0]), get("sp", [0, 0, 0])
    return (translation(get("t", [0, 0, 0])) @ translation(get("roff", [0, 0, 0])) @ translation(rp) @ pre @
            euler(get("r", [0, 0, 0]), order) @ np.linalg.inv(post) @ translation(-rp) @
            translation(get("soff", [0, 0, 0])) @ translation(sp) @ scaling(get("s", [1, 1, 1])) @
            translation(-sp))


def main():
    with open(sys.argv[1]) as f:
        nodes = json.load(f)
    by_name = {node["name"]: node for node in nodes}
    done = {}

    def global_of(name):
        if name not in done:
            node = by_name[name]
            parent = node.get("parent")
            above = global_of(parent) if parent else np.identity(4)
            done[name] = above @ local(node)
        return done[name]

    for node in nodes:
        values = global_of(node["name"]).T.flatten()
        print(node["name"], " ".join(repr(float(v)) for v in values))


main()
