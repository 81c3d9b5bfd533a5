#!/usr/bin/env python3
# An independent reading of a timeline's display list, from the public SWF file format's rules
# for PlaceObject2 (26) and RemoveObject2 (28): the file holds tag records (ShowFrame ends each
# frame); every frame's display list is printed after its tags ran, one line per frame:
#   frame <n>: <depth>:<character>:<x translation> ...   (depths ascending)
# PlaceObject2 with a character and without the move flag places it at the depth; with the move
# flag it replaces the character at the depth; without a character it moves the object there. A
# matrix sets the translation; RemoveObject2 empties the depth.
# The file is either bare tag records or a whole uncompressed SWF file ("FWS"), whose main
# timeline is read; the tags of a DefineSprite (39) are its own and are skipped with it.
import sys


class Bits:
    def __init__(self, data):
        self.data, self.pos, self.bit = data, 0, 0

    def ubits(self, n):
        v = 0
        for _ in range(n):
            byte = self.data[self.pos] if self.pos < len(self.data) else 0
            v = (v << 1) | ((byte >> (7 - self.bit)) & 1)
            self.bit += 1
            if self.bit == 8:
                self.bit, self.pos = 0, self.pos + 1
        return v

    def sbits(self, n):
        v = self.ubits(n)
        if n and v & (1 << (n - 1)):
            v -= 1 << n
        return v

    def align(self):
        if self.bit:
            self.bit, self.pos = 0, self.pos + 1

    def u8(self):
        self.align()
        v = self.data[self.pos] if self.pos < len(self.data) else 0
        self.pos += 1
        return v

    def u16(self):
        return self.u8() | (self.u8() << 8)

    def matrix(self):
        self.align()
        if self.ubits(1):
            n = self.ubits(5)
            self.sbits(n)
            self.sbits(n)
        if self.ubits(1):
            n = self.ubits(5)
            self.sbits(n)
            self.sbits(n)
        n = self.ubits(5)
        tx = self.sbits(n)
        self.sbits(n)
        return tx


def main():
    data = open(sys.argv[1], "rb").read()
    pos, frame, table = 0, 0, {}
    if data[:3] == b"FWS":
        # Header: signature, version, length; then the frame RECT (5-bit size, four fields,
        # byte aligned), the frame rate and the frame count.
        nbits = data[8] >> 3
        pos = 8 + (5 + 4 * nbits + 7) // 8 + 4
    while pos + 2 <= len(data):
        code = data[pos] | (data[pos + 1] << 8)
        pos += 2
        kind, length = code >> 6, code & 0x3F
        if length == 0x3F:
            length = int.from_bytes(data[pos:pos + 4], "little")
            pos += 4
        body = data[pos:pos + length]
        pos += length
        if kind == 1:
            print("frame %d:%s" % (frame, "".join(" %d:%d:%d" % (d, table[d][0], table[d][1]) for d in sorted(table))))
            frame += 1
        elif kind == 26:
            b = Bits(body)
            flags = b.u8()
            depth = b.u16()
            char = b.u16() if flags & 0x02 else None
            tx = b.matrix() if flags & 0x04 else None
            if char is not None and not flags & 0x01:
                table[depth] = [char, tx or 0]
            elif depth in table:
                if char is not None:
                    table[depth][0] = char
                if tx is not None:
                    table[depth][1] = tx
        elif kind == 28:
            table.pop(Bits(body).u16(), None)
    return 0


if __name__ == "__main__":
    sys.exit(main())
