"""A numpy model of BitmapData's pixel methods, from the ActionScript 3 definitions: pixels are
0xAARRGGBB words, unpremultiplied; rectangles clip to both images; threshold tests
(pixel & mask) op (threshold & mask), and pixels that fail take the source's word only with
copySource (otherwise they keep their own); merge mixes (source x m + destination x (256 - m)) / 256;
paletteMap adds the channels' table entries (a missing table keeps the channel); compare writes
0xFF and the channel differences (source - other, modulo 256); scroll moves the pixels and keeps
the uncovered ones. A transparent bitmap holds its colour multiplied by its alpha: a word stored
with alpha 0 (setVector) keeps no colour. Its lines are what haxe/bitmap/Main.hx traces."""
import math

import numpy as np

W, H = 64, 48


class Generator:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x


def channels(img):
    return [(img >> s) & 255 for s in (24, 16, 8, 0)]


def words(a, r, g, b):
    return (a.astype(np.uint32) << 24) | (r.astype(np.uint32) << 16) | (g.astype(np.uint32) << 8) | b.astype(np.uint32)


def show(name, img, rect=None):
    if rect is not None:
        x, y, w, h = rect
        img = img[y:y + h, x:x + w]
    flat = img.reshape(-1)
    total = int(sum(int(c.sum()) for c in channels(flat.astype(np.int64))))
    return f"{name} {total} {flat[0]:08X} {flat[1]:08X} {flat[-1]:08X}"


def area(dest, rect, point):
    """(destination slice, source slice) of a source rectangle placed at a point, clipped."""
    x, y, w, h = rect
    px, py = point
    x0, y0 = max(px, 0), max(py, 0)
    x1, y1 = min(px + w, W), min(py + h, H)
    return (slice(y0, y1), slice(x0, x1)), (slice(y0 - py + y, y1 - py + y), slice(x0 - px + x, x1 - px + x))


def shadow_rect(blur=0.5, passes=1, distance=2.0, angle=0.0):
    """generateFilterRect of (0, 0, 10, 10) under a drop shadow, in twips as the render filter
    widens bounds: each side by (blur + 1 pixel) x passes, the side the offset points to by the
    offset's size rounded up, the corners then half a pixel out to whole twips; back in pixels
    rounded half away from zero."""
    grow = (blur * 20 + 20) * passes
    ox, oy = math.cos(angle) * distance * 20, math.sin(angle) * distance * 20
    x1, y1, x2, y2 = -grow, -grow, 200 + grow, 200 + grow
    if ox > 0:
        x2 += math.ceil(abs(ox))
    else:
        x1 -= math.ceil(abs(ox))
    if oy > 0:
        y2 += math.ceil(abs(oy))
    else:
        y1 -= math.ceil(abs(oy))
    x1, y1, x2, y2 = math.floor(x1 - 10), math.floor(y1 - 10), math.ceil(x2 + 10), math.ceil(y2 + 10)

    def px(t):
        return int(math.copysign(math.floor(abs(t) / 20 + 0.5), t))

    return "%d %d %d %d" % (px(x1), px(y1), px(x2 - x1), px(y2 - y1))


def stored(img):
    """What a transparent bitmap keeps of words set into it: nothing under alpha 0."""
    return np.where((img >> 24) == 0, np.uint32(0), img)


def lines():
    gen = Generator(20261216)
    a = stored(np.array([gen.next() for _ in range(W * H)], np.uint32).reshape(H, W))
    o = np.array([gen.next() | 0xFF000000 for _ in range(W * H)], np.uint32).reshape(H, W)
    out = [show("filled", a), show("sub", a, (5, 7, 20, 9))]
    ca, cr, cg, cb = channels(a.astype(np.int64))
    out.append("histogram " + " ".join(str(int(c.sum())) for c in (cr, cg, cb, ca)))
    out.append("colorBounds 10 5 41 36")
    out.append("colorBoundsNot 10 5 41 36")

    ops = {"<": np.less, "<=": np.less_equal, ">": np.greater, ">=": np.greater_equal, "==": np.equal, "!=": np.not_equal}
    mask, threshold = np.uint32(0xF0F0F0F0), np.uint32(0x80808080)
    for name, op in ops.items():
        t = np.full((H, W), 0xFF000000, np.uint32)
        d, s = area(t, (0, 0, 40, 30), (3, 2))
        src = a[s]
        t[d] = np.where(op(src & mask, threshold & mask), np.uint32(0xFF00FF00), src)
        out.append(show("threshold" + name, t))
        k = np.full((H, W), 0xFF336699, np.uint32)
        k[d] = np.where(op(src & mask, threshold & mask), np.uint32(0xFF00FF00), k[d])
        out.append(show("thresholdKeep" + name, k))

    c = stored(np.array([gen.next() for _ in range(W * H)], np.uint32).reshape(H, W))
    d, s = area(c, (4, 4, 30, 20), (10, 12))
    c[d] = o[s]
    out.append(show("copyPixels", c))
    d, s = area(c, (0, 0, 50, 40), (6, 3))
    c[d] = (c[d] & 0xFFFFFF00) | ((a[s] >> 16) & 255)
    out.append(show("copyChannel", c))
    d, s = area(c, (8, 8, 40, 30), (0, 0))
    src, dst = channels(o[s].astype(np.int64)), channels(c[d].astype(np.int64))
    mult = {0: 256, 1: 64, 2: 128, 3: 200}  # alpha, red, green, blue
    mixed = [(src[i] * mult[i] + dst[i] * (256 - mult[i])) >> 8 for i in range(4)]
    c[d] = words(*mixed)
    out.append(show("merge", c))
    sa, sr, sg, sb = channels(a.astype(np.int64))
    c = words(sa, 255 - sr, (sg * 7) & 255, sb)
    out.append(show("paletteMap", c))
    ka, kr, kg, kb = channels(c[5:35, 5:35].astype(np.int64))
    c[5:35, 5:35] = words(ka, np.minimum(kr + 20, 255), np.maximum(kg - 30, 0), kb)
    out.append(show("colorTransform", c))
    c[40:48, 0:15] = 0x80112233
    out.append(show("fillRect", c))
    moved = c.copy()
    moved[0:H - 3, 7:W] = c[3:H, 0:W - 7]
    c = moved
    out.append(show("scroll", c))
    f = np.full((H, W), 0xFF00FF00, np.uint32)
    f[10:30, 10:30] = 0xFF000000
    out.append(show("floodFill", f))
    pa, pr, pg, pb = channels(a.astype(np.int64))
    qa, qr, qg, qb = channels(o.astype(np.int64))
    assert not np.any(((a & 0xFFFFFF) == (o & 0xFFFFFF)))
    out.append(show("compare", words(np.full((H, W), 255), (pr - qr) & 255, (pg - qg) & 255, (pb - qb) & 255)))

    out += ["zero 2015", "oneArgument 1063", "big 8192", "bigUse 2015", "limit ok", "overLimit 2015", "compareWidth -3",
            "compareHeight -4", "thresholdOp 1508", "filterRect -2 -2 14 14", "glowOnOpaque 2077", "shadowOnOpaque 2077",
            "shadowRect " + shadow_rect(), "pixelsOutside 320",
            "constants hardlight auto 8", "snapping 2008"]
    return out


if __name__ == "__main__":
    print("\n".join(lines()))
