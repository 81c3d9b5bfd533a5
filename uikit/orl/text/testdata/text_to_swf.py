#!/usr/bin/env python3
"""Writes a SWF movie with one DefineText2 (id 2) of "Hello, World" set in DejaVu Sans at 24 points
with fonttools' advances (glyph index = code - 0x20, the order the font tests write the font in),
then reads the tag back from the file by the published DefineText layout, independently of the
writer, and prints each stored run:
  run <x> <y> <height> <font id> <ARGB colour> <glyph count>: <index> <advance> ...
(twips). A run whose Y offset rolled over below 0 after a positive one is not stored.

usage: text_to_swf.py FONT.ttf OUT.swf
"""
import os
import struct
import sys

from fontTools.ttLib import TTFont

# The font tests' bit writer.
sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "font", "testdata"))
from font_to_swf import Bits  # noqa: E402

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
    movie += tag(69, struct.pack("<I", 0x08)) + tag(33, body) + tag(1, b"") + tag(0, b"")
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


def read(path):
    data = open(path, "rb").read()
    r = Reader(data, 8)
    n = r.ubits(5)
    for _ in range(4):
        r.sbits(n)
    r.bit = 0
    r.p += 4
    while True:
        code = r.u16()
        t, length = code >> 6, code & 0x3F
        if length == 0x3F:
            length = r.u16() | (r.u16() << 16)
        start = r.p
        if t == 33:
            break
        r.p = start + length
    r.u16()
    n = r.ubits(5)
    for _ in range(4):
        r.sbits(n)
    r.bit = 0
    for _ in range(2):  # scale, rotate
        if r.ubits(1):
            r.ubits(r.ubits(5) * 2)
    r.ubits(r.ubits(5) * 2)  # translate
    gbits, abits = r.u8(), r.u8()
    font = color = 0
    x = y = height = last_y = 0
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
        print("run %d %d %d %d %u %d:%s" % (x, y, height, font, color, count,
                                           "".join(" %d %d" % e for e in entries)))
        x += sum(a for _, a in entries)
        last_y = y


if __name__ == "__main__":
    write(sys.argv[1], sys.argv[2])
    read(sys.argv[2])
