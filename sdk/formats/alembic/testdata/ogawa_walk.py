"""Reads an Ogawa archive back for the fixture writer's self-check, from the byte layout alone:
every offset and size is checked against the file, groups may not reach themselves, and every
sample block's key is checked against its payload.

    walk(data) -> {"meta", "library_version", "time_samplings", "objects": {path: {...}},
                   "counts": {"groups", "data"}}   (blocks visited, shared ones each time)

Each object holds "meta", "children" (names in order) and "props": {"a/b/c": record}, where a
record has "kind" (compound, scalar, array), "pod", "extent", "n", "ts", "meta", "constant",
"first", "last" and "samples" (n pairs of payload bytes and dims tuple or None).
"""

import struct

from ogawa_layout import murmur3_x64_128

MAX_DEPTH = 256


class WalkError(Exception):
    pass


def need(cond, what):
    if not cond:
        raise WalkError(what)


class Blocks:
    def __init__(self, data):
        self.data = data
        self.size = len(data)
        self.groups = 0
        self.data_blocks = 0
        self.path = set()

    def u64(self, off):
        need(0 <= off and off + 8 <= self.size, "u64 at %d past the end" % off)
        return struct.unpack_from("<Q", self.data, off)[0]

    def group(self, ref):
        """Child references of a group reference (an empty list for the empty group)."""
        need(not ref >> 63, "a data reference where a group is expected")
        if ref == 0:
            return []
        need(ref >= 16, "group offset %d inside the header" % ref)
        n = self.u64(ref)
        need(n <= (self.size - ref - 8) // 8, "group at %d claims %d children" % (ref, n))
        self.groups += 1
        return list(struct.unpack_from("<%dQ" % n, self.data, ref + 8))

    def blob(self, ref):
        need(ref >> 63, "a group reference where data is expected")
        off = ref & ~(1 << 63)
        if off == 0:
            return b""
        need(off >= 16, "data offset %d inside the header" % off)
        n = self.u64(off)
        need(n <= self.size - off - 8, "data at %d claims %d bytes" % (off, n))
        self.data_blocks += 1
        return self.data[off + 8:off + 8 + n]

    def enter(self, ref):
        need(ref not in self.path, "group at %d reaches itself" % ref)
        need(len(self.path) < MAX_DEPTH, "groups nested too deep")
        self.path.add(ref)

    def leave(self, ref):
        self.path.discard(ref)


class Cursor:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        need(self.pos + n <= len(self.data), "record runs past its block")
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def unpack(self, fmt):
        v = struct.unpack(fmt, self.take(struct.calcsize(fmt)))
        return v[0] if len(v) == 1 else v

    def hint(self, h):
        return self.unpack(("<B", "<H", "<I")[h])

    def left(self):
        return len(self.data) - self.pos


def parse_time_samplings(raw):
    cur = Cursor(raw)
    out = []
    while cur.left():
        count, tpc, n = cur.unpack("<IdI")
        need(n >= 1, "time sampling with no stored time")
        times = list(cur.unpack("<%dd" % n)) if n > 1 else [cur.unpack("<d")]
        need(all(b > a for a, b in zip(times, times[1:])), "stored times not increasing")
        out.append((count, tpc, times))
    need(out, "no time sampling")
    return out


def parse_metadata_table(raw):
    cur = Cursor(raw)
    entries = [""]
    while cur.left():
        n = cur.unpack("<B")
        entries.append(cur.take(n).decode("utf-8"))
    need(len(entries) <= 255, "more than 254 metadata entries")
    return entries


def metadata_text(cur, midx, table, length_fmt):
    if midx == 255:
        n = cur.unpack(length_fmt) if isinstance(length_fmt, str) else cur.hint(length_fmt)
        return cur.take(n).decode("utf-8")
    need(midx < len(table), "metadata index %d past the table" % midx)
    return table[midx]


def slot_of(i, n, const, first, last):
    if const or i < first:
        return 0
    if i >= last:
        return last - first + 1
    return i - first + 1


def read_sample(blocks, ref):
    raw = blocks.blob(ref)
    if not raw:
        return b""
    need(len(raw) >= 16, "sample block of %d bytes" % len(raw))
    key, payload = raw[:16], raw[16:]
    need(murmur3_x64_128(payload) == key, "sample key does not match its payload")
    return payload


def parse_property(blocks, ref, rec):
    kids = blocks.group(ref)
    n, const, first, last = rec["n"], rec["constant"], rec["first"], rec["last"]
    slots = 0 if n == 0 else 1 if const else last - first + 2
    per_slot = 1 if rec["kind"] == "scalar" else 2
    need(len(kids) == slots * per_slot, "%s: %d children for %d slots" % (rec["name"], len(kids), slots))
    stored = []
    for s in range(slots):
        payload = read_sample(blocks, kids[s * per_slot])
        dims = None
        if per_slot == 2:
            raw_dims = blocks.blob(kids[s * per_slot + 1])
            need(len(raw_dims) % 8 == 0, "dims size not a multiple of 8")
            if raw_dims:
                dims = struct.unpack("<%dQ" % (len(raw_dims) // 8), raw_dims)
        stored.append((payload, dims))
    rec["samples"] = [stored[slot_of(i, n, const, first, last)] for i in range(n)]


def parse_compound(blocks, ref, table, prefix, out, depth):
    need(depth < MAX_DEPTH, "compounds nested too deep")
    kids = blocks.group(ref)
    if not kids:
        return
    blocks.enter(ref)
    cur = Cursor(blocks.blob(kids[-1]))
    records = []
    while cur.left():
        info = cur.unpack("<I")
        ptype, h = info & 3, (info >> 2) & 3
        need(h != 3, "size hint 3")
        rec = {"kind": ("compound", "scalar", "array", "array")[ptype], "type": ptype,
               "pod": (info >> 4) & 0xF, "extent": (info >> 12) & 0xFF, "n": 0, "ts": 0,
               "constant": bool(info & 0x800), "homogeneous": bool(info & 0x400),
               "first": 0, "last": 0}
        midx = (info >> 20) & 0xFF
        if ptype != 0:
            rec["n"] = cur.hint(h)
            if info & 0x200:
                rec["first"], rec["last"] = cur.hint(h), cur.hint(h)
            elif not rec["constant"]:
                rec["first"], rec["last"] = 1, rec["n"] - 1
            if info & 0x100:
                rec["ts"] = cur.hint(h)
            need(rec["pod"] <= 13 and rec["extent"] >= 1, "bad data type")
            need(rec["first"] <= rec["last"] <= rec["n"], "first/last out of order")
        name_len = cur.hint(h)
        need(name_len >= 1, "empty property name")
        rec["name"] = cur.take(name_len).decode("utf-8")
        rec["meta"] = metadata_text(cur, midx, table, h)
        records.append(rec)
    need(len(kids) == len(records) + 1, "compound with %d children for %d records" % (len(kids), len(records)))
    names = [r["name"] for r in records]
    need(len(set(names)) == len(names), "duplicate property names")
    for rec, child in zip(records, kids):
        path = prefix + rec["name"]
        out[path] = rec
        if rec["kind"] == "compound":
            parse_compound(blocks, child, table, path + "/", out, depth + 1)
        else:
            parse_property(blocks, child, rec)
    blocks.leave(ref)


def parse_object(blocks, ref, path, meta, table, objects, depth):
    need(depth < MAX_DEPTH, "objects nested too deep")
    kids = blocks.group(ref)
    need(len(kids) >= 2, "object group with %d children" % len(kids))
    blocks.enter(ref)
    cur = Cursor(blocks.blob(kids[-1]))
    headers = []
    while cur.left() > 32:
        n = cur.unpack("<I")
        need(n >= 1, "empty object name")
        name = cur.take(n).decode("utf-8")
        need("/" not in name, "object name with a slash")
        midx = cur.unpack("<B")
        headers.append((name, metadata_text(cur, midx, table, "<I")))
    need(cur.left() == 32, "object headers do not end in 32 hash bytes")
    need(len(kids) == len(headers) + 2, "object with %d children for %d headers" % (len(kids), len(headers)))
    props = {}
    parse_compound(blocks, kids[0], table, "", props, 0)
    objects[path] = {"meta": meta, "children": [h[0] for h in headers], "props": props}
    for (name, child_meta), child in zip(headers, kids[1:-1]):
        child_path = path.rstrip("/") + "/" + name
        need(child_path not in objects, "duplicate object " + child_path)
        parse_object(blocks, child, child_path, child_meta, table, objects, depth + 1)
    blocks.leave(ref)


def walk(data):
    need(len(data) >= 16 and data[:5] == b"Ogawa", "not an Ogawa file")
    need(data[5] == 0xFF, "archive not frozen")
    need((data[6] << 8 | data[7]) == 1, "Ogawa version is not 1")
    blocks = Blocks(data)
    root = blocks.u64(8)
    blocks.enter(root)
    kids = blocks.group(root)
    need(len(kids) >= 6, "root group with %d children" % len(kids))
    need(struct.unpack("<i", blocks.blob(kids[0]))[0] == 0, "layout version is not 0")
    version = struct.unpack("<i", blocks.blob(kids[1]))[0]
    need(version >= 9999, "library version %d" % version)
    meta = blocks.blob(kids[3]).decode("utf-8")
    samplings = parse_time_samplings(blocks.blob(kids[4]))
    table_raw = blocks.blob(kids[5])
    need(len(table_raw) <= 65536, "metadata table too large")
    table = parse_metadata_table(table_raw)
    objects = {}
    parse_object(blocks, kids[2], "/", meta, table, objects, 0)
    for obj in objects.values():
        for rec in obj["props"].values():
            need(rec["ts"] < len(samplings), "time sampling index past the list")
    return {"meta": meta, "library_version": version, "time_samplings": samplings,
            "objects": objects, "counts": {"groups": blocks.groups, "data": blocks.data_blocks}}
