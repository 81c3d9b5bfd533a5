#!/usr/bin/env python3
"""A second reading of the YZR chunk layout, independent of the toolkit: walks each file given
and checks that every chunk is at least a header long, ends inside its parent, and that the
counted records (points, texture vertices, faces, smoothing groups, track keys) fill exactly the
space their chunk gives them. With --written it also checks what a file the toolkit saved must
be: no PARENT_NAME or emptied (id 0) chunk on disk, and the sub-chunks of every chunk in the
format's rank order. Prints one line per file; exits 1 at the first fault.

    walk_chunks.py [--written] file.yzr ...
"""

import struct
import sys

# Ids whose sub-chunks start right after the header.
CONTAINERS = {0x4D4D, 0x2D2D, 0x2D3D, 0x3D3D, 0x3DAA, 0x3DFF, 0xC23D, 0x8000, 0x8001, 0x8009, 0x4100,
              0x1200, 0x2100, 0x3000, 0xAFFF, 0xB000, 0xA010, 0xA020, 0xA030, 0xA040, 0xA041, 0xA042,
              0xA050, 0xA052, 0xA053, 0xA084, 0xA200, 0xA204, 0xA210, 0xA220, 0xA230, 0xA33A, 0xA33C,
              0xA33D, 0xA33E, 0xA340, 0xA342, 0xA344, 0xA346, 0xA348, 0xA34A, 0xA34C} | set(range(0xB001, 0xB008))
# Ids whose data part is a name, before their sub-chunks.
NAMED = {0x4000, 0x1100, 0x3080, 0x4181, 0xA000, 0xA300, 0xB011}
FIXED = {0x0030: 2, 0x1420: 2, 0x1430: 2, 0xB030: 2, 0x0011: 3, 0x0002: 4, 0x3D3E: 4, 0x0031: 4, 0x0100: 4,
         0x1300: 4, 0x1400: 4, 0x1410: 4, 0xB009: 4, 0xB015: 4, 0xD000: 4, 0xB008: 8, 0x4641: 10, 0x0010: 12,
         0x1500: 12, 0x4600: 12, 0xA310: 12, 0xB013: 12, 0x7001: 14, 0x2200: 16, 0x2300: 16, 0x2302: 16,
         0x3010: 16, 0x3020: 16, 0x3030: 16, 0x3040: 16, 0x3050: 16, 0x3060: 16, 0x4610: 20, 0xB014: 24,
         0x3070: 28, 0x4700: 32, 0x4160: 48}
TRACK_VALUE = {0xB020: 12, 0xB021: 16, 0xB022: 12, 0xB023: 4, 0xB024: 4, 0xB025: 12, 0xB027: 4, 0xB028: 4,
               0xB029: 0}


class Fault(Exception):
    pass


class Chunk:
    def __init__(self, cid, offset, length, data, children):
        self.id, self.offset, self.length, self.data, self.children = cid, offset, length, data, children

    def find(self, cid):
        """The first chunk of the id in this subtree, depth first."""
        pending = [self]
        while pending:
            current = pending.pop()
            if current.id == cid:
                return current
            pending.extend(reversed(current.children))
        return None

    def child(self, cid):
        return next((c for c in self.children if c.id == cid), None)


def name_end(blob, start, end):
    nul = blob.find(b"\0", start, end)
    if nul < 0:
        raise Fault("name without its NUL at %d" % start)
    return nul + 1


def data_part_end(blob, cid, start, end):
    if cid in CONTAINERS:
        return start
    if cid in NAMED:
        return name_end(blob, start, end)
    if cid == 0xB010:
        return name_end(blob, start, end) + 6
    if cid == 0xB00A:
        return name_end(blob, start + 2, end) + 4
    if cid == 0x4120:
        (count,) = struct.unpack_from("<H", blob, start)
        return start + 2 + 8 * count
    if cid in FIXED:
        return start + FIXED[cid]
    return end


def check_records(blob, cid, start, end):
    size = end - start
    if cid in (0x4110, 0x4140, 0x4111):
        (count,) = struct.unpack_from("<H", blob, start)
        if 2 + count * {0x4110: 12, 0x4140: 8, 0x4111: 2}[cid] != size:
            raise Fault("chunk %04X of %d bytes holds %d records" % (cid, size, count))
    elif cid == 0x4150 and size % 4:
        raise Fault("smoothing groups of %d bytes" % size)
    elif cid in TRACK_VALUE:
        _, _, _, keys = struct.unpack_from("<HIII", blob, start)
        at = start + 14
        for _ in range(keys):
            _, flags = struct.unpack_from("<IH", blob, at)
            at += 6 + 4 * bin(flags & 0x1F).count("1") + TRACK_VALUE[cid]
        if at != end:
            raise Fault("track %04X: its %d keys end at %d, the chunk at %d" % (cid, keys, at, end))


def walk(blob):
    """The chunk tree of the bytes, without recursion."""
    if len(blob) < 6:
        raise Fault("file shorter than a header")
    cid, length = struct.unpack_from("<HI", blob, 0)
    if length != len(blob):
        raise Fault("root length %d, file %d bytes" % (length, len(blob)))
    root = Chunk(cid, 0, length, b"", [])
    pending = [(root, 0, length)]
    count, depth = 1, 1
    while pending:
        parent, offset, end = pending.pop()
        children_at = data_part_end(blob, parent.id, offset + 6, end)
        if children_at > end:
            raise Fault("chunk %04X at %d: data part passes its end" % (parent.id, offset))
        parent.data = blob[offset + 6:children_at]
        check_records(blob, parent.id, offset + 6, children_at)
        at = children_at
        while at < end:
            if end - at < 6:
                raise Fault("%d stray bytes at %d" % (end - at, at))
            cid, length = struct.unpack_from("<HI", blob, at)
            if length < 6 or at + length > end:
                raise Fault("chunk %04X at %d of length %d passes its parent's end %d" % (cid, at, length, end))
            child = Chunk(cid, at, length, b"", [])
            parent.children.append(child)
            pending.append((child, at, at + length))
            count += 1
            at += length
    return root, count


# The format's canonical order of sub-chunks: a higher rank comes first; ids without a rank
# (0) follow in the order they were added.
RANK = {0x0000: 35, 0x2D2D: 34, 0x2D3D: 33, 0x4D4D: 32, 0x0002: 31, 0x3D3D: 30, 0xB000: 29, 0x0011: 28,
        0x0012: 27, 0x3D3E: 26, 0xAFFF: 25, 0xB00A: 24, 0x0100: 23, 0x7001: 22, 0x1400: 21, 0x1420: 20,
        0x1450: 19, 0x1460: 18, 0x1500: 17, 0x2100: 16, 0x1200: 15, 0x1100: 14, 0x1300: 13, 0x1101: 12,
        0x1201: 12, 0x1301: 12, 0x2200: 11, 0x2302: 10, 0x2300: 9, 0x3000: 8, 0x4000: 7, 0xB008: 6,
        0xB009: 5, 0xB002: 4, 0xB003: 4, 0xB004: 4, 0xB006: 4, 0xB007: 4, 0xB001: 3, 0x4100: 2, 0x4600: 2,
        0x4700: 2, 0x4010: 1}


def check_written(root):
    pending = [root]
    while pending:
        chunk = pending.pop()
        if chunk.id in (0x80F0, 0x0000):
            raise Fault("chunk %04X at %d must not be on disk" % (chunk.id, chunk.offset))
        ranks = [RANK.get(c.id, 0) for c in chunk.children]
        for before, after, child in zip(ranks, ranks[1:], chunk.children[1:]):
            if after > before:
                raise Fault("chunk %04X at %d comes after a chunk of lower rank" % (child.id, child.offset))
        pending.extend(chunk.children)


def main():
    status = 0
    written = "--written" in sys.argv[1:]
    for path in [a for a in sys.argv[1:] if a != "--written"]:
        with open(path, "rb") as f:
            blob = f.read()
        if not path.endswith(".yzr"):
            continue
        try:
            root, count = walk(blob)
            if written:
                check_written(root)
            print("%s: %d chunks, %d bytes" % (path, count, len(blob)))
        except Fault as fault:
            print("%s: %s" % (path, fault))
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
