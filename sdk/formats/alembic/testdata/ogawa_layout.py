"""Alembic archives in Ogawa form, laid out byte by byte with struct and numpy.

An archive is modelled as a tree of `Obj` (objects), `Compound` (compound properties) and
`Prop` (scalar and array properties with their samples), then written by `write_archive`:

- the file starts with "Ogawa", the frozen byte FF, the version 00 01 and the root group's
  offset, patched once the root is written last;
- groups are u64 n and n child references, data blocks u64 size and the bytes; bit 63 of a
  reference marks data, 0 is the empty group and 0x8000000000000000 the empty data;
- blocks are appended children first, so every group follows what it references;
- sample blocks carry a 16-byte MurmurHash3 x64 128 key of their payload and are shared among
  identical payloads of one type class (strings, wide strings, everything else), as the
  format's own writer shares them; dimension blocks are written anew every time.

Nothing here is random or dated: the same model always gives the same bytes.
"""

import hashlib
import struct

import numpy as np

EMPTY_GROUP = 0
EMPTY_DATA = 1 << 63
MASK64 = (1 << 64) - 1

# POD codes and their numpy types (strings are handled apart).
BOOL, U8, I8, U16, I16, U32, I32, U64, I64, F16, F32, F64, STRING, WSTRING = range(14)
POD_DTYPE = {
    BOOL: "<u1", U8: "<u1", I8: "<i1", U16: "<u2", I16: "<i2", U32: "<u4", I32: "<i4",
    U64: "<u8", I64: "<i8", F16: "<f2", F32: "<f4", F64: "<f8",
}
POD_NAME = {
    BOOL: "bool_t", U8: "uint8_t", I8: "int8_t", U16: "uint16_t", I16: "int16_t",
    U32: "uint32_t", I32: "int32_t", U64: "uint64_t", I64: "int64_t", F16: "float16_t",
    F32: "float32_t", F64: "float64_t", STRING: "string", WSTRING: "wstring",
}
POD_BYTES = {code: np.dtype(dt).itemsize for code, dt in POD_DTYPE.items()}
POD_BYTES[STRING] = 1
POD_BYTES[WSTRING] = 4

# The time per cycle that marks an acyclic time sampling: the largest double divided by 32.
ACYCLIC_TPC = struct.unpack("<d", struct.pack("<Q", 0x7F9FFFFFFFFFFFFF))[0]

# ---------------------------------------------------------------------------------------------
# MurmurHash3, x64 variant, 128 bits, seed 0.

_C1 = 0x87C37B91114253D5
_C2 = 0x4CF5AD432745937F


def _rotl(x, r):
    return ((x << r) | (x >> (64 - r))) & MASK64


def _fmix(k):
    k ^= k >> 33
    k = (k * 0xFF51AFD7ED558CCD) & MASK64
    k ^= k >> 33
    k = (k * 0xC4CEB9FE1A85EC53) & MASK64
    k ^= k >> 33
    return k


def _np_rotl(x, r):
    return (x << np.uint64(r)) | (x >> np.uint64(64 - r))


def murmur3_x64_128(data, seed=0):
    """The 16 key bytes: h1 then h2, each little-endian."""
    data = bytes(data)
    length = len(data)
    nblocks = length // 16
    h1 = h2 = seed
    if nblocks:
        # The per-block mixing of k1 and k2 is independent from block to block, so numpy does
        # it for all blocks at once; only the running h1/h2 chain is a Python loop.
        blocks = np.frombuffer(data, dtype="<u8", count=nblocks * 2).reshape(-1, 2)
        with np.errstate(over="ignore"):
            k1s = _np_rotl(blocks[:, 0] * np.uint64(_C1), 31) * np.uint64(_C2)
            k2s = _np_rotl(blocks[:, 1] * np.uint64(_C2), 33) * np.uint64(_C1)
        for k1, k2 in zip(k1s.tolist(), k2s.tolist()):
            h1 ^= k1
            h1 = (((h1 << 27) | (h1 >> 37)) & MASK64) + h2
            h1 = (h1 * 5 + 0x52DCE729) & MASK64
            h2 ^= k2
            h2 = (((h2 << 31) | (h2 >> 33)) & MASK64) + h1
            h2 = (h2 * 5 + 0x38495AB5) & MASK64
    tail = data[nblocks * 16:]
    if len(tail) > 8:
        k2 = int.from_bytes(tail[8:], "little")
        k2 = (_rotl((k2 * _C2) & MASK64, 33) * _C1) & MASK64
        h2 ^= k2
    if tail:
        k1 = int.from_bytes(tail[:8], "little")
        k1 = (_rotl((k1 * _C1) & MASK64, 31) * _C2) & MASK64
        h1 ^= k1
    h1 ^= length
    h2 ^= length
    h1 = (h1 + h2) & MASK64
    h2 = (h2 + h1) & MASK64
    h1 = _fmix(h1)
    h2 = _fmix(h2)
    h1 = (h1 + h2) & MASK64
    h2 = (h2 + h1) & MASK64
    return struct.pack("<QQ", h1, h2)


# ---------------------------------------------------------------------------------------------
# The model.


class Sample:
    """One sample as stored: its payload bytes, its dimensions (None when none are written)
    and its element count."""

    def __init__(self, payload, dims, elements):
        self.payload = bytes(payload)
        self.dims = dims
        self.elements = elements

    def same(self, other):
        return self.payload == other.payload and self.dims == other.dims


def encode_strings(pod, values):
    if pod == STRING:
        out = b""
        for v in values:
            raw = v.encode("utf-8")
            assert b"\0" not in raw
            out += raw + b"\0"
        return out
    out = b""
    for v in values:
        out += struct.pack("<%dI" % (len(v) + 1), *[ord(c) for c in v], 0)
    return out


class Prop:
    """A scalar or array property. Values per sample:
    - numbers: anything numpy turns into elements x extent values of the POD;
    - strings: a list of Python strings (extent values for a scalar, elements x extent for an
      array)."""

    def __init__(self, name, kind, pod, extent, samples, ts=0, meta="", rank_dims=None, homogeneous=None):
        assert kind in ("scalar", "array")
        assert 1 <= extent <= 255
        self.name = name
        self.kind = kind
        self.pod = pod
        self.extent = extent
        self.ts = ts
        self.meta = meta
        # The header's homogeneous bit: by default set for scalars and one-value arrays, as
        # the format's own writer sets it in practice.
        self.homogeneous = kind == "scalar" or extent == 1 if homogeneous is None else homogeneous
        self.values = list(samples)
        self.samples = [self._encode(v, rank_dims) for v in self.values]

    def _encode(self, value, rank_dims):
        if self.pod in (STRING, WSTRING):
            values = list(value)
            payload = encode_strings(self.pod, values)
            if self.kind == "scalar":
                assert len(values) == self.extent
                return Sample(payload, None, 1)
            assert len(values) % self.extent == 0
            elements = len(values) // self.extent
            return Sample(payload, (elements,), elements)
        arr = np.ascontiguousarray(np.asarray(value, dtype=POD_DTYPE[self.pod]).reshape(-1))
        assert arr.size % self.extent == 0
        elements = arr.size // self.extent
        if self.kind == "scalar":
            assert elements == 1, (self.name, arr.size)
            return Sample(arr.tobytes(), None, 1)
        dims = None
        if rank_dims is not None:
            assert int(np.prod(rank_dims)) == elements
            dims = tuple(rank_dims)
        return Sample(arr.tobytes(), dims, elements)

    def constant(self):
        return all(s.same(self.samples[0]) for s in self.samples[1:])

    def first_last_changed(self):
        """(F, L): the first and last sample that differ from the one before."""
        changed = [i for i in range(1, len(self.samples)) if not self.samples[i].same(self.samples[i - 1])]
        return changed[0], changed[-1]

    def prop_type(self):
        if self.kind == "scalar":
            return 1
        # Arrays whose every sample holds one element are told apart with type 3.
        return 3 if all(s.elements == 1 for s in self.samples) else 2


class Compound:
    def __init__(self, name, children=(), meta=""):
        self.name = name
        self.meta = meta
        self.children = list(children)
        names = [c.name for c in self.children]
        assert len(set(names)) == len(names), names

    def child(self, name):
        for c in self.children:
            if c.name == name:
                return c
        return None


class Obj:
    def __init__(self, name, meta="", props=(), children=()):
        assert name and "/" not in name
        self.name = name
        self.meta = meta
        self.top = Compound("", props)
        self.children = list(children)


class Archive:
    """time_samplings: (time per cycle, [stored times]) from index 1 on; index 0, uniform with
    1 s from 0 s, is always first."""

    def __init__(self, top_children, time_samplings=(), meta="", library_version=10812):
        self.top = Obj("ABC", meta, (), top_children)
        self.time_samplings = [(1.0, [0.0])] + list(time_samplings)
        self.meta = meta
        self.library_version = library_version


# ---------------------------------------------------------------------------------------------
# Writing.


def walk_props(compound):
    for c in compound.children:
        yield c
        if isinstance(c, Compound):
            yield from walk_props(c)


def walk_objects(obj, path=""):
    yield path or "/", obj
    for c in obj.children:
        yield from walk_objects(c, path + "/" + c.name)


def size_hint(value):
    return 0 if value <= 0xFF else 1 if value <= 0xFFFF else 2


def pack_hint(h, value):
    return struct.pack(("<B", "<H", "<I")[h], value)


class MetadataTable:
    """Metadata used more than once (and short enough) goes into the archive's indexed table;
    the rest is written inline. Index 0 is the empty text. `order` fixes the table instead."""

    def __init__(self, archive, order=None):
        if order is not None:
            self.entries = list(order)
            self.index = {t: i + 1 for i, t in enumerate(self.entries)}
            return
        uses = {}
        order = []
        for _, obj in walk_objects(archive.top):
            if obj is not archive.top:
                texts = [obj.meta]
            else:
                texts = []
            texts += [p.meta for p in walk_props(obj.top)]
            for t in texts:
                if not t:
                    continue
                if t not in uses:
                    order.append(t)
                uses[t] = uses.get(t, 0) + 1
        self.entries = [t for t in order if uses[t] > 1 and len(t.encode()) <= 255][:254]
        self.index = {t: i + 1 for i, t in enumerate(self.entries)}

    def lookup(self, text):
        if not text:
            return 0
        return self.index.get(text, 255)

    def block(self):
        return b"".join(struct.pack("<B", len(t.encode())) + t.encode() for t in self.entries)


class OgawaOut:
    def __init__(self, share=True):
        self.share = share
        self.buf = bytearray(b"Ogawa" + b"\x00" + b"\x00\x01" + b"\x00" * 8)
        self.shared = {}
        self.stats = {"groups": 0, "data": 0, "shared_hits": 0}

    def raw(self, payload):
        payload = bytes(payload)
        if not payload:
            return EMPTY_DATA
        off = len(self.buf)
        self.buf += struct.pack("<Q", len(payload)) + payload
        self.stats["data"] += 1
        return off | EMPTY_DATA

    def sample(self, payload, type_class):
        if not payload:
            return EMPTY_DATA
        key = (type_class, payload)
        ref = self.shared.get(key) if self.share else None
        if ref is not None:
            self.stats["shared_hits"] += 1
            return ref
        ref = self.raw(murmur3_x64_128(payload) + payload)
        self.shared[key] = ref
        return ref

    def group(self, refs):
        if not refs:
            return EMPTY_GROUP
        off = len(self.buf)
        self.buf += struct.pack("<Q%dQ" % len(refs), len(refs), *refs)
        self.stats["groups"] += 1
        return off

    def close(self, root):
        struct.pack_into("<Q", self.buf, 8, root)
        self.buf[5] = 0xFF
        return bytes(self.buf)


def type_class(pod):
    return {STRING: 1, WSTRING: 2}.get(pod, 0)


def write_prop(out, p):
    """The property's group reference and its header record (without the metadata index
    resolved: returned as a function of the table)."""
    n = len(p.samples)
    if n == 0:
        return EMPTY_GROUP
    const = p.constant()
    if const:
        slots = [p.samples[0]]
    else:
        first, last = p.first_last_changed()
        slots = [p.samples[0]] + p.samples[first:last + 1]
    refs = []
    for s in slots:
        refs.append(out.sample(s.payload, type_class(p.pod)))
        if p.kind == "array":
            refs.append(out.raw(struct.pack("<%dQ" % len(s.dims), *s.dims)) if s.dims else EMPTY_DATA)
    return out.group(refs)


def prop_record(p, table):
    meta = p.meta.encode()
    midx = table.lookup(p.meta)
    name = p.name.encode()
    if isinstance(p, Compound):
        h = size_hint(max(len(name), len(meta)))
        info = (h << 2) | (midx << 20)
        rec = struct.pack("<I", info)
    else:
        n = len(p.samples)
        const = p.constant()
        first, last = (0, 0) if const else p.first_last_changed()
        write_fl = not const and not (first == 1 and last == n - 1)
        h = size_hint(max(n, len(name), len(meta), p.ts, first, last))
        homogeneous = p.homogeneous
        info = (p.prop_type() | (h << 2) | (p.pod << 4) | ((p.ts != 0) << 8) | (write_fl << 9)
                | (homogeneous << 10) | (const << 11) | ((p.extent & 0xFF) << 12) | (midx << 20))
        rec = struct.pack("<I", info) + pack_hint(h, n)
        if write_fl:
            rec += pack_hint(h, first) + pack_hint(h, last)
        if p.ts != 0:
            rec += pack_hint(h, p.ts)
    rec += pack_hint(h, len(name)) + name
    if midx == 255:
        rec += pack_hint(h, len(meta)) + meta
    return rec


def write_compound(out, c, table):
    if not c.children:
        return EMPTY_GROUP
    refs = []
    for p in c.children:
        refs.append(write_compound(out, p, table) if isinstance(p, Compound) else write_prop(out, p))
    refs.append(out.raw(b"".join(prop_record(p, table) for p in c.children)))
    return out.group(refs)


def object_hashes(path, obj, zero=False):
    # Our own digests of the object's path: readers may ignore these bytes, and nothing else
    # of ours compares them.
    if zero:
        return b"\0" * 32
    props = hashlib.md5(("properties " + path).encode()).digest()
    kids = hashlib.md5(("children " + path).encode()).digest() if obj.children else b"\0" * 16
    return props + kids


def write_object(out, obj, path, table, opts):
    kids = []
    top = None if opts.get("children_first") else write_compound(out, obj.top, table)
    headers = b""
    for c in obj.children:
        child_path = path.rstrip("/") + "/" + c.name
        kids.append(write_object(out, c, child_path, table, opts))
        name = c.name.encode()
        midx = table.lookup(c.meta)
        headers += struct.pack("<I", len(name)) + name + struct.pack("<B", midx)
        if midx == 255:
            meta = c.meta.encode()
            headers += struct.pack("<I", len(meta)) + meta
    if top is None:
        top = write_compound(out, obj.top, table)
    return out.group([top] + kids + [out.raw(headers + object_hashes(path, obj, opts.get("zero_hashes")))])


def max_samples_per_sampling(archive):
    counts = [0] * len(archive.time_samplings)
    for _, obj in walk_objects(archive.top):
        for p in walk_props(obj.top):
            if isinstance(p, Prop) and p.samples:
                n = 1 if p.constant() else len(p.samples)
                counts[p.ts] = max(counts[p.ts], n)
    return counts


def time_sampling_block(archive):
    counts = max_samples_per_sampling(archive)
    out = b""
    for (tpc, times), count in zip(archive.time_samplings, counts):
        out += struct.pack("<IdI", count, tpc, len(times)) + struct.pack("<%dd" % len(times), *times)
    return out


def write_archive(archive, share=True, zero_hashes=False, children_first=False, metadata_order=None):
    """The archive's bytes and the writer's counts. The options only serve to rebuild other
    writers' layouts: no sharing of sample blocks, zero object hashes, child objects written
    before the object's own properties, a given metadata table."""
    out = OgawaOut(share)
    table = MetadataTable(archive, metadata_order)
    opts = {"zero_hashes": zero_hashes, "children_first": children_first}
    refs = [out.raw(struct.pack("<i", 0)), out.raw(struct.pack("<i", archive.library_version))]
    refs.append(write_object(out, archive.top, "/", table, opts))
    refs.append(out.raw(archive.meta.encode()))
    refs.append(out.raw(time_sampling_block(archive)))
    refs.append(out.raw(table.block()))
    root = out.group(refs)
    return out.close(root), out.stats
