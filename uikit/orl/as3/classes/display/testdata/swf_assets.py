"""Library movies for the display classes' haxe cases, written from the public SWF format with the
standard library only (what haxe cannot write: timelines, frame labels, exported symbols). A
case's assets.py imports this module and calls movie() with its tags."""
import struct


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


def rect_shape(shape_id, width, height, rgb):
    """DefineShape of a width x height pixel rectangle at (0, 0) filled with 0xRRGGBB."""
    w, h = width * 20, height * 20
    body = struct.pack("<H", shape_id) + rect(0, w, 0, h)
    body += bytes([1, 0x00, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF])  # one solid fill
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
    for vertical, delta in ((0, w), (1, h), (0, -w), (1, -h)):
        n = signed_bits(delta)
        b.ub(1, 1)  # edge
        b.ub(1, 1)  # straight
        b.ub(4, n - 2)
        b.ub(1, 0)  # not general
        b.ub(1, vertical)
        b.sb(n, delta)
    b.ub(6, 0)  # end of shape
    return tag(2, body + b.flush())


def place(depth, character, name=None, replace=False):
    """PlaceObject2 of a character at a depth; replace=True swaps the character already there."""
    flags = 0x02 | (0x01 if replace else 0) | (0x20 if name else 0)
    body = struct.pack("<BHH", flags, depth, character)
    if name:
        body += name.encode() + b"\0"
    return tag(26, body)


def show():
    return tag(1)


def lossless_image(image_id, width, height, argb):
    """DefineBitsLossless2 of a width x height image of one 0xAARRGGBB colour (stored premultiplied,
    as the format keeps colour under alpha)."""
    import zlib
    a = (argb >> 24) & 0xFF
    r, g, b = [((argb >> s) & 0xFF) * a // 255 for s in (16, 8, 0)]
    pixels = bytes([a, r, g, b]) * (width * height)
    return tag(36, struct.pack("<HBHH", image_id, 5, width, height) + zlib.compress(pixels))


def label(text):
    return tag(43, text.encode() + b"\0")


def sprite(sprite_id, frames, control):
    return tag(39, struct.pack("<HH", sprite_id, frames) + control + tag(0))


def symbols(names):
    """SymbolClass of (character, class name) pairs."""
    body = struct.pack("<H", len(names))
    for character, name in names:
        body += struct.pack("<H", character) + name.encode() + b"\0"
    return tag(76, body)


def movie(path, tags, width=400, height=300):
    """An ActionScript 3 movie of one frame holding the tags, written to path."""
    body = tag(69, struct.pack("<I", 0x08)) + b"".join(tags) + show() + tag(0)
    data = rect(0, width * 20, 0, height * 20) + struct.pack("<HH", 24 << 8, 1) + body
    with open(path, "wb") as f:
        f.write(b"FWS" + bytes([10]) + struct.pack("<I", 8 + len(data)) + data)
