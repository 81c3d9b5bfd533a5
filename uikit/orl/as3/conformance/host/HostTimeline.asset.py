#!/usr/bin/env python3
"""Writes the timeline assets HostTimeline.hx binds with @:bind, from the public SWF format (what
haxe cannot write: timelines and frame labels). Two symbols with classes (SymbolClass):
  Child  a one-frame sprite showing a 20 x 20 pixel square;
  Clip   a two-frame sprite whose first frame places a Child named "c" at depth 1, its frames
         labelled "first" and "second".
Usage: HostTimeline.asset.py <output.swf>"""
import struct
import sys


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def ub(self, n, v):
        for i in range(n - 1, -1, -1):
            self.acc = (self.acc << 1) | ((v >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                self.acc = self.count = 0

    def sb(self, n, v):
        self.ub(n, v & ((1 << n) - 1))

    def flush(self):
        if self.count:
            self.out.append(self.acc << (8 - self.count))
            self.acc = self.count = 0
        return bytes(self.out)


def signed_bits(*values):
    n = 1
    for v in values:
        while not (-(1 << (n - 1)) <= v < (1 << (n - 1))):
            n += 1
    return n


def rect(x1, x2, y1, y2):
    b = Bits()
    n = signed_bits(x1, x2, y1, y2)
    b.ub(5, n)
    for v in (x1, x2, y1, y2):
        b.sb(n, v)
    return b.flush()


def tag(code, body=b""):
    if len(body) < 63:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def square_shape(shape_id, size):
    body = struct.pack("<H", shape_id) + rect(0, size, 0, size)
    body += bytes([1, 0x00, 0x33, 0x66, 0x99])  # one solid fill
    body += bytes([0])  # no line styles
    b = Bits()
    b.ub(4, 1)  # fill bits
    b.ub(4, 0)  # line bits
    # style change: move to (0, 0), fill style 1 on the left
    b.ub(1, 0)
    b.ub(5, 0b00101)
    b.ub(5, 1)
    b.sb(1, 0)
    b.sb(1, 0)
    b.ub(1, 1)
    for vertical, delta in ((0, size), (1, size), (0, -size), (1, -size)):
        n = signed_bits(delta)
        b.ub(1, 1)  # edge
        b.ub(1, 1)  # straight
        b.ub(4, n - 2)
        b.ub(1, 0)  # not general
        b.ub(1, vertical)
        b.sb(n, delta)
    b.ub(6, 0)  # end of shape
    return tag(2, body + b.flush())


def place(depth, character, name=None):
    flags = 0x02 | (0x20 if name else 0)
    body = struct.pack("<BHH", flags, depth, character)
    if name:
        body += name.encode() + b"\0"
    return tag(26, body)


def label(text):
    return tag(43, text.encode() + b"\0")


def sprite(sprite_id, frames, control):
    return tag(39, struct.pack("<HH", sprite_id, frames) + control)


def main(path):
    show = tag(1)
    body = tag(69, struct.pack("<I", 0x08))  # scripts are ActionScript 3
    body += square_shape(1, 400)
    body += sprite(2, 1, place(1, 1) + show + tag(0))  # Child
    body += sprite(3, 2, place(1, 2, "c") + label("first") + show + label("second") + show + tag(0))  # Clip
    names = [(2, "Child"), (3, "Clip")]
    symbols = struct.pack("<H", len(names))
    for character, name in names:
        symbols += struct.pack("<H", character) + name.encode() + b"\0"
    body += tag(76, symbols)
    body += show + tag(0)
    header = rect(0, 4000, 0, 3000) + struct.pack("<HH", 24 << 8, 1)
    data = header + body
    with open(path, "wb") as f:
        f.write(b"FWS" + bytes([10]) + struct.pack("<I", 8 + len(data)) + data)


if __name__ == "__main__":
    main(sys.argv[1])
