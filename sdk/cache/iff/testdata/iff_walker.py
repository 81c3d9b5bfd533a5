#!/usr/bin/env python3
"""An IFF walker of its own, from the format's rules, for files the stream layer writes.

    iff_walker.py <file> <4|8>

4: 8-byte headers (id, 32-bit size); 8: 16-byte headers (id, 4 reserved bytes, 64-bit size).
All numbers big-endian. Groups (FORM CAT LIST PROP and their 4 and 8 variants) hold a type and
members; the alignment inside a group is the largest of its own (2, 4 or 8 bytes) and its
parent's. A size with the top bit set is unknown: 0x..01 on files means it was patched (never
left in a finished file), 0x..02 means streamed: a plain chunk then ends with an end marker
("EOVC" and 0x80 0 0 0, or "EOVC", 4 reserved bytes, 0x80 and seven zeros) at a multiple of 4
(or 8) after its data, and a group ends with a "GEND" chunk of size 0.

Prints one line per chunk: depth dots, the id, "size=N" or "size=streamed", "type=T" for
groups, "pad=N" (zero bytes after the data, checked to be zero), "marker" for an end marker;
"GEND" lines for end chunks; then "end=N", the bytes walked. Exits 1 on anything malformed.
"""
import struct
import sys

GROUPS = {}
for family in (("FORM", "FOR4", "FOR8"), ("CAT ", "CAT4", "CAT8"), ("LIST", "LIS4", "LIS8"), ("PROP", "PRO4", "PRO8")):
    for name, mask in zip(family, (1, 3, 7)):
        GROUPS[name.encode()] = mask


class Bad(Exception):
    pass


def walk(data, at, end, mask, wide, depth, out):
    header = 16 if wide else 8
    top = 1 << (63 if wide else 31)
    while at < end:
        if end - at < header:
            raise Bad("%d bytes left at %d" % (end - at, at))
        cid = data[at:at + 4]
        size = struct.unpack(">Q", data[at + 8:at + 16])[0] if wide else struct.unpack(">I", data[at + 4:at + 8])[0]
        at += header
        if cid == b"GEND":
            out.append("." * depth + "GEND")
            return at, True
        if cid in GROUPS:
            inner = max(mask, GROUPS[cid])
            ctype = data[at:at + 4].decode("latin-1")
            if size & top:
                if size != top | 2:
                    raise Bad("group size %x at %d" % (size, at))
                out.append("." * depth + "%s size=streamed type=%s" % (cid.decode(), ctype))
                at, ended = walk(data, at + 4, len(data), inner, wide, depth + 1, out)
                if not ended:
                    raise Bad("streamed group without GEND")
                if not wide:
                    pad = (-at) & 3
                    if data[at:at + pad] != bytes(pad):
                        raise Bad("group padding")
                    at += pad
            else:
                out.append("." * depth + "%s size=%d type=%s" % (cid.decode(), size, ctype))
                stop = at + size
                walk(data, at + 4, stop, inner, wide, depth + 1, out)
                pad = (-size) & mask
                if data[stop:stop + pad] != bytes(pad):
                    raise Bad("padding after group")
                out.append("." * depth + "pad=%d" % pad)
                at = stop + pad
            continue
        name = cid.decode("latin-1")
        if size & top:
            if size != top | 2:
                raise Bad("chunk size %x" % size)
            step = 8 if wide else 4
            scan = at
            marker = b"EOVC" + (bytes(4) + b"\x80" + bytes(7) if wide else b"\x80" + bytes(3))
            while data[scan:scan + len(marker)] != marker:
                scan += step
                if scan >= len(data):
                    raise Bad("no end marker")
            out.append("." * depth + "%s size=streamed data=%d marker" % (name, scan - at))
            at = scan + len(marker)
            continue
        pad = (-size) & mask
        if data[at + size:at + size + pad] != bytes(pad):
            raise Bad("padding after %s" % name)
        out.append("." * depth + "%s size=%d pad=%d" % (name, size, pad))
        at += size + pad
    return at, False


def main():
    data = open(sys.argv[1], "rb").read()
    wide = sys.argv[2] == "8"
    out = []
    try:
        at, _ = walk(data, 0, len(data), 1, wide, 0, out)
    except Bad as e:
        print("\n".join(out))
        print("bad: %s" % e)
        sys.exit(1)
    out.append("end=%d" % at)
    print("\n".join(out))


if __name__ == "__main__":
    main()
