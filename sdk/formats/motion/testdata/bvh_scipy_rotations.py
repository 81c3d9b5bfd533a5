#!/usr/bin/python3
"""For every joint and frame of a BVH file, the joint's local rotation as scipy builds it from
the rotation channels in CHANNELS order (intrinsic: the listed product), and its Euler XYZ
angles (X applied first), one line each:

    frame joint x y z r00 r01 r02 r10 r11 r12 r20 r21 r22

scipy's matrices act on column vectors; the SDK's rows are their transposes.
"""

import sys

from scipy.spatial.transform import Rotation

joints = []  # (name, channels)
with open(sys.argv[1]) as f:
    words = f.read().split()
i = 0
while words[i] != "MOTION":
    if words[i] in ("ROOT", "JOINT"):
        joints.append([words[i + 1], []])
    elif words[i] == "CHANNELS":
        count = int(words[i + 1])
        joints[-1][1] = words[i + 2:i + 2 + count]
        i += 1 + count
    i += 1
frames = int(words[i + 2])
values = words[i + 6:]
total = sum(len(c) for _, c in joints)
for frame in range(frames):
    row = [float(v) for v in values[frame * total:(frame + 1) * total]]
    at = 0
    for name, channels in joints:
        axes = "".join(c[0] for c in channels if c.endswith("rotation"))
        angles = [row[at + n] for n, c in enumerate(channels) if c.endswith("rotation")]
        at += len(channels)
        r = Rotation.from_euler(axes.upper(), angles, degrees=True) if axes else Rotation.identity()
        xyz = r.as_euler("xyz", degrees=True)
        m = r.as_matrix()
        print(frame, name, *("%.12g" % v for v in xyz), *("%.12g" % v for v in m.flatten()))
