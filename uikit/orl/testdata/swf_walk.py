#!/usr/bin/env python3
"""An independent walker of SWF files, written from the public SWF file format with Python's
standard library alone, for the loader's tests to compare against.

  swf_walk.py walk FILE
      prints the header and the tag records of FILE (FWS, CWS, ORL or CZL; compressed bodies are
      inflated with Python's zlib).
  swf_walk.py forms FILE OUTDIR
      FILE is plain (FWS or ORL). Adds a 62-byte and a 63-byte Metadata tag (tag 77) in front of
      the End tag, writes OUTDIR/plain.swf and OUTDIR/compressed.swf (CWS or CZL, deflated with
      Python's zlib), and prints the walk of the plain form.

The printed lines:
  header MAGIC VERSION LENGTH XMIN XMAX YMIN YMAX RATE COUNT
  tag TYPE OFFSET LENGTH DATAOFFSET     (offsets in the uncompressed file)
"""

import struct
import sys
import zlib


class Bits:
    def __init__(self, data, pos):
        self.data = data
        self.pos = pos
        self.bit = 0

    def ubits(self, n):
        value = 0
        for _ in range(n):
            byte = self.data[self.pos] if self.pos < len(self.data) else 0
            value = (value << 1) | ((byte >> (7 - self.bit)) & 1)
            self.bit += 1
            if self.bit == 8:
                self.bit = 0
                self.pos += 1
        return value

    def sbits(self, n):
        value = self.ubits(n)
        if n and value & (1 << (n - 1)):
            value -= 1 << n
        return value

    def aligned(self):
        return self.pos + (1 if self.bit else 0)


def uncompressed(data):
    magic = data[:3]
    if magic in (b"CWS", b"CZL"):
        return data[:8] + zlib.decompress(data[8:])
    if magic in (b"FWS", b"ORL"):
        return data
    raise SystemExit("not a SWF file")


def walk(data):
    """The header values and the tag records (type, offset, length, data offset)."""
    magic = data[:3].decode("ascii")
    version = data[3]
    (length,) = struct.unpack_from("<I", data, 4)
    body = uncompressed(data)
    bits = Bits(body, 8)
    n = bits.ubits(5)
    rect = [bits.sbits(n) for _ in range(4)]
    pos = bits.aligned()
    rate, count = struct.unpack_from("<HH", body, pos)
    pos += 4
    header = [magic, version, length] + rect + [rate, count]
    tags = []
    while pos + 2 <= len(body):
        (code,) = struct.unpack_from("<H", body, pos)
        tag_type, tag_length, data_offset = code >> 6, code & 0x3F, pos + 2
        if tag_length == 0x3F:
            (tag_length,) = struct.unpack_from("<I", body, pos + 2)
            data_offset = pos + 6
        tags.append((tag_type, pos, tag_length, data_offset))
        pos = data_offset + tag_length
        if tag_type == 0:
            break
    return header, tags


def tag_record(tag_type, payload):
    if len(payload) < 63:
        return struct.pack("<H", (tag_type << 6) | len(payload)) + payload
    return struct.pack("<HI", (tag_type << 6) | 0x3F, len(payload)) + payload


def forms(path, outdir):
    data = open(path, "rb").read()
    if data[:3] not in (b"FWS", b"ORL"):
        raise SystemExit("forms wants a plain file")
    _, tags = walk(data)
    end = tags[-1]
    if end[0] != 0:
        raise SystemExit("the file does not end with an End tag")
    metadata = b"".join(tag_record(77, bytes(ord("A") + i % 26 for i in range(n))) for n in (62, 63))
    body = data[8:end[1]] + metadata + data[end[1]:]
    plain = data[:4] + struct.pack("<I", 8 + len(body)) + body
    compressed_magic = b"CWS" if data[:3] == b"FWS" else b"CZL"
    compressed = compressed_magic + plain[3:8] + zlib.compress(body, 9)
    with open(outdir + "/plain.swf", "wb") as f:
        f.write(plain)
    with open(outdir + "/compressed.swf", "wb") as f:
        f.write(compressed)
    return walk(plain)


def main(argv):
    if len(argv) == 3 and argv[1] == "walk":
        header, tags = walk(open(argv[2], "rb").read())
    elif len(argv) == 4 and argv[1] == "forms":
        header, tags = forms(argv[2], argv[3])
    else:
        raise SystemExit(__doc__)
    print("header " + " ".join(str(v) for v in header))
    for tag in tags:
        print("tag %d %d %d %d" % tag)


if __name__ == "__main__":
    main(sys.argv)
