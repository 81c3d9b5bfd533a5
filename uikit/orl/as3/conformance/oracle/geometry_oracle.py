#!/usr/bin/env python3
"""The expected lines of Geometry.hx: the same generator, the results computed with numpy in
float64 from the public definitions of flash.geom (a Matrix is [[a, c, tx], [b, d, ty]]; the
gradient box narrows to float32 where the definition does). Prints "op i: values"; Booleans as
true/false."""
import numpy as np

COUNT = 200
state = 20261215


def nxt():
    global state
    state = (state * 1664525 + 1013904223) % 4294967296
    return state / 4294967296


def num():
    return nxt() * 200 - 100


def as3_round(v):
    # Math.round: floor(v + 0.5).
    return float(np.floor(v + 0.5))


def fmt(v):
    if isinstance(v, (bool, np.bool_)):
        return "true" if v else "false"
    return repr(float(v))


def out(op, i, values):
    print(f"{op} {i}: " + " ".join(fmt(v) for v in values))


def mat(a, b, c, d, tx, ty):
    return np.array([[a, c, tx], [b, d, ty], [0.0, 0.0, 1.0]])


def mvals(m):
    return [m[0, 0], m[1, 0], m[0, 1], m[1, 1], m[0, 2], m[1, 2]]


def rot(t):
    return np.array([[np.cos(t), -np.sin(t), 0.0], [np.sin(t), np.cos(t), 0.0], [0.0, 0.0, 1.0]])


def points():
    for i in range(COUNT):
        p = np.array([num(), num()])
        q = np.array([num(), num()])
        out("padd", i, p + q)
        out("psub", i, p - q)
        out("pdist", i, [np.linalg.norm(p - q)])
        f = num() / 50
        out("pinterp", i, q + (p - q) * f)
        length, angle = num(), num() / 10
        out("ppolar", i, [length * np.cos(angle), length * np.sin(angle)])
        t = num()
        t = abs(t) if i % 3 == 0 else (-abs(t) if i % 3 == 1 else 0.0)
        n = np.linalg.norm(p)
        out("pnorm", i, p * t / n if n else [0.0, 0.0])


def rect_ops():
    def r4():
        return [as3_round(num() / 10) / 2, as3_round(num() / 10) / 2, as3_round(num() / 5) / 2, as3_round(num() / 5) / 2]

    def empty(r):
        return r[2] <= 0 or r[3] <= 0

    for i in range(COUNT):
        r, s = r4(), r4()
        px, py = as3_round(num() / 10) / 2, as3_round(num() / 10) / 2
        x, y, w, h = r
        out("rcontains", i, [x <= px < x + w and y <= py < y + h])
        sx, sy, sw, sh = s
        if sw == 0 and sh == 0:
            inside = x < sx < x + w and y < sy < y + h
        else:
            inside = sx >= x and sy >= y and sx + sw <= x + w and sy + sh <= y + h
        out("rcontainsrect", i, [inside])
        meets = not empty(r) and not empty(s) and sx <= x + w and x <= sx + sw and sy <= y + h and y <= sy + sh
        out("rintersects", i, [meets])
        if meets:
            left, top = max(x, sx), max(y, sy)
            out("rintersection", i, [left, top, min(x + w, sx + sw) - left, min(y + h, sy + sh) - top])
        else:
            out("rintersection", i, [0.0, 0.0, 0.0, 0.0])
        if empty(s):
            out("runion", i, r)
        elif empty(r):
            out("runion", i, s)
        else:
            left, top = min(x, sx), min(y, sy)
            out("runion", i, [left, top, max(x + w, sx + sw) - left, max(y + h, sy + sh) - top])
        dx, dy = num() / 10, num() / 10
        out("rinflate", i, [x - dx, y - dy, w + 2 * dx, h + 2 * dy])
        dx, dy = num(), num()
        out("roffset", i, [x + dx, y + dy, w, h])
        left, top = num(), num()
        out("rlefttop", i, [left, top, x + w - left, y + h - top])
        right, bottom = num(), num()
        out("rrightbottom", i, [x, y, right - x, bottom - y])


def matrix_ops():
    def m6():
        return mat(num() / 50, num() / 50, num() / 50, num() / 50, num(), num())

    for i in range(COUNT):
        m, n = m6(), m6()
        out("mconcat", i, mvals(n @ m))
        if np.linalg.det(m[:2, :2]) == 0:
            out("minvert", i, [1.0, 0.0, 0.0, 1.0, -m[0, 2], -m[1, 2]])
        else:
            out("minvert", i, mvals(np.linalg.inv(m)))
        p = np.array([num(), num(), 1.0])
        out("mtransform", i, (m @ p)[:2])
        out("mdelta", i, (m[:2, :2] @ p[:2]))
        sx, sy, t, dx, dy = num() / 20, num() / 20, num() / 10, num(), num()
        # createBox keeps the current values: rotate, scale, then translate.
        box = np.array([[1.0, 0, dx], [0, 1.0, dy], [0, 0, 1.0]]) @ np.diag([sx, sy, 1.0]) @ rot(t) @ m
        out("mbox", i, mvals(box))
        w, h, t, dx, dy = num() * 5, num() * 5, num() / 10, num(), num()
        f = np.float32
        w32, h32 = f(w), f(h)
        gsx, gsy = w32 * f(0.0006103515625), h32 * f(0.0006103515625)
        t64 = float(f(t))
        out("mgradient", i, [np.cos(t64) * float(gsx), np.sin(t64) * float(gsy), -np.sin(t64) * float(gsx),
                             np.cos(t64) * float(gsy), float(w32 * f(0.5) + f(dx)), float(h32 * f(0.5) + f(dy))])
        out("mrotate", i, mvals(rot(num() / 10) @ m))
        sx, sy = num() / 20, num() / 20
        out("mscale", i, mvals(np.diag([sx, sy, 1.0]) @ m))
        dx, dy = num(), num()
        out("mtranslate", i, mvals(np.array([[1.0, 0, dx], [0, 1.0, dy], [0, 0, 1.0]]) @ m))


def vector_ops():
    for i in range(COUNT):
        v = np.array([num(), num(), num(), num()])
        w = np.array([num(), num(), num(), num()])
        a, b = v[:3], w[:3]
        out("vadd", i, list(a + b) + [0.0])
        out("vsub", i, list(a - b) + [0.0])
        out("vcross", i, list(np.cross(a, b)) + [0.0])
        out("vdot", i, [np.dot(a, b)])
        out("vangle", i, [np.arccos(np.dot(a, b) / (np.linalg.norm(a) * np.linalg.norm(b)))])
        n = np.linalg.norm(a)
        out("vnorm", i, [n] + list(a / n) + [v[3]])
        s = num() / 10
        out("vscale", i, list(a * s) + [v[3]])
        out("vproject", i, list(a / v[3]) + [v[3]])


points()
rect_ops()
matrix_ops()
vector_ops()
