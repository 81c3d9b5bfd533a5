#!/usr/bin/env python3
"""Writes a SWF movie with the font tests' DefineFont3 of DejaVu Sans (id 1) and one DefineText2
(id 2) of "Hello, World" set in it at 24 points with fonttools' advances (glyph index = code -
0x20, the order the font tests write the font in), then reads the tags back from the file by the
published DefineFont3 and DefineText layouts, independently of the writer, and prints each stored
run:
  run <x> <y> <height> <font id> <ARGB colour> <glyph count>: <index> <advance> ...
(twips). A run whose Y offset rolled over below 0 after a positive one is not stored.

With --lines it prints instead the lines a static text makes of the runs, in a font with layout
metrics: the text rectangle (the tag's, taking in the origin, grown by each line's far corner),
then per run its position relative to the rectangle, width, height, baseline, text position and
glyphs as (index, advance magnitude, flags 0x40 negative and 0x10 size in sixteenths, size word
with its character count):
  rect <left> <top> <right> <bottom>
  line <x> <y> <width> <height> <baseline> <text position> <count>: <index> <advance> <flags> <size> ...

usage: text_to_swf.py FONT.ttf OUT.swf [--lines]
"""
import os
import struct
import sys

from fontTools.ttLib import TTFont

# The font tests' bit writer.
sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "font", "testdata"))
from font_to_swf import Bits, font_body  # noqa: E402

HEIGHT = 480  # twips


def write(font_path, out):
    font = TTFont(font_path)
    upem = font["head"].unitsPerEm
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]

    def glyphs(text):
        return [(ord(c) - 0x20, int(round(hmtx[cmap[ord(c)]][0] * HEIGHT / upem))) for c in text]

    # (style fields, glyphs): font + colour + X + Y; colour alone (X carries on); a new line; a run
    # whose Y rolled over, which a reader drops.
    runs = [
        (dict(font=1, color=(0x20, 0x40, 0x60, 0xFF), x=40, y=560), glyphs("Hello, ")),
        (dict(color=(0xC0, 0x10, 0x10, 0x80)), glyphs("World")),
        (dict(x=40, y=1100), glyphs("Hello")),
        (dict(y=-1), glyphs("lost")),
    ]
    gbits = max(i for _, g in runs for i, _ in g).bit_length()
    abits = max(a for _, g in runs for _, a in g).bit_length() + 1
    body = bytearray(struct.pack("<H", 2))
    rect = Bits()
    rect.ubits(5, 15)
    for v in (0, 6000, 0, 1400):
        rect.sbits(15, v)
    body += rect.data
    body += bytes([0])  # MATRIX: no scale, no rotation, 0 translation bits
    body += bytes([gbits, abits])
    for style, g in runs:
        flags = 0x80 | (0x08 if "font" in style else 0) | (0x04 if "color" in style else 0)
        flags |= (0x02 if "y" in style else 0) | (0x01 if "x" in style else 0)
        body.append(flags)
        if "font" in style:
            body += struct.pack("<H", style["font"])
        if "color" in style:
            body += bytes(style["color"])
        if "x" in style:
            body += struct.pack("<h", style["x"])
        if "y" in style:
            body += struct.pack("<h", style["y"])
        if "font" in style:
            body += struct.pack("<H", HEIGHT)
        body.append(len(g))
        bits = Bits()
        for index, advance in g:
            bits.ubits(gbits, index)
            bits.sbits(abits, advance)
        body += bits.data
    body.append(0)

    def tag(t, data):
        return struct.pack("<HI", (t << 6) | 0x3F, len(data)) + bytes(data)

    frame = Bits()
    frame.ubits(5, 16)
    for v in (0, 11000, 0, 8000):
        frame.sbits(16, v)
    movie = bytes(frame.data) + struct.pack("<HH", 0x1800, 1)
    font_tag, _, _ = font_body(font_path)
    movie += tag(69, struct.pack("<I", 0x08)) + tag(75, font_tag) + tag(33, body) + tag(1, b"") + tag(0, b"")
    with open(out, "wb") as f:
        f.write(b"FWS" + bytes([10]) + struct.pack("<I", 8 + len(movie)) + movie)


class Reader:
    def __init__(self, data, pos):
        self.d, self.p, self.bit = data, pos, 0

    def u8(self):
        self.bit = 0
        v = self.d[self.p]
        self.p += 1
        return v

    def u16(self):
        return self.u8() | (self.u8() << 8)

    def s16(self):
        v = self.u16()
        return v - 0x10000 if v & 0x8000 else v

    def ubits(self, n):
        v = 0
        for _ in range(n):
            if self.bit == 0:
                self.cur = self.d[self.p]
                self.p += 1
                self.bit = 8
            self.bit -= 1
            v = (v << 1) | ((self.cur >> self.bit) & 1)
        return v

    def sbits(self, n):
        v = self.ubits(n)
        return v - (1 << n) if n and v & (1 << (n - 1)) else v


def font_descent(r, length):
    """The descent of a DefineFont3 with layout, in 1024ths of the em (the tag keeps 20 times that)."""
    start = r.p
    r.u16()
    flags = r.u8()
    r.u8()
    name_length = r.u8()
    r.p += name_length
    count = r.u16()
    wide_offsets, wide_codes = flags & 0x08, flags & 0x04
    offsets = [r.u16() | (r.u16() << 16) if wide_offsets else r.u16() for _ in range(count + 1)]
    r.p = start + 7 + name_length + offsets[-1]  # the code table
    r.p += count * (2 if wide_codes else 1)
    if not flags & 0x80:
        return None
    r.s16()
    return r.s16() / 20.0


def round_half_away(v):
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def read(path, lines):
    data = open(path, "rb").read()
    r = Reader(data, 8)
    n = r.ubits(5)
    for _ in range(4):
        r.sbits(n)
    r.bit = 0
    r.p += 4
    descents = {}
    while True:
        code = r.u16()
        t, length = code >> 6, code & 0x3F
        if length == 0x3F:
            length = r.u16() | (r.u16() << 16)
        start = r.p
        if t == 33:
            break
        if t == 75:
            font_id = r.d[start] | (r.d[start + 1] << 8)
            descents[font_id] = font_descent(r, length)
        r.p = start + length
    r.u16()
    n = r.ubits(5)
    rect = [r.sbits(n) for _ in range(4)]  # xmin, xmax, ymin, ymax
    r.bit = 0
    for _ in range(2):  # scale, rotate
        if r.ubits(1):
            r.ubits(r.ubits(5) * 2)
    r.ubits(r.ubits(5) * 2)  # translate
    gbits, abits = r.u8(), r.u8()
    font = color = 0
    x = y = height = last_y = 0
    # The writer's matrix is a translation of 0: the rectangle stays as the tag has it.
    left, right = min(rect[0], 0), max(rect[1], 0)
    top, bottom = min(rect[2], 0), max(rect[3], 0)
    out = []
    position = 0
    while True:
        flags = r.u8()
        if flags == 0:
            break
        if flags & 0x08:
            font = r.u16()
        if flags & 0x04:
            c = r.u8(), r.u8(), r.u8(), r.u8()
            color = (c[3] << 24) | (c[0] << 16) | (c[1] << 8) | c[2]
        if flags & 0x01:
            x = r.s16()
        if flags & 0x02:
            y = r.s16()
        if flags & 0x08:
            height = r.u16()
        count = r.u8()
        if count == 0:
            break
        entries = [(r.ubits(gbits), r.sbits(abits)) for _ in range(count)]
        if y < 0 and last_y > 0:
            continue
        if not lines:
            out.append("run %d %d %d %d %u %d:%s" % (x, y, height, font, color, count,
                                                    "".join(" %d %d" % e for e in entries)))
        else:
            descent = descents[font]  # the font has layout metrics
            lx, ly = round_half_away(x - left), round_half_away(y - height - top)
            width = max(0, sum(a for _, a in entries))
            line_height = round_half_away(descent * height / 1024.0 + height)
            points = height * 0.05
            sixteenths = int(points * 16)
            if points < 256 and sixteenths % 16:
                size, size_flag = 0x1000 | sixteenths, 0x10
            else:
                size, size_flag = 0x1000 | int(points), 0
            glyph_text = "".join(" %d %d %d %d" % (i, abs(a), size_flag | (0x40 if a < 0 else 0), size)
                                 for i, a in entries)
            out.append("line %d %d %d %d %d %d %d:%s" % (lx, ly, width, line_height, height, position, count,
                                                         glyph_text))
            left, top = min(left, lx + width), min(top, ly + line_height)
            right, bottom = max(right, lx + width), max(bottom, ly + line_height)
            position += count
        x += sum(a for _, a in entries)
        last_y = y
    if lines:
        out.insert(0, "rect %d %d %d %d" % (left, top, right, bottom))
    print("\n".join(out))


if __name__ == "__main__":
    write(sys.argv[1], sys.argv[2])
    read(sys.argv[2], "--lines" in sys.argv[3:])
