#!/usr/bin/python3
"""The rotation DOF values of an AMC file in degrees, by the DOF lines of its ASF file:

    amc_rotation_values.py SKELETON.asf MOTION.amc
    -> frame bone axis value    (axis 0 x, 1 y, 2 z; frame counted from 0)
"""

import sys

dofs = {}
angle = 1.0
name = None
for line in open(sys.argv[1]):
    w = line.split()
    if not w:
        continue
    if w[0] == "angle" and w[1] == "rad":
        angle = 57.29577951308232
    elif w[0] == "order":
        dofs["root"] = [d.lower() for d in w[1:]]
    elif w[0] == "name":
        name = w[1]
    elif w[0] == "dof":
        dofs[name] = w[1:]

frame = -1
for line in open(sys.argv[2]):
    w = line.split()
    if not w or w[0].startswith("#") or w[0].startswith(":"):
        continue
    if len(w) == 1 and w[0].isdigit():
        frame += 1
        continue
    for dof, value in zip(dofs[w[0]], w[1:]):
        if dof.startswith("r"):
            print(frame, w[0], "xyz".index(dof[1]), "%.12g" % (float(value) * angle))
