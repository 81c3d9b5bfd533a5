#!/usr/bin/env python3
"""An independent SHAPE encoder, written from the published SWF file format with Python's
standard library alone. It writes a movie of random DefineShape3 and DefineShape4 tags (fixed
seed): style arrays, style changes with moves, new style arrays inside the records, straight and
curved edges. It prints what the shapes hold: the style tables with the base each array starts
at, every path with its global style indices and absolute coordinates, and the bounds of the
filled outline with the extremes of quadratic curves.

    shape_encode.py OUT.swf COUNT SEED   writes the movie and prints the shapes
"""
import random
import struct
import sys


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.used = 0  # bits used of the last byte; 0 = aligned

    def ub(self, n, v):
        for i in range(n - 1, -1, -1):
            if self.used == 0:
                self.out.append(0)
            if (v >> i) & 1:
                self.out[-1] |= 0x80 >> self.used
            self.used = (self.used + 1) % 8

    def sb(self, n, v):
        self.ub(n, v & ((1 << n) - 1))

    def align(self):
        self.used = 0

    def u8(self, v):
        self.align()
        self.out.append(v & 0xFF)

    def u16(self, v):
        self.u8(v)
        self.u8(v >> 8)


def signed_bits(*values):
    n = 1
    for v in values:
        while not (-(1 << (n - 1)) <= v < (1 << (n - 1))):
            n += 1
    return n


def index_bits(count):
    n = 0
    while (1 << n) <= count:
        n += 1
    return n


def rgba(bits, color):
    bits.u8(color >> 16)
    bits.u8(color >> 8)
    bits.u8(color)
    bits.u8(color >> 24)


def rect(bits, x1, x2, y1, y2):
    bits.align()
    n = signed_bits(x1, x2, y1, y2)
    bits.ub(5, n)
    for v in (x1, x2, y1, y2):
        bits.sb(n, v)
    bits.align()


class Shape:
    """Random records; `styles` and `text` collect what the shape holds."""

    def __init__(self, rng, tag, ident):
        self.rng, self.tag, self.ident = rng, tag, ident
        self.fills, self.lines = [], []  # whole tables: colours, (width, colour)
        self.styles = []  # style lines, printed before the paths
        self.text = []
        self.paths = []  # (fill0, fill1, [(kind, points)]) for the bounds

    def fill_array(self, bits, count):
        base = len(self.fills)
        bits.align()
        bits.u8(count)
        for i in range(count):
            color = self.rng.getrandbits(32)
            bits.u8(0x00)
            rgba(bits, color)
            self.fills.append(color)
            self.styles.append("fill %d 0x%08X base %d" % (len(self.fills), color, base))

    def line_array(self, bits, count):
        base = len(self.lines)
        bits.align()
        bits.u8(count)
        for i in range(count):
            width = self.rng.randrange(1, 400)
            color = self.rng.getrandbits(32)
            bits.u16(width)
            if self.tag == 83:
                bits.u16(0)  # round joins and caps, no fill
            rgba(bits, color)
            self.lines.append((width, color))
            self.styles.append("line %d %d 0x%08X base %d" % (len(self.lines), width, color, base))

    def write(self):
        body = Bits()
        body.u16(self.ident)
        rect(body, -5000, 5000, -5000, 5000)
        if self.tag == 83:
            rect(body, -5000, 5000, -5000, 5000)
            body.u8(0)
        fills, lines = self.rng.randrange(0, 4), self.rng.randrange(0, 3)
        self.fill_array(body, fills)
        self.line_array(body, lines)
        fill_base, line_base = 0, 0
        nfill, nline = fills, lines
        fbits, lbits = index_bits(nfill), index_bits(nline)
        body.align()
        body.ub(4, fbits)
        body.ub(4, lbits)
        x = y = 0
        f0 = f1 = ln = 0
        for _ in range(self.rng.randrange(1, 8)):
            if self.rng.random() < 0.25:
                # New style arrays: the styles in force clear, indices now count from the new base.
                body.ub(1, 0)
                body.ub(5, 0x10)
                fill_base, line_base = len(self.fills), len(self.lines)
                nfill, nline = self.rng.randrange(0, 4), self.rng.randrange(0, 3)
                self.fill_array(body, nfill)
                self.line_array(body, nline)
                fbits, lbits = index_bits(nfill), index_bits(nline)
                body.ub(4, fbits)
                body.ub(4, lbits)
                f0 = f1 = ln = 0
            flags = 0x01
            new0 = self.rng.randrange(0, nfill + 1) if nfill and fbits else None
            new1 = self.rng.randrange(0, nfill + 1) if nfill and fbits else None
            newl = self.rng.randrange(0, nline + 1) if nline and lbits else None
            flags |= (0x02 if new0 is not None else 0) | (0x04 if new1 is not None else 0)
            flags |= 0x08 if newl is not None else 0
            x, y = self.rng.randrange(-4000, 4000), self.rng.randrange(-4000, 4000)
            body.ub(1, 0)
            body.ub(5, flags)
            n = signed_bits(x, y)
            body.ub(5, n)
            body.sb(n, x)
            body.sb(n, y)
            if new0 is not None:
                body.ub(fbits, new0)
                f0 = new0 + fill_base if new0 else 0
            if new1 is not None:
                body.ub(fbits, new1)
                f1 = new1 + fill_base if new1 else 0
            if newl is not None:
                body.ub(lbits, newl)
                ln = newl + line_base if newl else 0
            self.text.append("path %d %d %d %d %d" % (f0, f1, ln, x, y))
            edges = []
            start = (x, y)
            for _ in range(self.rng.randrange(1, 10)):
                if self.rng.random() < 0.5:
                    kind = self.rng.randrange(3)
                    dx = self.rng.randrange(-300, 301) if kind != 1 else 0
                    dy = self.rng.randrange(-300, 301) if kind != 2 else 0
                    if dx == 0 and dy == 0:
                        dx = 1
                    n = max(2, signed_bits(dx, dy))
                    body.ub(1, 1)
                    body.ub(1, 1)
                    body.ub(4, n - 2)
                    if dx and dy:
                        body.ub(1, 1)
                        body.sb(n, dx)
                        body.sb(n, dy)
                    else:
                        body.ub(1, 0)
                        body.ub(1, 1 if dx == 0 else 0)
                        body.sb(n, dy if dx == 0 else dx)
                    x, y = x + dx, y + dy
                    edges.append(("L", (x, y)))
                    self.text.append("L %d %d" % (x, y))
                else:
                    d = [self.rng.randrange(-300, 301) for _ in range(4)]
                    n = max(2, signed_bits(*d))
                    body.ub(1, 1)
                    body.ub(1, 0)
                    body.ub(4, n - 2)
                    for v in d:
                        body.sb(n, v)
                    cx, cy = x + d[0], y + d[1]
                    x, y = cx + d[2], cy + d[3]
                    edges.append(("C", (cx, cy, x, y)))
                    self.text.append("C %d %d %d %d" % (cx, cy, x, y))
            self.paths.append((f0, f1, start, edges))
        body.ub(6, 0)
        body.align()
        return tag_bytes(self.tag, bytes(body.out))

    def bounds(self):
        b = [1e30, 1e30, -1e30, -1e30]

        def include(px, py):
            b[0], b[1] = min(b[0], px), min(b[1], py)
            b[2], b[3] = max(b[2], px), max(b[3], py)

        for f0, f1, start, edges in self.paths:
            if (f0 != 0) == (f1 != 0):
                continue
            px, py = start
            include(px, py)
            for kind, pts in edges:
                if kind == "L":
                    px, py = pts
                else:
                    cx, cy, ax, ay = pts
                    for c, g, l in ((px, cx, ax), (py, cy, ay)):
                        den = 2 * g - c - l
                        if den:
                            t = (g - c) / den
                            if 0 < t < 1:
                                u = 1 - t
                                include(u * u * px + 2 * t * u * cx + t * t * ax,
                                        u * u * py + 2 * t * u * cy + t * t * ay)
                    px, py = ax, ay
                include(px, py)
        return b


def tag_bytes(tag, body):
    if len(body) >= 63:
        return struct.pack("<HI", (tag << 6) | 0x3F, len(body)) + body
    return struct.pack("<H", (tag << 6) | len(body)) + body


def main():
    out, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    tags = bytearray(tag_bytes(69, struct.pack("<I", 0x08)))
    lines = []
    for ident in range(1, count + 1):
        shape = Shape(rng, rng.choice((32, 83)), ident)
        tags += shape.write()
        lines.append("shape %d" % ident)
        lines += [l for l in shape.styles if l.startswith("fill")]
        lines += [l for l in shape.styles if l.startswith("line")]
        lines += shape.text
        lines.append("bounds %.4f %.4f %.4f %.4f" % tuple(shape.bounds()))
    tags += tag_bytes(1, b"") + tag_bytes(0, b"")
    header = Bits()
    rect(header, 0, 11000, 0, 8000)
    header.u16(0x1800)
    header.u16(1)
    body = bytes(header.out) + bytes(tags)
    with open(out, "wb") as f:
        f.write(b"FWS" + bytes([10]) + struct.pack("<I", 8 + len(body)) + body)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
