#!/usr/bin/env python3
"""Reads a binary version-5 native file apart from the SDK, from the record layout alone:

  file    = 27-byte magic ("Morvane ZNX Binary  ", 0, 0x1A, 0, u32 header version) then records
  record  = u32 end offset, u32 value count, u32 value-list length, u8 name length, name,
            values, nested records, and a 13-byte null record when it has nested records
  value   = type byte then payload: I i32, D f64, F f32, L i64, Y i16, C/B u8, S and R u32
            length and bytes (a stored "B\\0\\1A" reads "A::B")

Usage: walk_v5_binary.py file.znx [field path ...]. Without paths it prints the tree of the
first section and of the Summary section; with paths ("Model=Model::body/Shape/Indexes") it
prints the values of each path's first match, one line each."""

import struct
import sys


def read_value(data, at):
    kind = chr(data[at])
    at += 1
    fixed = {"I": "<i", "D": "<d", "F": "<f", "L": "<q", "Y": "<h", "C": "<B", "B": "<B"}
    if kind in fixed:
        size = struct.calcsize(fixed[kind])
        return struct.unpack_from(fixed[kind], data, at)[0], at + size
    if kind in "SR":
        (length,) = struct.unpack_from("<I", data, at)
        raw = data[at + 4:at + 4 + length]
        if kind == "S":
            text = raw.decode("latin-1")
            if "\x00\x01" in text:
                name, space = text.split("\x00\x01", 1)
                text = space + "::" + name
            return text, at + 4 + length
        return "raw:%d" % length, at + 4 + length
    raise ValueError("unknown value type %r at %d" % (kind, at - 1))


def read_record(data, at):
    end, count, list_length, name_length = struct.unpack_from("<IIIB", data, at)
    if end == 0:
        return None, at + 13
    name = data[at + 13:at + 13 + name_length].decode("latin-1")
    pos = at + 13 + name_length
    values = []
    for _ in range(count):
        value, pos = read_value(data, pos)
        values.append(value)
    children = []
    while pos < end:
        child, pos = read_record(data, pos)
        if child is None:
            break
    # pos now sits after the null record, or at end for a record without children
        children.append(child)
    return (name, values, children), end


def read_section(data, at):
    records = []
    while at + 13 <= len(data):
        record, at = read_record(data, at)
        if record is None:
            break
        records.append(record)
    return records


def show(records, depth=0):
    for name, values, children in records:
        text = " ".join(str(v) for v in values[:16])
        print("%s%s: %s" % ("  " * depth, name, text))
        show(children, depth + 1)


def find(records, path):
    step, _, rest = path.partition("/")
    name, _, wanted = step.partition("=")
    for record in records:
        if record[0] == name and (not wanted or (record[1] and str(record[1][0]) == wanted)):
            return record if not rest else find(record[2], rest)
    return None


def main():
    data = open(sys.argv[1], "rb").read()
    assert data[:20] == b"Morvane ZNX Binary  " and data[21] == 0x1A, "not a binary native file"
    first = read_section(data, 27)
    summary_at = data.find(b"\x07Summary")
    summary = read_section(data, summary_at - 12) if summary_at > 0 else []
    if len(sys.argv) == 2:
        show(first)
        print("-- Summary section")
        show(summary)
        return
    for path in sys.argv[2:]:
        record = find(summary if path.startswith("Summary") else first, path)
        print("%s -> %s" % (path, " ".join(str(v) for v in record[1]) if record else "<none>"))


if __name__ == "__main__":
    main()
