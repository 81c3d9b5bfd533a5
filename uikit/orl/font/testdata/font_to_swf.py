#!/usr/bin/env python3
"""Writes a SWF movie with one DefineFont3 (id 1) made from a TrueType font with fonttools,
for the characters U+0020-U+007E, with layout, and prints what a reader must find:
  upem N
  glyph <code> <advance em> <x1> <y1> <x2> <y2>   (bounds of the written outline, em units,
                                                     y down; "none" for an empty glyph)
Coordinates are the font's scaled by 20 * 1024 / upem and rounded, with y negated.

usage: font_to_swf.py FONT.ttf OUT.swf
"""
import struct
import sys

from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont


class Bits:
    def __init__(self):
        self.data = bytearray()
        self.n = 0  # bits used of the last byte

    def ubits(self, bits, v):
        for i in range(bits - 1, -1, -1):
            if self.n == 0:
                self.data.append(0)
            if (v >> i) & 1:
                self.data[-1] |= 0x80 >> self.n
            self.n = (self.n + 1) & 7

    def sbits(self, bits, v):
        self.ubits(bits, v & ((1 << bits) - 1))

    def align(self):
        self.n = 0


def nbits(*values):
    n = 1
    for v in values:
        while not (-(1 << (n - 1)) <= v < (1 << (n - 1))):
            n += 1
    return max(n, 2)


class SwfPen(BasePen):
    """SHAPE records of one glyph (fill bits 1, line bits 0), absolute integer points."""

    def __init__(self, scale):
        super().__init__(None)
        self.s = scale
        self.b = Bits()
        self.b.ubits(4, 1)
        self.b.ubits(4, 0)
        self.first = True
        self.x = self.y = 0
        self.points = []  # the written outline, as (kind, coords) for the bounds pen

    def pt(self, p):
        return int(round(p[0] * self.s)), int(round(-p[1] * self.s))

    def _moveTo(self, p):
        x, y = self.pt(p)
        b = self.b
        b.ubits(1, 0)
        b.ubits(5, 0b00011 if self.first else 0b00001)  # no new styles, no line, fill1? fill0, move
        n = nbits(x, y)
        b.ubits(5, n)
        b.sbits(n, x)
        b.sbits(n, y)
        if self.first:
            b.ubits(1, 1)  # fill style 0 = 1
        self.first = False
        self.x, self.y = x, y
        self.points.append(("m", (x, y)))

    def _lineTo(self, p):
        x, y = self.pt(p)
        dx, dy = x - self.x, y - self.y
        if dx == 0 and dy == 0:
            return
        b = self.b
        n = nbits(dx, dy)
        b.ubits(2, 0b11)
        b.ubits(4, n - 2)
        if dx and dy:
            b.ubits(1, 1)
            b.sbits(n, dx)
            b.sbits(n, dy)
        else:
            b.ubits(1, 0)
            b.ubits(1, 1 if dx == 0 else 0)
            b.sbits(n, dy if dx == 0 else dx)
        self.x, self.y = x, y
        self.points.append(("l", (x, y)))

    def _qCurveToOne(self, p1, p2):
        cx, cy = self.pt(p1)
        ax, ay = self.pt(p2)
        v = (cx - self.x, cy - self.y, ax - cx, ay - cy)
        b = self.b
        n = nbits(*v)
        b.ubits(2, 0b10)
        b.ubits(4, n - 2)
        for d in v:
            b.sbits(n, d)
        self.x, self.y = ax, ay
        self.points.append(("q", (cx, cy), (ax, ay)))

    def _curveToOne(self, p1, p2, p3):
        raise ValueError("cubic curves in a TrueType glyph")

    def _closePath(self):
        pass

    def finish(self):
        self.b.ubits(6, 0)
        self.b.align()
        return bytes(self.b.data)


def font_body(path):
    """The DefineFont3 body (id 1) and the expected lines."""
    font = TTFont(path)
    upem = font["head"].unitsPerEm
    scale = 20.0 * 1024.0 / upem
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    hmtx = font["hmtx"]
    codes = list(range(0x20, 0x7F))
    shapes, advances, expect = [], [], []
    for code in codes:
        name = cmap[code]
        pen = SwfPen(scale)
        glyphs[name].draw(pen)
        shapes.append(pen.finish())
        adv = int(round(hmtx[name][0] * scale))
        advances.append(adv)
        # Bounds of the filled outline: a contour without edges (some glyphs carry a lone point)
        # encloses nothing.
        bp = BoundsPen(None)
        contours = []
        for item in pen.points:
            if item[0] == "m":
                contours.append([])
            contours[-1].append(item)
        for contour in contours:
            if len(contour) < 2:
                continue
            for item in contour:
                if item[0] == "m":
                    bp.moveTo(item[1])
                elif item[0] == "l":
                    bp.lineTo(item[1])
                else:
                    bp.qCurveTo(item[1], item[2])
            bp.closePath()
        bounds = bp.bounds
        if bounds is None:
            expect.append("glyph %d %.6f none" % (code, adv / 20.0))
        else:
            x1, y1, x2, y2 = (v / 20.0 for v in bounds)
            expect.append("glyph %d %.6f %.6f %.6f %.6f %.6f" % (code, adv / 20.0, x1, y1, x2, y2))

    count = len(codes)
    body = bytearray(struct.pack("<H", 1))
    body += bytes([0x80 | 0x08 | 0x04, 0])  # layout, wide offsets, wide codes; language
    name = b"DejaVu Sans"
    body += bytes([len(name)]) + name + struct.pack("<H", count)
    at = (count + 1) * 4
    offsets = []
    for s in shapes:
        offsets.append(at)
        at += len(s)
    body += b"".join(struct.pack("<I", o) for o in offsets) + struct.pack("<I", at)
    body += b"".join(shapes)
    body += b"".join(struct.pack("<H", c) for c in codes)
    hhea = font["hhea"]
    body += struct.pack("<hhh", int(round(hhea.ascent * scale)), int(round(-hhea.descent * scale)),
                        int(round(hhea.lineGap * scale)))
    body += b"".join(struct.pack("<H", a) for a in advances)
    for _ in codes:
        rb = Bits()
        rb.ubits(5, 1)
        for _ in range(4):
            rb.sbits(1, 0)
        body += rb.data
    body += struct.pack("<H", 0)
    return body, upem, expect


def main():
    body, upem, expect = font_body(sys.argv[1])

    def tag(t, data):
        return struct.pack("<HI", (t << 6) | 0x3F, len(data)) + bytes(data)

    rect = Bits()
    rect.ubits(5, 16)
    for v in (0, 11000, 0, 8000):
        rect.sbits(16, v)
    movie = bytes(rect.data) + struct.pack("<HH", 0x1800, 1)
    movie += tag(69, struct.pack("<I", 0x08)) + tag(75, body) + tag(1, b"") + tag(0, b"")
    with open(sys.argv[2], "wb") as f:
        f.write(b"FWS" + bytes([10]) + struct.pack("<I", 8 + len(movie)) + movie)
    print("upem %d" % upem)
    print("\n".join(expect))


if __name__ == "__main__":
    main()
