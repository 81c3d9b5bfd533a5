"""Writes the library movie of the symbols case from the public SWF format, with the standard
library only: a four-pointed star as a DefineShape3 inside a DefineSprite that SymbolClass exports
as "Star". The star's points, in pixels: (50,0) (60,40) (100,50) (60,60) (50,100) (40,60) (0,50)
(40,40), filled red."""
import struct
import sys

STAR = [(50, 0), (60, 40), (100, 50), (60, 60), (50, 100), (40, 60), (0, 50), (40, 40)]


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = self.n = 0

    def signed(self, value, count):
        self.put(value & ((1 << count) - 1), count)

    def align(self):
        if self.n:
            self.put(0, 8 - self.n)
        return bytes(self.out)


def signed_bits(*values):
    need = 1
    for v in values:
        while not (-(1 << (need - 1)) <= v < (1 << (need - 1))):
            need += 1
    return need


def rect(xmin, xmax, ymin, ymax):
    b = Bits()
    n = signed_bits(xmin, xmax, ymin, ymax)
    b.put(n, 5)
    for v in (xmin, xmax, ymin, ymax):
        b.signed(v, n)
    return b.align()


def tag(code, body):
    if len(body) < 63:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 63, len(body)) + body


def star_shape(shape_id):
    twips = [(x * 20, y * 20) for x, y in STAR]
    body = struct.pack("<H", shape_id) + rect(0, 2000, 0, 2000)
    body += bytes([1, 0x00, 0xFF, 0x00, 0x00, 0xFF])  # one solid fill, red, opaque
    body += bytes([0])  # no line styles
    b = Bits()
    b.put(1, 4)  # fill bits
    b.put(0, 4)  # line bits
    x0, y0 = twips[0]
    n = signed_bits(x0, y0)
    b.put(0, 1)  # style change
    b.put(0b00011, 5)  # fill style 1 and move to
    b.put(n, 5)
    b.signed(x0, n)
    b.signed(y0, n)
    b.put(1, 1)  # fill style 1
    points = twips[1:] + [twips[0]]
    x, y = x0, y0
    for px, py in points:
        dx, dy = px - x, py - y
        n = max(signed_bits(dx, dy), 2)
        b.put(1, 1)  # edge
        b.put(1, 1)  # straight
        b.put(n - 2, 4)
        b.put(1, 1)  # general line
        b.signed(dx, n)
        b.signed(dy, n)
        x, y = px, py
    b.put(0, 6)  # end of shape
    body += b.align()
    return tag(32, body)


def main(path):
    tags = star_shape(1)
    sprite = struct.pack("<HH", 2, 1) + tag(26, bytes([0x02]) + struct.pack("<HH", 1, 1)) + tag(1, b"") + tag(0, b"")
    tags += tag(39, sprite)
    tags += tag(76, struct.pack("<HH", 1, 2) + b"Star\0")
    tags += tag(1, b"") + tag(0, b"")
    # 400 x 300, the stage of the movie that merges this library (its header comes from here).
    body = rect(0, 8000, 0, 6000) + struct.pack("<HH", 24 << 8, 1) + tags
    data = b"FWS" + bytes([10]) + struct.pack("<I", 8 + len(body)) + body
    open(path, "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1])
