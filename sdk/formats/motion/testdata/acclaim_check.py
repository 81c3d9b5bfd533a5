#!/usr/bin/python3
"""Reads an ASF skeleton and its AMC motion as the public Acclaim description has them, and
checks that every bone line of every frame holds exactly one number per entry of the bone's
"dof" line (the root's "order" line for the root):

    acclaim_check.py SKELETON.asf MOTION.amc

prints "bones N", "frames F" and "lines L", or the first line that does not fit, and exits 1.
"""

import sys

dofs = {}
with open(sys.argv[1]) as f:
    section = None
    name = None
    for raw in f:
        words = raw.split()
        if not words:
            continue
        if words[0].startswith(":"):
            section = words[0]
            if section == ":root":
                name = "root"
            continue
        if section == ":root" and words[0] == "order":
            dofs["root"] = [w.lower() for w in words[1:]]
        elif section == ":bonedata":
            if words[0] == "name":
                name = words[1]
                dofs.setdefault(name, [])
            elif words[0] == "dof":
                dofs[name] = words[1:]

frames = lines = 0
with open(sys.argv[2]) as f:
    for number, raw in enumerate(f, 1):
        words = raw.split()
        if not words or words[0].startswith(":") or words[0].startswith("#"):
            continue
        if len(words) == 1 and words[0].isdigit():
            frames += 1
            continue
        bone, values = words[0], words[1:]
        if bone not in dofs or len(values) != len(dofs[bone]):
            print("line %d: %s has %d values for %d DOFs" % (number, bone, len(values), len(dofs.get(bone, []))))
            sys.exit(1)
        [float(v) for v in values]
        lines += 1
print("bones", len(dofs))
print("frames", frames)
print("lines", lines)
