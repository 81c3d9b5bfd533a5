#!/usr/bin/env python3
"""An independent model, in numpy, of what the YZR reader makes of a file's meshes and rotation
keys: for every mesh object, its points through the inverse object matrix and turned Y-up
(x, y, z) -> (x, z, -y), less the node's pivot; for every object node with rotation keys, the
node's rotation matrix at each key, the relative keys composed one after the other. Lengths are
in file units (the reader's "ReferenceNode" option). Prints

    point <object> <index> <x> <y> <z>
    rotation <node> <frame> <m00> <m01> ... <m22>   (rows of the matrix that takes row vectors)

    check_numpy.py file.yzr
"""

import struct
import sys

import numpy as np

import walk_chunks

# (x, y, z) -> (x, z, -y) as a matrix taking column vectors.
SWAP = np.array([[1.0, 0.0, 0.0], [0.0, 0.0, 1.0], [0.0, -1.0, 0.0]])


def name_of(data):
    return data.split(b"\0", 1)[0].decode("latin-1")


def object_matrix(values):
    """Rows: X axis, Y axis, Z axis, origin; a flat matrix counts as the identity."""
    m = np.identity(4)
    m[:, :3] = np.array(values, dtype=np.float64).reshape(4, 3)
    if abs(np.linalg.det(m)) < 9.999999974752427e-07:
        return np.identity(4)
    return m


def quaternion(angle, axis):
    """The reader's key quaternion: the axis turned Y-up and made unit, the angle negated."""
    a = SWAP @ np.array(axis, dtype=np.float64)
    a = a / np.linalg.norm(a)
    half = -angle / 2.0
    return np.array([*(a * np.sin(half)), np.cos(half)])


def product(q, r):
    """The Hamilton product q r of (x, y, z, w) quaternions."""
    qv, qw, rv, rw = q[:3], q[3], r[:3], r[3]
    return np.array([*(qw * rv + rw * qv + np.cross(qv, rv)), qw * rw - qv @ rv])


def rotation_matrix(q):
    """The matrix taking column vectors that q rotates by."""
    x, y, z, w = q / np.linalg.norm(q)
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                     [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                     [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])


def main(path):
    with open(path, "rb") as f:
        root, _ = walk_chunks.walk(f.read())
    mdata = root.find(0x3D3D)
    kfdata = root.find(0xB000)
    pivots = {}
    for node in (kfdata.children if kfdata else []):
        header, pivot = node.child(0xB010), node.child(0xB013)
        if node.id == 0xB002 and header is not None:
            pivots.setdefault(name_of(header.data), struct.unpack("<3f", pivot.data) if pivot else (0, 0, 0))
            rotations = node.child(0xB021)
            if rotations is None:
                continue
            count = struct.unpack_from("<I", rotations.data, 10)[0]
            at = 14
            accumulated = np.array([0.0, 0.0, 0.0, 1.0])
            for _ in range(count):
                frame, flags = struct.unpack_from("<IH", rotations.data, at)
                at += 6 + 4 * bin(flags & 0x1F).count("1")
                angle, x, y, z = struct.unpack_from("<4f", rotations.data, at)
                at += 16
                accumulated = product(quaternion(angle, (x, y, z)), accumulated)
                row_matrix = rotation_matrix(accumulated).T
                print("rotation %s %d %s" % (name_of(header.data), frame, " ".join("%.9g" % v for v in row_matrix.flat)))
    for chunk in (mdata.children if mdata else []):
        tri = chunk.child(0x4100) if chunk.id == 0x4000 else None
        if tri is None:
            continue
        object_name = name_of(chunk.data)
        points = tri.child(0x4110)
        count = struct.unpack_from("<H", points.data, 0)[0]
        xyz = np.array(struct.unpack_from("<%df" % (3 * count), points.data, 2), dtype=np.float64).reshape(count, 3)
        matrix = tri.child(0x4160)
        m = object_matrix(struct.unpack("<12f", matrix.data)) if matrix else np.identity(4)
        # The object matrix takes row vectors: a point p of the object is at p M.
        local = (np.hstack([xyz, np.ones((count, 1))]) @ np.linalg.inv(m))[:, :3]
        pivot = SWAP @ np.array(pivots.get(object_name, (0, 0, 0)), dtype=np.float64)
        scene = (SWAP @ local.T).T - pivot
        for i, p in enumerate(scene):
            print("point %s %d %.9g %.9g %.9g" % (object_name, i, p[0], p[1], p[2]))


if __name__ == "__main__":
    main(sys.argv[1])
