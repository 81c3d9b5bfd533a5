#!/usr/bin/env python3
"""IFF files built with struct from the format's rules, for the stream layer's readers.

    iff_fixtures.py <folder>

Numbers are big-endian. 8-byte headers hold an id and a 32-bit size; 16-byte ones (the FOR8
family's files) an id, 4 reserved bytes and a 64-bit size.
"""
import os
import struct
import sys


def chunk(cid, data, size=None, mask=3):
    size = len(data) if size is None else size
    return cid + struct.pack(">I", size) + data + bytes((-len(data)) & mask)


def chunk8(cid, data, size=None, reserved=b"\0\0\0\0", mask=7):
    size = len(data) if size is None else size
    return cid + reserved + struct.pack(">Q", size) + data + bytes((-len(data)) & mask)


def group(cid, ctype, members, size=None):
    body = ctype + b"".join(members)
    return cid + struct.pack(">I", len(body) if size is None else size) + body


def group8(cid, ctype, members, size=None, reserved=b"\0\0\0\0"):
    body = ctype + b"".join(members)
    return cid + reserved + struct.pack(">Q", len(body) if size is None else size) + body


MARKER = b"EOVC\x80\0\0\0"
GEND = b"GEND\0\0\0\0"


def main():
    folder = sys.argv[1]
    files = {
        # A group of size 0 ends at its GEND chunk; its size is then 4 + 16 + 8.
        "unknown_group.iff": group(b"FOR4", b"TEST", [chunk(b"ABCD", b"hello"), GEND], size=0),
        # The reserved bytes of 16-byte headers are ignored.
        "reserved_bytes8.iff": group8(b"FOR8", b"TEST", [chunk8(b"ABCD", b"hello", reserved=b"\xde\xad\xbe\xef")],
                                      reserved=b"\xff\xff\xff\xff"),
        "too_big.iff": group(b"FOR4", b"TEST", [b"ABCD" + struct.pack(">I", 100) + bytes(12)]),
        "ordinary_top.iff": chunk(b"ABCD", b"data"),
        "prop_in_form.iff": group(b"FORM", b"TEST", [group(b"PROP", b"INNR", [])]),
        "prop_in_list.iff": group(b"LIST", b"TEST", [group(b"PROP", b"INNR", [chunk(b"ABCD", b"ab", mask=1)]),
                                                     group(b"FORM", b"INNR", [])]),
        "for9.iff": group(b"FOR4", b"TEST", [group(b"FOR9", b"INNR", [])]),
        "forx.iff": group(b"FOR4", b"TEST", [chunk(b"FORX", b"data")]),
        "forx_top.iff": chunk(b"FORX", b"data"),
        "path.iff": group(b"FOR4", b"TEST", [chunk(b"PATH", b"data")]),
        "incl.iff": group(b"FOR4", b"TEST", [chunk(b"INCL", b"data")]),
        "five_left.iff": group(b"FOR4", b"TEST", [b"ABCDE"]) + bytes(3),
        # Streamed, as written to a pipe: unknown sizes, an end marker after the chunk, GEND.
        "streamed.iff": b"FOR4" + struct.pack(">I", 0x80000002) + b"TEST" + b"ABCD" + struct.pack(">I", 0x80000002) +
                        b"hello" + bytes(3) + MARKER + chunk(b"EFGH", b"xyz!") + GEND,
        # A group whose GEND comes before its declared end.
        "early_gend.iff": group(b"FOR4", b"TEST", [chunk(b"ABCD", b"data"), GEND, bytes(8)]),
        "nested.iff": group(b"CAT4", b"TEST", [group(b"FOR4", b"ONE ", [chunk(b"ABCD", b"12345")]),
                                               group(b"FOR4", b"TWO ", [chunk(b"EFGH", b"")])]),
        "nested8.iff": group8(b"CAT8", b"TEST", [group8(b"FOR8", b"ONE ", [chunk8(b"ABCD", b"12345")]),
                                                 group8(b"FOR8", b"TWO ", [chunk8(b"EFGH", b"")])]),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
