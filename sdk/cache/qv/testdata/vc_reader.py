#!/usr/bin/env python3
"""A reader of cache data files of its own, from the layout alone.

    vc_reader.py <file> <4|8>

4: "vc" files (FOR4 groups, 8-byte chunk headers: id, 32-bit size, data padded to 4 bytes);
8: "vcx" files (FOR8 groups, 16-byte headers: id, 4 reserved bytes, 64-bit size, padded to 8).
Top-level groups follow each other at 2-byte alignment.
All numbers big-endian. The file is a "CACH" group (VRSN text with its NUL, STIM, ETIM), then
one "PVCH" group per stored time (TIME, then per channel CHNM, SIZE and an array chunk). Text
chunks hold UTF-8 ending in a NUL (and, written with an unknown size, the zeros padding them).

Prints "CACH <version> <start> <end>", then per time group "PVCH", "TIME <t>" and per channel
"<name> <count> <array id> <values...>" (doubles as %.17g, floats as %.9g, integers as %d).
Exits 1 on anything malformed: sizes that do not fit, a SIZE that disagrees with its array,
non-zero padding.
"""
import struct
import sys

ARRAYS = {b"DBLA": (">d", 1, "%.17g"), b"DVCA": (">d", 3, "%.17g"), b"FBCA": (">f", 1, "%.9g"),
          b"FVCA": (">f", 3, "%.9g"), b"INTA": (">i", 1, "%d")}


class Bad(Exception):
    pass


def chunks(data, at, end, wide, mask):
    header = 16 if wide else 8
    while at < end:
        if end - at < header:
            raise Bad("short header at %d" % at)
        cid = data[at:at + 4]
        size = struct.unpack(">Q", data[at + 8:at + 16])[0] if wide else struct.unpack(">I", data[at + 4:at + 8])[0]
        body = at + header
        if body + size > end:
            raise Bad("%s of %d bytes at %d does not fit" % (cid, size, at))
        pad = (-size) & mask
        if data[body + size:body + size + pad] != bytes(pad):
            raise Bad("padding after %s" % cid)
        yield cid, data[body:body + size]
        at = body + size + pad


def text(body):
    """A text chunk: UTF-8 up to its NUL; chunks of unknown size at writing keep their padding."""
    if b"\0" not in body:
        raise Bad("text without NUL")
    return body[:body.index(b"\0")].decode()


def main():
    data = open(sys.argv[1], "rb").read()
    wide = sys.argv[2] == "8"
    group = b"FOR8" if wide else b"FOR4"
    out = []
    try:
        for n, (cid, body) in enumerate(chunks(data, 0, len(data), wide, 1)):
            if cid != group:
                raise Bad("top-level %s" % cid)
            kind, members = body[:4], list(chunks(body, 4, len(body), wide, 7 if wide else 3))
            if n == 0:
                if kind != b"CACH" or [m[0] for m in members] != [b"VRSN", b"STIM", b"ETIM"]:
                    raise Bad("header group")
                out.append("CACH %s %d %d" % (text(members[0][1]), struct.unpack(">i", members[1][1])[0],
                                               struct.unpack(">i", members[2][1])[0]))
                continue
            if kind != b"PVCH":
                raise Bad("group of type %s" % kind)
            out.append("PVCH")
            i = 0
            if members and members[0][0] == b"TIME":
                out.append("TIME %d" % struct.unpack(">i", members[0][1])[0])
                i = 1
            while i < len(members):
                (c, name), (s, size), (a, array) = members[i:i + 3]
                if c != b"CHNM" or s != b"SIZE" or a not in ARRAYS:
                    raise Bad("channel entry %s %s %s" % (c, s, a))
                fmt, per, show = ARRAYS[a]
                count = struct.unpack(">I", size)[0]
                width = struct.calcsize(fmt)
                if len(array) != count * per * width:
                    raise Bad("SIZE %d against %d bytes" % (count, len(array)))
                values = [struct.unpack(fmt, array[k:k + width])[0] for k in range(0, len(array), width)]
                out.append(" ".join([text(name), str(count), a.decode()] + [show % v for v in values]))
                i += 3
    except (Bad, ValueError, struct.error) as e:
        print("\n".join(out))
        print("bad: %s" % e)
        sys.exit(1)
    print("\n".join(out))


if __name__ == "__main__":
    main()
