#!/usr/bin/python3
"""For every segment and frame of an HTR file, the rotation of its frame line as scipy builds it
from the header's EulerRotationOrder (the product of the three axis rotations in the order the
name lists them, so "ZYX" is Rz Ry Rx) and RotationUnits, and its Euler XYZ angles (X applied
first), one line each:

    frame segment x y z r00 r01 r02 r10 r11 r12 r20 r21 r22

scipy's matrices act on column vectors; the SDK's rows are their transposes.
"""

import math
import sys

from scipy.spatial.transform import Rotation

order = "ZYX"
radians = False
section = None
frame = 0
for raw in open(sys.argv[1]):
    words = raw.split()
    if not words or words[0].startswith("#"):
        continue
    if words[0].startswith("["):
        section = words[0][1:-1]
        continue
    if section == "Header":
        if words[0].lower() == "eulerrotationorder":
            order = words[1].upper()
        elif words[0].lower() == "rotationunits":
            radians = words[1].lower().startswith("radians")
        continue
    if section in ("Header", "SegmentNames&Hierarchy", "BasePosition", "EndOfFile"):
        continue
    frame = int(words[0])
    angles = [float(v) for v in words[4:7]]
    if radians:
        angles = [math.degrees(a) for a in angles]
    by_axis = {"X": angles[0], "Y": angles[1], "Z": angles[2]}
    r = Rotation.from_euler(order, [by_axis[a] for a in order], degrees=True)
    xyz = r.as_euler("xyz", degrees=True)
    m = r.as_matrix()
    print(frame - 1, section, *("%.12g" % v for v in xyz), *("%.12g" % v for v in m.flatten()))
