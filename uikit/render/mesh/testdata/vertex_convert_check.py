#!/usr/bin/env python3
"""Checks the vertex converters and the index rebasing written by the conversion test against
numpy. The folder holds, per case, <name>.src and <name>.out, and cases.txt lines:
  <name> <kind> <count> <batch or base>
Kinds: "wide" (default 12-byte vertices into 16-byte ones: three 16-bit positions, four colour
bytes, two factor bytes, the batch byte), "float" (into 16 bytes: two float positions, the packed
colour copied, two factors), "back" (the "wide" vertices into the 12-byte format), "rebase"
(16-bit indices plus a base). Exit status 77 without numpy, 1 with the failures printed.

usage: vertex_convert_check.py FOLDER
"""
import os
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is missing")
    sys.exit(77)

default = np.dtype([("x", "<i2"), ("y", "<i2"), ("c", "u1", 4), ("f1", "u1"), ("f2", "u1"), ("pad", "u1", 2)])
wide = np.dtype([("p", "<i2", 3), ("c", "u1", 4), ("f1", "u1"), ("f2", "u1"), ("b", "u1"), ("pad", "u1", 3)])
floats = np.dtype([("p", "<f4", 2), ("c", "u1", 4), ("f1", "u1"), ("f2", "u1"), ("pad", "u1", 2)])

folder = sys.argv[1]
failures = []
for line in open(os.path.join(folder, "cases.txt")):
    name, kind, count, value = line.split()
    count, value = int(count), int(value)
    src = np.fromfile(os.path.join(folder, name + ".src"), dtype=np.uint8)
    out = np.fromfile(os.path.join(folder, name + ".out"), dtype=np.uint8)
    if kind == "rebase":
        s = src.view("<u2")[:count]
        want = ((s.astype(np.uint32) + value) & 0xFFFF).astype("<u2")
        ok = np.array_equal(out.view("<u2")[:count], want)
    elif kind == "wide":
        s, o = src.view(default)[:count], out.view(wide)[:count]
        ok = (np.array_equal(o["p"][:, 0], s["x"]) and np.array_equal(o["p"][:, 1], s["y"])
              and not o["p"][:, 2].any() and np.array_equal(o["c"], s["c"][:, [2, 1, 0, 3]])
              and np.array_equal(o["f1"], s["f1"]) and np.array_equal(o["f2"], s["f2"])
              and (o["b"] == value).all())
    elif kind == "float":
        s, o = src.view(default)[:count], out.view(floats)[:count]
        ok = (np.array_equal(o["p"][:, 0], s["x"].astype(np.float32))
              and np.array_equal(o["p"][:, 1], s["y"].astype(np.float32))
              and np.array_equal(o["c"], s["c"]) and np.array_equal(o["f1"], s["f1"])
              and np.array_equal(o["f2"], s["f2"]))
    elif kind == "back":
        s, o = src.view(wide)[:count], out.view(default)[:count]
        ok = (np.array_equal(o["x"], s["p"][:, 0]) and np.array_equal(o["y"], s["p"][:, 1])
              and np.array_equal(o["c"], s["c"][:, [2, 1, 0, 3]]) and np.array_equal(o["f1"], s["f1"])
              and np.array_equal(o["f2"], s["f2"]))
    else:
        ok = False
    if not ok:
        failures.append("%s (%s, %d)" % (name, kind, count))
for f in failures:
    print("mismatch:", f)
sys.exit(1 if failures else 0)
