#!/usr/bin/python3
"""Writes one skeleton and its motion as BVH, as Acclaim ASF plus AMC and as HTR, and the world
positions of its joints as marker trajectories in TRC, MCD, AOA and C3D, from the public
descriptions of the formats, with every joint's world position at chosen frames computed here
by forward kinematics (numpy only):

    make_motion_fixtures.py OUTPUT_FOLDER [FRAMES]

writes walk.bvh, walk.asf, walk.amc, walk.htr, walk.trc, walk.mcd, walk.aoa, walk.c3d and
walk_positions.txt (lines "frame name x y z", in centimetres). The positions are those of the
bones' starts (the node named after a bone) and of the leaves' ends (the bone's name with
"_End"); the marker files hold one marker per such position and frame.

Acclaim model (column vectors): a bone b turns its own segment and everything below it by
G_b = G_parent * C_b * M_b * C_b^-1, where C_b is the bone's axis (Euler XYZ: X first) and M_b
the product of its DOF rotations in the order of its "dof" line, the later ones applied after
the earlier ones. The segment runs from the parent's end along G_b * direction * length.
The same motion in BVH: a joint per bone at the bone's start, with the local rotation
C_b * M_b * C_b^-1 in the joint's CHANNELS order (applied in the listed order), and the child
joints offset by the bone's rest vector. The same motion in HTR (Euler order ZYX: Rz Ry Rx,
millimetres): a segment per bone with the base position (the parent's rest vector) and the base
rotation C_b, and frame rotations M_b * C_b^-1, so that base times frame is the local rotation;
the root's frames carry its translation and rotation. The marker files' axes: TRC, MCD and AOA
keep the scene's x, y, z; C3D files hold (-x, z, y).
"""

import math
import sys

import numpy as np

INCH = 2.54
LENGTH_UNIT = 0.45  # the ASF ":units length": one ASF length unit is INCH / LENGTH_UNIT cm
CM_PER_UNIT = INCH / LENGTH_UNIT


def rot(axis, degrees):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    i, j = (axis + 1) % 3, (axis + 2) % 3
    r = np.eye(3)
    r[i, i] = c
    r[i, j] = -s
    r[j, i] = s
    r[j, j] = c
    return r


def euler_xyz(angles):
    return rot(2, angles[2]) @ rot(1, angles[1]) @ rot(0, angles[0])


def decompose(r, order):
    """Angles (a, b, c) with r = R_order[0](a) R_order[1](b) R_order[2](c)."""
    i, j, k = order
    sign = 1.0 if (i, j, k) in ((0, 1, 2), (1, 2, 0), (2, 0, 1)) else -1.0
    b = math.asin(max(-1.0, min(1.0, sign * r[i, k])))
    a = math.atan2(-sign * r[j, k], r[k, k])
    c = math.atan2(-sign * r[i, j], r[i, i])
    angles = [math.degrees(a), math.degrees(b), math.degrees(c)]
    back = rot(i, angles[0]) @ rot(j, angles[1]) @ rot(k, angles[2])
    assert np.allclose(back, r, atol=1e-9), (order, r)
    return angles


AXES = {"X": 0, "Y": 1, "Z": 2}

# name, parent, direction, length (cm), axis (degrees, XYZ), dofs, BVH rotation channels
BONES = [
    ("lowerback", "root", (0, 1, 0), 10.0, (0, 0, 0), "rx ry rz", "ZXY"),
    ("thorax", "lowerback", (0, 1, 0.2), 20.0, (0, 0, 0), "rx ry rz", "ZXY"),
    ("neck", "thorax", (0, 1, 0), 8.0, (0, 0, 0), "rx ry", "YXZ"),
    ("head", "neck", (0, 1, 0), 12.0, (0, 0, 0), "rx ry rz", "ZXY"),
    ("lclavicle", "thorax", (1, 0.1, 0), 15.0, (0, 0, -30), "ry rz", "ZYX"),
    ("lhumerus", "lclavicle", (1, 0, 0), 28.0, (0, 0, -90), "rx ry rz", "XYZ"),
    ("lradius", "lhumerus", (1, 0, 0), 25.0, (0, 0, -90), "rx", "ZXY"),
    ("lfemur", "root", (0.34, -0.94, 0), 40.0, (0, 0, 20), "rx ry rz", "ZXY"),
    ("ltibia", "lfemur", (0.34, -0.94, 0), 38.0, (0, 0, 20), "rx", "XZY"),
    ("rfemur", "root", (-0.34, -0.94, 0), 40.0, (0, 0, -20), "rz ry rx", "ZYX"),
    ("rtibia", "rfemur", (-0.34, -0.94, 0), 38.0, (0, 0, -20), "rx", "YZX"),
]
ROOT_CHANNELS = "ZXY"


def unit(v):
    v = np.array(v, dtype=float)
    return v / np.linalg.norm(v)


def dof_values(name, dofs, frame):
    """Smooth angles within a quarter turn, different for every bone and DOF."""
    seed = sum(ord(c) for c in name)
    return [35.0 * math.sin(0.21 * frame + 0.7 * n + seed) + 10.0 * math.cos(0.05 * frame * (n + 1))
            for n, _ in enumerate(dofs.split())]


def root_values(frame):
    t = [3.0 * frame, 90.0 + 2.0 * math.sin(0.3 * frame), -1.5 * frame]
    r = [20.0 * math.sin(0.1 * frame), 120.0 * math.sin(0.05 * frame), 15.0 * math.cos(0.2 * frame)]
    return t, r


def dof_matrix(dofs, values):
    m = np.eye(3)
    for dof, v in zip(dofs.split(), values):
        m = rot(AXES[dof[1].upper()], v) @ m
    return m


def pose(frame):
    """World start and end of every bone, and the local rotations of the BVH joints."""
    t, r = root_values(frame)
    root_turn = euler_xyz(r)  # the root's "order RX RY RZ" with an identity axis
    turns = {"root": root_turn}
    ends = {"root": np.array(t)}
    starts = {"root": np.array(t)}
    local = {"root": root_turn}
    for name, parent, direction, length, axis, dofs, _ in BONES:
        c = euler_xyz(axis)
        m = dof_matrix(dofs, dof_values(name, dofs, frame))
        local[name] = c @ m @ c.T
        turns[name] = turns[parent] @ local[name]
        starts[name] = ends[parent]
        ends[name] = starts[name] + turns[name] @ (unit(direction) * length)
    return starts, ends, local, t


def children(name):
    return [b for b in BONES if b[1] == name]


def write_bvh(path, frames):
    out = ["HIERARCHY", "ROOT root", "{", "  OFFSET 0 0 0",
           "  CHANNELS 6 Xposition Yposition Zposition %s" % " ".join(a + "rotation" for a in ROOT_CHANNELS)]

    def joint(bone, depth, offset):
        name, _, direction, length, _, _, channels = bone
        pad = "  " * depth
        out.append("%sJOINT %s" % (pad, name))
        out.append(pad + "{")
        out.append("%s  OFFSET %s" % (pad, " ".join("%.10g" % v for v in offset)))
        out.append("%s  CHANNELS 3 %s" % (pad, " ".join(a + "rotation" for a in channels)))
        vector = unit(direction) * length
        kids = children(name)
        for kid in kids:
            joint(kid, depth + 1, vector)
        if not kids:
            out.append(pad + "  End Site")
            out.append(pad + "  {")
            out.append("%s    OFFSET %s" % (pad, " ".join("%.10g" % v for v in vector)))
            out.append(pad + "  }")
        out.append(pad + "}")

    for bone in children("root"):
        joint(bone, 1, (0, 0, 0))
    out.append("}")
    out += ["MOTION", "Frames: %d" % frames, "Frame Time: 0.0333333"]
    order = []

    def walk(name):
        for bone in children(name):
            order.append(bone)
            walk(bone[0])

    walk("root")
    for f in range(frames):
        _, _, local, t = pose(f)
        values = list(t) + decompose(local["root"], [AXES[a] for a in ROOT_CHANNELS])
        for bone in order:
            values += decompose(local[bone[0]], [AXES[a] for a in bone[6]])
        out.append(" ".join("%.10g" % v for v in values))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def write_asf(path):
    out = [":version 1.10", ":name walk", ":units", "  mass 1.0", "  length %g" % LENGTH_UNIT, "  angle deg",
           ":documentation", "  written by make_motion_fixtures.py",
           ":root", "  order TX TY TZ RX RY RZ", "  axis XYZ", "  position 0 0 0", "  orientation 0 0 0",
           ":bonedata"]
    for n, (name, _, direction, length, axis, dofs, _) in enumerate(BONES):
        out += ["  begin", "    id %d" % (n + 1), "    name " + name,
                "    direction %s" % " ".join("%.10g" % v for v in unit(direction)),
                "    length %.10g" % (length / CM_PER_UNIT),
                "    axis %s XYZ" % " ".join("%.10g" % v for v in axis),
                "    dof " + dofs,
                "    limits " + "\n           ".join("(-180.0 180.0)" for _ in dofs.split()),
                "  end"]
    out += [":hierarchy", "  begin"]
    for name in ["root"] + [b[0] for b in BONES]:
        kids = [b[0] for b in children(name)]
        if kids:
            out.append("    %s %s" % (name, " ".join(kids)))
    out.append("  end")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def write_amc(path, frames):
    out = ["# written by make_motion_fixtures.py", ":FULLY-SPECIFIED", ":DEGREES", ":SAMPLES-PER-SECOND 30"]
    for f in range(frames):
        t, r = root_values(f)
        out.append("%d" % (f + 1))
        out.append("root " + " ".join("%.10g" % v for v in [x / CM_PER_UNIT for x in t] + r))
        for name, _, _, _, _, dofs, _ in BONES:
            out.append(name + " " + " ".join("%.10g" % v for v in dof_values(name, dofs, f)))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def write_positions(path, frames):
    out = []
    for f in (0, 10, 20):
        if f >= frames:
            continue
        starts, ends, _, _ = pose(f)
        for name, *_ in BONES:
            out.append("%d %s %.10f %.10f %.10f" % ((f, name) + tuple(starts[name])))
            if not children(name):
                out.append("%d %s_End %.10f %.10f %.10f" % ((f, name) + tuple(ends[name])))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def marker_positions(frames):
    """Per frame, (name, position) of every bone start and leaf end, in bone order."""
    out = []
    for f in range(frames):
        starts, ends, _, _ = pose(f)
        row = []
        for name, *_ in BONES:
            row.append((name, starts[name]))
            if not children(name):
                row.append((name + "_End", ends[name]))
        out.append(row)
    return out


def write_htr(path, frames):
    segments = [("root", "GLOBAL")] + [(b[0], b[1]) for b in BONES]
    out = ["# written by make_motion_fixtures.py", "[Header]", "FileType htr", "DataType HTRS", "FileVersion 1",
           "NumSegments %d" % len(segments), "NumFrames %d" % frames, "DataFrameRate 30",
           "EulerRotationOrder ZYX", "CalibrationUnits mm", "RotationUnits Degrees", "GlobalAxisofGravity Y",
           "BoneLengthAxis Y", "ScaleFactor 1.0", "[SegmentNames&Hierarchy]"]
    out += ["%s\t%s" % s for s in segments]
    out.append("[BasePosition]")
    bones = {b[0]: b for b in BONES}

    def rest_vector(name):
        if name == "root":
            return np.zeros(3)
        _, _, direction, length, _, _, _ = bones[name]
        return unit(direction) * length

    for name, parent in segments:
        base = rest_vector(parent) if parent != "GLOBAL" else np.zeros(3)
        axis = bones[name][4] if name != "root" else (0, 0, 0)
        out.append("%s\t%s\t%s\t1" % (name, "\t".join("%.10g" % (10 * v) for v in base),
                                      "\t".join("%.10g" % v for v in axis)))
    zyx = [AXES["Z"], AXES["Y"], AXES["X"]]
    for name, _ in segments:
        out.append("[%s]" % name)
        for f in range(frames):
            _, _, local, t = pose(f)
            if name == "root":
                translation = [10 * v for v in t]
                turn = local["root"]
            else:
                bone = bones[name]
                c = euler_xyz(bone[4])
                translation = [0, 0, 0]
                turn = c.T @ local[name]
            z, y, x = decompose(turn, zyx)
            out.append("%d\t%s\t%.10g\t%.10g\t%.10g\t1" % (f + 1, "\t".join("%.10g" % v for v in translation), x, y, z))
    out.append("[EndOfFile]")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def write_trc(path, frames):
    markers = marker_positions(frames)
    names = [name for name, _ in markers[0]]
    out = ["PathFileType\t4\t(X/Y/Z)\twalk.trc",
           "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames",
           "30.00\t30.00\t%d\t%d\tmm\t30.00\t1\t%d" % (frames, len(names), frames),
           "Frame#\tTime\t" + "\t".join(n + "\t\t" for n in names),
           "\t\t" + "\t".join("X%d\tY%d\tZ%d" % (i + 1, i + 1, i + 1) for i in range(len(names))), ""]
    for f, row in enumerate(markers):
        fields = ["%d" % (f + 1), "%.5f" % (f / 30.0)]
        for _, p in row:
            fields += ["%.6f" % (10 * v) for v in p]
        out.append("\t".join(fields))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def write_marker_text(path, frames):
    markers = marker_positions(frames)
    out = ["frames = %d markers = %d Hz = 30" % (frames, len(markers[0]))]
    for row in markers:
        out += ["%.10g %.10g %.10g" % tuple(p) for _, p in row]
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def write_c3d(path, frames):
    sys.path.insert(0, __file__.rsplit("/", 1)[0] if "/" in __file__ else ".")
    import c3d_files
    markers = marker_positions(frames)
    names = [name for name, _ in markers[0]]
    data = [[(-10 * p[0], 10 * p[2], 10 * p[1], True) for _, p in row] for row in markers]
    with open(path, "wb") as f:
        f.write(c3d_files.Writer(c3d_files.DEC).file(data, rate=30.0, labels=names))


def main():
    folder = sys.argv[1]
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 25
    write_bvh(folder + "/walk.bvh", frames)
    write_asf(folder + "/walk.asf")
    write_amc(folder + "/walk.amc", frames)
    write_positions(folder + "/walk_positions.txt", frames)
    write_htr(folder + "/walk.htr", frames)
    write_trc(folder + "/walk.trc", frames)
    write_marker_text(folder + "/walk.mcd", frames)
    write_marker_text(folder + "/walk.aoa", frames)
    write_c3d(folder + "/walk.c3d", frames)


if __name__ == "__main__":
    main()
