#!/usr/bin/env python3
"""Random Matrix3D cases and what numpy, scipy and transforms3d make of them.

Usage: matrix3d_cases.py arithmetic|decompose|blend|project|chain COUNT SEED

Matrices are given in the stored form (row by row, column vectors, translation in elements 3, 7
and 11, kept in twips: rawData divides that translation by 20). Every number is printed with 17
significant digits, one record per line: a tag, then numbers.
"""
import sys

import numpy as np
from scipy.spatial.transform import Rotation, Slerp
import transforms3d.affines as affines


def out(tag, values):
    print(tag, " ".join("%.17g" % v for v in np.ravel(values)))


def random_affine(rng):
    m = np.eye(4)
    m[:3, :3] = rng.uniform(-2, 2, (3, 3)) + 3 * np.eye(3)
    m[:3, 3] = rng.uniform(-500, 500, 3)
    return m


def random_matrix(rng, k):
    m = random_affine(rng)
    if k % 2:  # a perspective row
        m[3, :3] = rng.uniform(-0.01, 0.01, 3)
        m[3, 3] = rng.uniform(0.5, 2)
    return m


def rot(deg, axis, p):
    # T(-p) x R x T(p), R the turn by deg about the unit axis (scipy's rotation vector).
    r = np.eye(4)
    r[:3, :3] = Rotation.from_rotvec(np.radians(deg) * np.asarray(axis)).as_matrix()
    t = np.eye(4)
    t[:3, 3] = p
    tn = np.eye(4)
    tn[:3, 3] = -np.asarray(p)
    return tn @ r @ t


def arithmetic(rng, count):
    for k in range(count):
        m = random_matrix(rng, k)
        b = random_matrix(rng, k + 1)
        v = rng.uniform(-100, 100, 3)
        s = rng.uniform(0.5, 2, 3)
        t = rng.uniform(-50, 50, 3)
        axis = rng.normal(size=3)
        axis /= np.linalg.norm(axis)
        deg = rng.uniform(-360, 360)
        p = rng.uniform(-10, 10, 3)
        verts = rng.uniform(-100, 100, 9)
        out("case", m)
        out("other", b)
        out("vector", v)
        out("scale", s)
        out("translate", t)
        out("rotation", [deg, *axis, *p])
        out("verts", verts)
        out("invert", np.linalg.inv(m))
        out("append", b @ m)
        out("prepend", m @ b)
        out("determinant", [np.linalg.det(m)])
        out("transformVector", m[:3, :3] @ v + m[:3, 3])
        out("deltaTransformVector", m[:3, :3] @ v)
        out("appendScale", np.diag([*s, 1]) @ m)
        tm = np.eye(4)
        tm[:3, 3] = t
        out("appendTranslation", tm @ m)
        raw = m.copy()
        raw[:3, 3] *= 0.05
        out("rawData", raw.T)
        out("appendRotation", rot(deg, axis, p) @ m)
        out("prependRotation", m @ rot(deg, axis, p))
        out("transformVectors", (m[:3, :3] @ verts.reshape(3, 3).T).T + m[:3, 3])


def trs(rng):
    t = rng.uniform(-100, 100, 3)
    r = Rotation.random(random_state=rng)
    s = rng.uniform(0.2, 5, 3)
    m = affines.compose(t, r.as_matrix(), s)
    return m, t, r, s


def decompose(rng, count):
    for _ in range(count):
        m, _, _, _ = trs(rng)
        t, r, z, shear = affines.decompose44(m)
        out("case", m)
        out("translation", t)
        out("scale", z)
        out("rotation", r)


def blend(rng, count):
    for k in range(count):
        a, ta, ra, sa = trs(rng)
        if k % 3 == 0:
            # A near rotation: the blend takes the linear path there.
            rb = ra * Rotation.from_rotvec(rng.normal(size=3) * 0.05)
            tb = rng.uniform(-100, 100, 3)
            sb = rng.uniform(0.2, 5, 3)
            b = affines.compose(tb, rb.as_matrix(), sb)
        else:
            b, tb, rb, sb = trs(rng)
        t = rng.uniform(0, 1)
        qa, qb = ra.as_quat(), rb.as_quat()
        dot = abs(float(np.dot(qa, qb)))
        slerp = Slerp([0, 1], Rotation.concatenate([ra, rb]))
        out("case", a)
        out("other", b)
        out("t", [t])
        out("dot", [dot])
        out("translation", ta + (tb - ta) * t)
        out("scale", sa + (sb - sa) * t)
        out("rotation", slerp([t]).as_matrix()[0])


def project(rng, count):
    # Perspective matrices as PerspectiveProjection.toMatrix3D makes them, turned and moved
    # sideways (the depth row's own term, m[15], stays 0: the projection reads the depth from the
    # vertex alone); the vertices lie in front of the eye. COUNT + k values (not always whole
    # triples).
    for k in range(4):
        f = rng.uniform(100, 600)
        m = np.zeros((4, 4))
        m[0, 0] = m[1, 1] = f
        m[2, 2] = m[3, 2] = 1
        turn = np.eye(4)
        turn[:3, :3] = Rotation.random(random_state=rng).as_matrix() * 0.2 + np.eye(3)
        turn[:3, 3] = [rng.uniform(-20, 20), rng.uniform(-20, 20), 0]
        m = m @ turn
        n = count + k
        verts = rng.uniform(-50, 50, n)
        verts[2::3] = rng.uniform(100, 400, len(verts[2::3]))
        padded = np.concatenate([verts, np.zeros((-n) % 3)])
        # A cut-short last triple keeps the previous triple's components for the depth and
        # reads 0 for the moved point's missing ones.
        whole = padded.reshape(-1, 3).copy()
        if n % 3:
            last = len(whole) - 1
            keep = whole[last - 1] if last else np.zeros(3)
            whole[last, n % 3:] = keep[n % 3:]
        w = whole @ m[3, :3] + m[3, 3]
        moved = whole @ m[:3, :3].T + m[:3, 3]
        moved_flat = moved.ravel()
        moved_flat[n:] = 0
        moved = moved_flat.reshape(-1, 3)
        t = 1 / w
        out("case", m)
        out("verts", verts)
        out("projected", np.stack([moved[:, 0] * t, moved[:, 1] * t], axis=1))
        out("t", t)


def chain(rng, count):
    # Four nested display objects: 2D matrices (a, b, c, d, tx, ty in pixels) and colour
    # transforms (four multipliers, four offsets), innermost first; their products as the
    # display list forms them, from float32 inputs.
    for _ in range(count):
        mats, cxs = [], []
        total = np.eye(3)
        mult = np.ones(4)
        add = np.zeros(4)
        for _ in range(4):
            a, b, c, d = rng.uniform(-1.5, 1.5, 4).astype(np.float32)
            tx, ty = rng.uniform(-100, 100, 2).astype(np.float32)
            mats.append([a, b, c, d, tx, ty])
            m = np.array([[a, c, tx], [b, d, ty], [0, 0, 1]], dtype=np.float64)
            total = m @ total
            cm = rng.uniform(0, 1.5, 4).astype(np.float32)
            ca = np.round(rng.uniform(-100, 100, 4))
            cxs.append([*cm, *ca])
            add = add * cm + ca
            mult = mult * cm
        out("case", np.ravel(mats))
        out("colors", np.ravel(cxs))
        out("matrix", [total[0, 0], total[1, 0], total[0, 1], total[1, 1], total[0, 2], total[1, 2]])
        out("color", [*mult, *add])


if __name__ == "__main__":
    kind, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = np.random.default_rng(seed)
    {"arithmetic": arithmetic, "decompose": decompose, "blend": blend, "project": project, "chain": chain}[kind](rng, count)
