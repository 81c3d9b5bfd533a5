#!/usr/bin/env python3
"""Expected 3D view matrices of the movie tests, from the textbook formulas in float64.

Each case prints "<case> eye" with the 12 values of the look-at matrix (rows right, up and
direction, each followed by minus its dot product with the eye point) and "<case> proj" with
the 16 values of the projection matrix, row by row. Cases: frame rectangle (twips), centre,
field of view (degrees), focal length and handedness flag.
"""
import numpy as np

CASES = [
    ("persp", (0.0, 0.0, 11000.0, 8000.0), (5500.0, 4000.0), 55.0, 0.0, False),
    ("perspLH", (0.0, 0.0, 11000.0, 8000.0), (5500.0, 4000.0), 55.0, 0.0, True),
    ("offcentre", (-200.0, 100.0, 4000.0, 3000.0), (1000.0, 900.0), 30.0, 2500.0, False),
    ("ortho", (0.0, 0.0, 11000.0, 8000.0), (5500.0, 4000.0), 0.0, 0.0, False),
    ("orthoLH", (0.0, 0.0, 11000.0, 8000.0), (3000.0, 2000.0), -1.0, 700.0, True),
]


def look_at(eye, direction, up):
    right = np.cross(up, direction)
    right = right / np.linalg.norm(right)
    up2 = np.cross(direction, right)
    rows = [right, up2, direction]
    return np.array([[*r, -np.dot(r, eye)] for r in rows])


for name, (x1, y1, x2, y2), (cx, cy), fov, focal, lh in CASES:
    w = abs(x2 - x1)
    near = focal / 100 if focal != 0 else 1.0
    far = focal * 100 if focal != 0 else (w if w > 100000 else 100000.0)
    f = focal
    if f == 0:
        f = w / 2
        if fov > 0:
            f = f / np.tan(np.radians(fov) / 2)
    z = max(-far, -f)
    eye = np.array([cx, cy, z])
    d = np.array([0.0, 0.0, -z if lh else z])
    d = d / np.linalg.norm(d)
    up = np.array([0.0, 1.0, 0.0]) if lh else np.array([0.0, -1.0, 0.0])
    print(name, "eye", *look_at(eye, d, up).ravel())

    l, r, b, t = x1 - cx, x2 - cx, cy - y2, cy - y1
    m = np.zeros((4, 4))
    if fov <= 0:
        m[0, 0] = 2 / (r - l)
        m[1, 1] = 2 / (t - b)
        m[0, 3] = (l + r) / (l - r)
        m[1, 3] = (b + t) / (b - t)
        m[2, 2] = 1 / (far - near) if lh else 1 / (near - far)
        m[2, 3] = near / (near - far)
        m[3, 3] = 1
    else:
        m[0, 0] = 2 * f / (r - l)
        m[1, 1] = 2 * f / (t - b)
        m[2, 3] = near * far / (near - far)
        if lh:
            m[0, 2] = (l + r) / (l - r)
            m[1, 2] = (b + t) / (b - t)
            m[2, 2] = far / (far - near)
            m[3, 2] = 1
        else:
            m[0, 2] = (l + r) / (r - l)
            m[1, 2] = (b + t) / (t - b)
            m[2, 2] = far / (near - far)
            m[3, 2] = -1
    print(name, "proj", *m.ravel())
