#!/usr/bin/env python3
"""The world matrices of host/HostObjects.hx's three nested sprites, from the public definition
of a display object's matrix (scale, then rotation, then translation; a flash.geom.Matrix is
[[a, c, tx], [b, d, ty]]), multiplied with numpy in float64. Prints one line per sprite,
"name: a b c d tx ty", the translation in pixels."""
import numpy as np

# name, x, y, rotation in degrees, x scale, y scale (as the movie sets them)
SPRITES = [
    ("a", 5.0, 7.0, 30.0, 2.0, 1.0),
    ("b", 3.5, -4.0, -45.0, 0.5, 1.5),
    ("c", 1.0, 2.0, 10.0, 1.0, 3.0),
]


def local(x, y, degrees, sx, sy):
    r = np.radians(degrees)
    rotate = np.array([[np.cos(r), -np.sin(r), 0], [np.sin(r), np.cos(r), 0], [0, 0, 1]])
    scale = np.diag([sx, sy, 1.0])
    move = np.array([[1, 0, x], [0, 1, y], [0, 0, 1.0]])
    return move @ rotate @ scale


world = np.identity(3)
for name, *values in SPRITES:
    world = world @ local(*values)
    a, c, tx = world[0]
    b, d, ty = world[1]
    print(f"{name}: {a!r} {b!r} {c!r} {d!r} {tx!r} {ty!r}")
