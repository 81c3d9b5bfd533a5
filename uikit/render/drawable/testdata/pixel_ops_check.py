#!/usr/bin/env python3
"""Checks the drawable images' CPU colour arithmetic against models written here with numpy,
straight from the rules of each command.

Usage: pixel_ops_check.py CASES_FILE

CASES_FILE is JSON: a list of records {"op", "target_transparent", "source_transparent",
"params", "source", "second", "dest", "result"}, the images as lists of 32-bit ARGB words of
the same size, the command applied to the whole image at offset 0 ("floodFill": from a point of
"dest", checked against scikit-image).
Exit 0 when every record agrees word for word, 1 otherwise (naming it), 77 without numpy (or
without scikit-image for a flood fill).
"""
import json
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is missing")
    sys.exit(77)

f32 = np.float32


def split(words):
    w = np.array(words, dtype=np.uint64)
    return [((w >> np.uint64(s)) & np.uint64(0xFF)).astype(np.int64) for s in (16, 8, 0, 24)]  # r g b a


def join(r, g, b, a):
    r, g, b, a = [np.asarray(c, dtype=np.int64) & 0xFF for c in (r, g, b, a)]
    return (a << 24) | (r << 16) | (g << 8) | b


def opaque_alpha(ch, transparent):
    r, g, b, a = ch
    return [r, g, b, a if transparent else np.full_like(a, 255)]


def color_transform(rec):
    p = [f32(v) for v in rec["params"]]
    mult, add = p[0:4], p[4:8]
    s = opaque_alpha(split(rec["source"]), rec["source_transparent"])
    tt = rec["target_transparent"]
    if not tt:
        k = f32(mult[3] + add[3])
        mult = [f32(m * k) for m in mult[:3]] + [f32(1)]
        add = [f32(a * k) for a in add[:3]] + [f32(0)]
    out = []
    for i in range(4):
        v = (add[i] + s[i].astype(np.float32) / f32(255) * mult[i]) * f32(256)
        v = np.where(v >= f32(255), f32(255), np.where(v > 0, v, f32(0)))
        out.append(np.trunc(v).astype(np.int64))
    if not tt:
        out[3] = np.full_like(out[3], 255)
    return join(*out)


def merge(rec):
    m = [min(max(v, 0), 256) for v in rec["params"]]
    s = opaque_alpha(split(rec["source"]), rec["source_transparent"])
    d = split(rec["dest"])
    out = [(m[i] * s[i] + (256 - m[i]) * d[i]) >> 8 for i in range(4)]
    if not rec["target_transparent"]:
        out[3] = np.full_like(out[3], 255)
    return join(*out)


def compare(rec):
    p = opaque_alpha(split(rec["source"]), rec["source_transparent"])
    q = opaque_alpha(split(rec["second"]), rec["source_transparent"])
    same_rgb = (p[0] == q[0]) & (p[1] == q[1]) & (p[2] == q[2])
    alpha_differs = same_rgb & (p[3] != q[3])
    equal = same_rgb & (p[3] == q[3])
    r = np.where(alpha_differs, 255, p[0] - q[0])
    g = np.where(alpha_differs, 255, p[1] - q[1])
    b = np.where(alpha_differs, 255, p[2] - q[2])
    a = np.where(alpha_differs, p[3] - q[3], 255)
    # Equal pixels leave nothing: 0x00000000.
    return np.where(equal, 0, join(r, g, b, a))


def threshold(rec):
    op, thr, color, mask = rec["params"]
    s = join(*opaque_alpha(split(rec["source"]), rec["source_transparent"]))
    v = s & mask
    t = thr & mask
    tests = {0: v < t, 1: v <= t, 2: v > t, 3: v >= t, 4: v == t, 5: v != t}
    passed = tests.get(op, np.zeros(len(s), dtype=bool))
    out = np.where(passed, color, s)
    if not rec["target_transparent"]:
        out = out | 0xFF000000
    return out


def palette_map(rec):
    present = rec["params"][0]
    table = np.array(rec["params"][1:], dtype=np.int64)
    r, g, b, a = opaque_alpha(split(rec["source"]), rec["source_transparent"])
    total = (table[r] if present & 1 else r << 16) + (table[256 + g] if present & 2 else g << 8) \
        + (table[512 + b] if present & 4 else b) + (table[768 + a] if present & 8 else a << 24)
    total = total & 0xFFFFFFFF
    if not rec["target_transparent"]:
        total = total | 0xFF000000
    return total


def copy_channel(rec):
    sc, dc = rec["params"]
    index = {1: 0, 2: 1, 4: 2, 8: 3}
    d = split(rec["dest"])
    if sc not in index or dc not in index:
        return join(*d)
    s = opaque_alpha(split(rec["source"]), rec["source_transparent"])
    d[index[dc]] = s[index[sc]]
    if not rec["target_transparent"]:
        d[3] = np.full_like(d[3], 255)
    return join(*d)


def copy_pixels(rec):
    merge_alpha, has_alpha_image = rec["params"]
    s = opaque_alpha(split(rec["source"]), rec["source_transparent"])
    d = split(rec["dest"])
    u = split(rec["second"])[3] + 1 if has_alpha_image else np.full_like(s[3], 256)
    v = (s[3] * u) >> 8
    if merge_alpha:
        w = ((f32(255) - v.astype(np.float32)) * (d[3].astype(np.float32) / f32(255)) + v.astype(np.float32))
        w = np.trunc(w).astype(np.int64)
    else:
        w = v
    opaque = not rec["target_transparent"]
    if opaque:
        factor = v.astype(np.float32) / f32(255)
    else:
        with np.errstate(divide="ignore", invalid="ignore"):
            factor = v.astype(np.float32) / w.astype(np.float32)
    out = []
    for i in range(3):
        sb, db = s[i].astype(np.float32), d[i].astype(np.float32)
        val = np.trunc((sb - db) * factor + db + f32(0.5))
        val = np.where(np.isfinite(val), val, 0).astype(np.int64)
        if not opaque:
            val = np.where(w == 0, 0, val)
        out.append(val)
    out.append(np.full_like(w, 255) if opaque else w)
    return join(*out)


PRIMES = [(67, 19937, 178757, 7978189), (97, 21701, 100511, 2200591), (73, 23209, 499321, 9218263),
          (19, 44497, 422861, 6200351), (59, 43261, 300589, 9299317), (17, 33461, 475333, 1200809),
          (23, 96557, 457117, 6267011), (43, 28657, 199669, 2299553)]
M32 = 0xFFFFFFFF


def perlin_r(p, x, y):
    n = (x + p[0] * y) & M32
    n ^= (n << 13) & M32
    t = (n * ((n * n * p[1] + p[2]) & M32) + p[3]) & 0x7FFFFFFF
    return f32(1) - f32(t) / f32(1073741824)


def perlin_s(p, x, y):
    r = lambda dx, dy: perlin_r(p, (x + dx) & M32, (y + dy) & M32)
    corners = r(-1, -1) + r(1, -1) + r(-1, 1) + r(1, 1)
    sides = r(-1, 0) + r(1, 0) + r(0, -1) + r(0, 1)
    return corners / f32(16) + sides / f32(8) + r(0, 0) / f32(4)


def perlin_noise(p, X, Y):
    ix, iy = int(np.trunc(X)) & M32, int(np.trunc(Y)) & M32
    tx, ty = f32(X - f32(np.trunc(X))), f32(Y - f32(np.trunc(Y)))
    pi = f32(3.14159265358979)
    wx = (f32(1) - np.cos(f32(tx * pi))) * f32(0.5)
    wy = (f32(1) - np.cos(f32(ty * pi))) * f32(0.5)
    one = f32(1)
    return (perlin_s(p, ix, iy) * (one - wx) + perlin_s(p, ix + 1, iy) * wx) * (one - wy) + \
        (perlin_s(p, ix, (iy + 1) & M32) * (one - wx) + perlin_s(p, (ix + 1) & M32, (iy + 1) & M32) * wx) * wy


def perlin(rec):
    """A word per pixel of a width x height image; the caller compares channels within 1 (cos)."""
    base_x, base_y, octaves, seed, channels, grey, width, height = rec["params"][:8]
    offsets = rec["params"][8:]
    base_x, base_y = f32(base_x), f32(base_y)
    if grey:
        channels = (channels & 8) | 1
    if not rec["target_transparent"]:
        channels &= 7
    out = []
    for y in range(height):
        for x in range(width):
            value = [0, 0, 0, 255]
            for k in range(4):
                if not channels & (1 << k):
                    continue
                p = PRIMES[(((k + seed) & M32) * (M32 - 2)) & M32 & 7]
                fx, fy = f32(2) / base_x, f32(2) / base_y
                weight, total, acc = f32(1), f32(0), f32(0)
                for level in range(octaves):
                    X, Y = f32(f32(x) * fx), f32(f32(y) * fy)
                    if 2 * level + 1 < len(offsets):
                        X, Y = f32(X + f32(offsets[2 * level])), f32(Y + f32(offsets[2 * level + 1]))
                    acc = f32(acc + (perlin_noise(p, X, Y) + f32(1)) * f32(0.5) * weight)
                    total = f32(total + weight)
                    fx, fy, weight = f32(fx * 2), f32(fy * 2), f32(weight * f32(0.5))
                value[k] = int(np.trunc(acc / total * f32(255))) & 0xFF if octaves else 0
            if grey:
                value[1] = value[2] = value[0]
            out.append(value[3] << 24 | value[0] << 16 | value[1] << 8 | value[2])
    return out


def flood_fill(rec):
    """scikit-image's 4-connected flood fill; params: x, y, fill colour, width."""
    try:
        from skimage.segmentation import flood_fill as sk_flood_fill
    except ImportError:
        print("scikit-image is missing")
        sys.exit(77)
    x, y, colour, width = rec["params"]
    image = np.array(rec["dest"], dtype=np.uint32).reshape(-1, width)
    return sk_flood_fill(image, (y, x), np.uint32(colour), connectivity=1).reshape(-1).astype(np.int64)


MODELS = {"floodFill": flood_fill, "perlin": perlin, "colorTransform": color_transform, "merge": merge, "compare": compare, "threshold": threshold,
          "paletteMap": palette_map, "copyChannel": copy_channel, "copyPixels": copy_pixels}


def main():
    with open(sys.argv[1]) as f:
        records = json.load(f)
    bad = 0
    for n, rec in enumerate(records):
        with np.errstate(all="ignore"):
            want = np.asarray(MODELS[rec["op"]](rec), dtype=np.int64) & 0xFFFFFFFF
        got = np.array(rec["result"], dtype=np.int64)
        if rec["op"] == "perlin":
            # cos may differ in its last bit between C libraries: each channel within 1.
            far = np.zeros(len(got), dtype=bool)
            for shift in (0, 8, 16, 24):
                far |= np.abs(((want >> shift) & 0xFF) - ((got >> shift) & 0xFF)) > 1
            diff = np.nonzero(far)[0]
        else:
            diff = np.nonzero(want != got)[0]
        if len(diff):
            i = diff[0]
            source = rec["source"][i] if rec["source"] else 0
            print(f"record {n} ({rec['op']}, params {rec['params'][:8]}): pixel {i}: kit {got[i]:08X}, model {want[i]:08X}, "
                  f"source {source:08X}, dest {rec['dest'][i]:08X}; {len(diff)} pixels differ")
            bad += 1
    print(f"{len(records)} records, {bad} differ")
    sys.exit(1 if bad else 0)


main()
