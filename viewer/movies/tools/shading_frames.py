#!/usr/bin/env python3
"""Writes the HUD's ShadingModeBtn clip as a small SWF library for haxe's -swf-lib.

Haxe writes no timeline frames, but the viewer moves the shading-mode button to a labelled frame
of its own ("wireframe", "faceted", "shaded", "textured") through the kit's labelled go-to. This
script writes that clip from the public SWF file format description: four DefineShape3 icons,
a DefineSprite whose four frames show one icon each under its FrameLabel, and a SymbolClass
entry that names the sprite "ShadingModeBtn", to which the HUD's haxe class of that name binds
(@:bind). The icons sit in the clip's left 28 x 24 pixels; the clip's class draws the button face
and the pop-up arrow in its own graphics.

    shading_frames.py OUTPUT.swf
"""

import math
import struct
import sys

TWIPS = 20

# Palette (viewer/movies/README.md).
TEXT = 0xE8EAED
FACE_LIGHT = 0xE2E7EE
FACE_MID = 0xA9B4C2
FACE_SIDE = 0xB8C2CF
FACE_DARK = 0x7E8A99
ACCENT = 0x2E7DD7

LABELS = ["wireframe", "faceted", "shaded", "textured"]


class Bits:
    """A most-significant-bit-first bit writer, as SWF's bit fields are."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def ub(self, value, nbits):
        if value < 0 or value >= 1 << nbits:
            raise ValueError("%d does not fit %d unsigned bits" % (value, nbits))
        for i in range(nbits - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = self.n = 0

    def sb(self, value, nbits):
        if not -(1 << (nbits - 1)) <= value < 1 << (nbits - 1):
            raise ValueError("%d does not fit %d signed bits" % (value, nbits))
        self.ub(value & ((1 << nbits) - 1), nbits)

    def bytes(self):
        if self.n:
            self.out.append(self.acc << (8 - self.n))
            self.acc = self.n = 0
        return bytes(self.out)


def signed_bits(*values):
    n = 1
    for v in values:
        while not -(1 << (n - 1)) <= v < 1 << (n - 1):
            n += 1
    return n


def rect(xmin, xmax, ymin, ymax):
    n = signed_bits(xmin, xmax, ymin, ymax)
    b = Bits()
    b.ub(n, 5)
    for v in (xmin, xmax, ymin, ymax):
        b.sb(v, n)
    return b.bytes()


def tag(code, body):
    if len(body) < 0x3F:
        return struct.pack("<H", code << 6 | len(body)) + body
    return struct.pack("<HI", code << 6 | 0x3F, len(body)) + body


def rgba(color, alpha=255):
    return bytes([(color >> 16) & 255, (color >> 8) & 255, color & 255, alpha])


class Shape:
    """Paths in pixels, each closed and filled, or stroked; turned into one DefineShape3.

    Filled paths go clockwise on screen (y down), which puts their inside on the right of every
    edge: the edges carry the fill as FillStyle1."""

    def __init__(self):
        self.fills = []   # colours
        self.lines = []   # (width px, colour)
        self.paths = []   # (fill index or 0, line index or 0, start, [edges])

    def _fill(self, color):
        if color not in self.fills:
            self.fills.append(color)
        return self.fills.index(color) + 1

    def _line(self, width, color):
        if (width, color) not in self.lines:
            self.lines.append((width, color))
        return self.lines.index((width, color)) + 1

    def polygon(self, points, color):
        if signed_area(points) < 0:
            points = list(reversed(points))
        edges = [("line", p) for p in points[1:] + points[:1]]
        self.paths.append((self._fill(color), 0, points[0], edges))

    def polyline(self, points, width, color):
        edges = [("line", p) for p in points[1:]]
        self.paths.append((0, self._line(width, color), points[0], edges))

    def disc(self, cx, cy, r, color):
        # Eight quadratic arcs, clockwise on screen: angles grow with y pointing down.
        k = r / math.cos(math.pi / 8)
        start = (cx + r, cy)
        edges = []
        for i in range(8):
            a0, a1 = i * math.pi / 4, (i + 1) * math.pi / 4
            mid = (a0 + a1) / 2
            control = (cx + k * math.cos(mid), cy + k * math.sin(mid))
            anchor = (cx + r * math.cos(a1), cy + r * math.sin(a1))
            edges.append(("curve", control, anchor))
        self.paths.append((self._fill(color), 0, start, edges))

    def tag(self, shape_id):
        xs, ys = [], []
        for _, _, start, edges in self.paths:
            for e in [("line", start)] + edges:
                for p in e[1:]:
                    xs.append(p[0])
                    ys.append(p[1])
        pad = max([w for w, _ in self.lines] + [0]) / 2
        bounds = rect(tw(min(xs) - pad), tw(max(xs) + pad), tw(min(ys) - pad), tw(max(ys) + pad))
        body = bytearray(struct.pack("<H", shape_id) + bounds)
        body.append(len(self.fills))
        for c in self.fills:
            body += b"\x00" + rgba(c)
        body.append(len(self.lines))
        for w, c in self.lines:
            body += struct.pack("<H", tw(w)) + rgba(c)
        fill_bits = max(1, len(self.fills).bit_length())
        line_bits = max(1, len(self.lines).bit_length())
        b = Bits()
        b.ub(fill_bits, 4)
        b.ub(line_bits, 4)
        x, y = 0, 0
        for fill, line, start, edges in self.paths:
            # Style change: line style, fill style 1, fill style 0 and a move.
            b.ub(0, 1)
            b.ub(0, 1)          # new styles
            b.ub(1, 1)          # line style
            b.ub(1, 1)          # fill style 1
            b.ub(1, 1)          # fill style 0
            b.ub(1, 1)          # move to
            mx, my = tw(start[0]), tw(start[1])
            n = signed_bits(mx, my)
            b.ub(n, 5)
            b.sb(mx, n)
            b.sb(my, n)
            b.ub(0, fill_bits)
            b.ub(fill, fill_bits)
            b.ub(line, line_bits)
            x, y = mx, my
            for e in edges:
                if e[0] == "line":
                    nx, ny = tw(e[1][0]), tw(e[1][1])
                    dx, dy = nx - x, ny - y
                    n = max(2, signed_bits(dx, dy))
                    b.ub(1, 1)
                    b.ub(1, 1)
                    b.ub(n - 2, 4)
                    b.ub(1, 1)  # general line
                    b.sb(dx, n)
                    b.sb(dy, n)
                    x, y = nx, ny
                else:
                    cx, cy = tw(e[1][0]), tw(e[1][1])
                    ax, ay = tw(e[2][0]), tw(e[2][1])
                    d = (cx - x, cy - y, ax - cx, ay - cy)
                    n = max(2, signed_bits(*d))
                    b.ub(1, 1)
                    b.ub(0, 1)
                    b.ub(n - 2, 4)
                    for v in d:
                        b.sb(v, n)
                    x, y = ax, ay
        b.ub(0, 6)  # end of shape
        body += b.bytes()
        return tag(32, bytes(body))


def tw(px):
    return int(round(px * TWIPS))


def signed_area(points):
    return sum(points[i][0] * points[(i + 1) % len(points)][1] -
               points[(i + 1) % len(points)][0] * points[i][1] for i in range(len(points))) / 2


def icons():
    wire = Shape()
    front = [(6, 9), (16, 9), (16, 19), (6, 19), (6, 9)]
    back = [(10, 5), (20, 5), (20, 15), (10, 15), (10, 5)]
    wire.polyline(front, 1.5, TEXT)
    wire.polyline(back, 1.5, TEXT)
    for a, b in zip(front[:4], back[:4]):
        wire.polyline([a, b], 1.5, TEXT)

    faceted = Shape()
    faceted.polygon([(6, 9), (16, 9), (16, 19), (6, 19)], FACE_SIDE)
    faceted.polygon([(6, 9), (10, 5), (20, 5), (16, 9)], FACE_LIGHT)
    faceted.polygon([(16, 9), (20, 5), (20, 15), (16, 19)], FACE_DARK)

    shaded = Shape()
    shaded.disc(13, 12, 8, FACE_DARK)
    shaded.disc(12, 11, 6, FACE_MID)
    shaded.disc(11, 9.5, 3, FACE_LIGHT)

    textured = Shape()
    for row in range(4):
        for col in range(4):
            x, y = 5 + 4 * col, 4 + 4 * row
            color = FACE_LIGHT if (row + col) % 2 == 0 else ACCENT
            textured.polygon([(x, y), (x + 4, y), (x + 4, y + 4), (x, y + 4)], color)
    return [wire, faceted, shaded, textured]


def movie():
    tags = bytearray()
    tags += tag(69, struct.pack("<I", 0x08))  # FileAttributes: ActionScript 3
    shapes = icons()
    for i, s in enumerate(shapes):
        tags += s.tag(1 + i)
    sprite_id = len(shapes) + 1
    frames = bytearray()
    for i, label in enumerate(LABELS):
        if i:
            frames += tag(28, struct.pack("<H", 1))  # RemoveObject2 at depth 1
        # PlaceObject2 with a character at depth 1, no matrix: the icon at the clip's origin.
        frames += tag(26, bytes([0x02]) + struct.pack("<HH", 1, 1 + i))
        frames += tag(43, label.encode() + b"\0")
        frames += tag(1, b"")
    frames += tag(0, b"")
    tags += tag(39, struct.pack("<HH", sprite_id, len(LABELS)) + bytes(frames))
    tags += tag(76, struct.pack("<HH", 1, sprite_id) + b"ShadingModeBtn\0")
    tags += tag(1, b"")
    tags += tag(0, b"")
    header = rect(0, tw(40), 0, tw(24)) + struct.pack("<HH", 30 << 8, 1)
    body = header + bytes(tags)
    return b"FWS" + bytes([10]) + struct.pack("<I", 8 + len(body)) + body


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    with open(argv[1], "wb") as f:
        f.write(movie())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
