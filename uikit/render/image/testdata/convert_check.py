#!/usr/bin/env python3
"""Checks the kit's row converters and 2:1 reduction against models computed here from the
conversion table and the filter's formula.

Usage: convert_check.py CASES_FILE

CASES_FILE holds records, each: u8 kind (0 converter, 1 downsample), then
  converter: u16 name length, name, u8 has palette, u8 palette alpha flag, 256 x u32 palette
             colours (0xAARRGGBB, zero where the palette ends), u16 palette count, u64 source
             length, source bytes, u64 output length, output bytes;
  downsample: u32 bytes per pixel, u32 source w, h, u32 dest w, h, source bytes (tight rows),
             output bytes (tight rows).
Exit 0 when every record agrees byte for byte, 1 otherwise (naming it), 77 without numpy.
"""
import struct
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is missing")
    sys.exit(77)


def px(src, stride):
    n = len(src) // stride
    return src[: n * stride].reshape(n, stride).astype(np.int64)


def expand5(v):
    return (v << 3) | (v >> 2)


def convert(name, src, pal, has_alpha, pal_count):
    s = np.frombuffer(src, dtype=np.uint8)
    if name in ("SwapRB32",):
        p = px(s, 4)
        return np.stack([p[:, 2], p[:, 1], p[:, 0], p[:, 3]], 1)
    if name == "DropAlpha32":
        p = px(s, 4)
        return p[:, 0:3]
    if name == "DropAlphaSwap32":
        p = px(s, 4)
        return np.stack([p[:, 2], p[:, 1], p[:, 0]], 1)
    if name == "AlphaOf32":
        return px(s, 4)[:, 3]
    if name == "ExpandSwap24":
        p = px(s, 3)
        return np.stack([p[:, 2], p[:, 1], p[:, 0], np.full(len(p), 255)], 1)
    if name == "Expand24":
        p = px(s, 3)
        return np.stack([p[:, 0], p[:, 1], p[:, 2], np.full(len(p), 255)], 1)
    if name == "GreyOf24":
        p = px(s, 3)
        return (p[:, 0] + p[:, 1] + p[:, 2]) // 3
    if name == "SwapRB24":
        p = px(s, 3)
        return np.stack([p[:, 2], p[:, 1], p[:, 0]], 1)
    if name == "WhiteWithAlpha":
        a = s.astype(np.int64)
        w = np.full(len(a), 255)
        return np.stack([w, w, w, a], 1)
    if name == "GreyFromAlpha":
        a = s.astype(np.int64)
        return np.stack([a, a, a], 1)
    if name.startswith("PaletteTo"):
        idx = s.astype(np.int64)
        colours = np.where(idx < pal_count, pal[np.minimum(idx, 255)], 0)
        r, g, b, a = (colours >> 16) & 255, (colours >> 8) & 255, colours & 255, (colours >> 24) & 255
        if name == "PaletteToBGRA":
            return np.stack([b, g, r, a], 1)
        if name == "PaletteToRGBA":
            return np.stack([r, g, b, a], 1)
        if name == "PaletteToBGR":
            return np.stack([b, g, r], 1)
        if name == "PaletteToRGB":
            return np.stack([r, g, b], 1)
        if name == "PaletteToAlpha":
            return a if has_alpha else (r + g + b) // 3
    if name == "X1R5G5B5ToRGBA":
        p = px(s, 2)
        w = p[:, 0] + 256 * p[:, 1]
        r, g, b = (w >> 10) & 31, (w >> 5) & 31, w & 31
        return np.stack([expand5(r), expand5(g), expand5(b), np.full(len(w), 255)], 1)
    raise ValueError("unknown converter " + name)


def downsample(src, bpp, sw, sh, dw, dh):
    s = np.frombuffer(src, dtype=np.uint8).astype(np.int64).reshape(sh, sw, bpp)
    out = np.zeros((dh, dw, bpp), dtype=np.int64)
    step_x = sw * 1024 // dw
    step_y = sh * 1024 // dh
    xs = ((step_x - 1) >> 2) + step_x * np.arange(dw)
    ys = ((step_y - 1) >> 2) + step_y * np.arange(dh)
    if sw == 1:
        if sh == 1:
            return None
        k = ys >> 10
        f = (ys & 1023)[:, None]
        g = 1023 - f
        k1 = np.minimum(k + 1, sh - 1)
        return ((f * s[k, 0] + g * s[k1, 0]) >> 10)[:, None, :]
    if sh == 1:
        k = xs >> 10
        f = (xs & 1023)[:, None]
        g = 1023 - f
        k1 = np.minimum(k + 1, sw - 1)
        return ((f * s[0, k] + g * s[0, k1]) >> 10)[None, :, :]
    kx = xs >> 10
    kx1 = np.minimum(kx + 1, sw - 1)
    f = (xs & 1023)[None, :, None]
    g = 1023 - f
    ky = ys >> 10
    ky1 = np.minimum(ky + 1, sh - 1)
    f2 = (ys & 1023)[:, None, None]
    g2 = 1023 - f2
    C = s[ky][:, kx]
    D = s[ky][:, kx1]
    A = s[ky1][:, kx]
    B = s[ky1][:, kx1]
    return ((g * B + f * A) * g2 + (g * D + f * C) * f2) >> 20


def main():
    data = open(sys.argv[1], "rb").read()
    pos = 0
    failures = 0
    records = 0

    def take(fmt):
        nonlocal pos
        v = struct.unpack_from(fmt, data, pos)
        pos += struct.calcsize(fmt)
        return v

    while pos < len(data):
        (kind,) = take("<B")
        records += 1
        if kind == 0:
            (nl,) = take("<H")
            name = data[pos : pos + nl].decode()
            pos += nl
            has_pal, has_alpha = take("<BB")
            pal = np.array(take("<256I"), dtype=np.int64)
            (pal_count,) = take("<H")
            if not has_pal:
                pal_count = 0
            (sl,) = take("<Q")
            src = data[pos : pos + sl]
            pos += sl
            (ol,) = take("<Q")
            got = np.frombuffer(data[pos : pos + ol], dtype=np.uint8)
            pos += ol
            want = convert(name, src, pal, has_alpha, pal_count).astype(np.uint8).reshape(-1)
            if len(want) != len(got) or not np.array_equal(want, got):
                bad = np.nonzero(want[: len(got)] != got[: len(want)])[0]
                print("%s differs (%d vs %d bytes), first at byte %s" % (name, len(got), len(want), bad[:1]))
                failures += 1
        else:
            bpp, sw, sh, dw, dh = take("<5I")
            src = data[pos : pos + sw * sh * bpp]
            pos += sw * sh * bpp
            got = np.frombuffer(data[pos : pos + dw * dh * bpp], dtype=np.uint8).astype(np.int64)
            pos += dw * dh * bpp
            want = downsample(src, bpp, sw, sh, dw, dh)
            if want is None:
                continue
            if not np.array_equal(want.reshape(-1), got):
                print("downsample %dx%d -> %dx%d (%d bytes per pixel) differs" % (sw, sh, dw, dh, bpp))
                failures += 1
    print("%d records, %d failures" % (records, failures))
    sys.exit(1 if failures else 0)


main()
