#!/usr/bin/env python3
"""Maps stage points into a display object's space with numpy: each input line holds a world
matrix a b c d tx ty (rows (a, b, tx) and (c, d, ty), float32 values) and a stage point x y
(twips); the output line is the point through the inverse of the float32 matrix, in float64."""
import sys

import numpy as np

for line in sys.stdin:
    v = [float(t) for t in line.split()]
    if len(v) != 8:
        continue
    a, b, c, d, tx, ty, x, y = (float(np.float32(t)) for t in v)
    m = np.array([[a, b, tx], [c, d, ty], [0.0, 0.0, 1.0]], dtype=np.float64)
    local = np.linalg.solve(m, np.array([x, y, 1.0]))
    print(repr(float(local[0])), repr(float(local[1])))
