#!/usr/bin/env python3
"""Structure check of the viewer's interface movies, independent of the UI kit.

A reader of SWF files and of the ActionScript byte code (ABC) inside them, written from the
public SWF file format description (version 19) and the AVM2 overview, checks what the viewer
and the kit rely on before a movie is ever played:

  * the header: "CWS" (zlib), version 12, and a header length equal to the inflated length;
  * FileAttributes with the ActionScript 3 flag, DoABC (82) and SymbolClass (76), and no tag
    that the kit's loader does not read;
  * every ABC block read to its last byte;
  * per movie, the names of the viewer's interface in the ABC string pool (root functions,
    control names, callbacks, members), real accessors for the members of each control kind,
    the DataProvider class where lists are, and the ShadingModeBtn clip's four frame labels;
  * no call of lineStyle without arguments: the kit leaves the line style as it was then (the
    documented player ends the line), so an outline would go on round the next fills.

    swfcheck.py NAME=FILE ...      check each movie (NAME: hud, settings, loading, message, menu,
                                   about); prints one line per movie, exit 1 on any failure
    swfcheck.py --dump FILE        tags, frame labels, symbols and classes with their traits
    swfcheck.py --self-test FILE   damages a good movie in the ways the check must catch
"""

import struct
import sys
import zlib

# Tags the kit's loader reads: its tag table, the frame end (1) and the two tags that its
# ActionScript 3 support registers (76 SymbolClass, 82 DoABC).
KIT_TAGS = {
    0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 24, 26, 28, 32, 33,
    34, 35, 36, 37, 39, 43, 45, 46, 48, 56, 57, 59, 60, 62, 63, 66, 69, 70, 71, 74, 75, 76, 77,
    78, 82, 83, 84, 86, 87, 90,
}

ROOT_FUNCTIONS = ["root.Initialize", "root.Resize", "root.SetDPI", "root.SetScale", "root.Show",
                  "root.Hide", "root.Toggle"]

# Host-visible members of each control kind: (accessors, methods).
KINDS = {
    "check": (["selected", "enabled"], []),
    "toggle": (["selected"], []),
    "list": (["dataProvider", "menuRowCount", "selectedIndex", "enabled"],
             ["invalidateData", "invalidateSize", "validateNow"]),
    "slider": (["minimum", "maximum", "value", "snapping", "snapInterval", "enabled"], []),
    "progress": (["value"], []),
}

SHADING_LABELS = ["wireframe", "faceted", "shaded", "textured"]

HUD_CONTROLS = {
    "CameraList": "list", "TakeList": "list", "ShadingModeBtn": "clip",
    "WireframeOverlayCb": "check", "LightsCb": "check", "TessellationCb": "check",
    "PlayBtn": "toggle", "LoopCb": "check", "TimeSlider": "slider", "TimeLabel": "label",
    "TimeRemainingLabel": "label",
}
SETTINGS_CONTROLS = {
    "SettingsPanel": "panel", "ShowGridCb": "check", "ShowAxisCb": "check",
    "ShowStatisticsCb": "check", "DisplayModeList": "list", "ShadingModeList": "list",
    "WireframeOverlayCb": "check", "LightsCb": "check", "ShadowsCb": "check",
    "TessellationCb": "check", "TessellationModeList": "list", "TessellationFactorSlider": "slider",
    "TessellationFactor": "label", "TimeModeList": "list", "SnapOnFramesCb": "check",
    "DeformationsCb": "check", "InterfaceScaleList": "list", "VerticalSyncCb": "check",
    "CullingCb": "check",
}


def callbacks_of(controls):
    names = []
    for name, kind in controls.items():
        if kind in ("list", "slider"):
            names.append("On" + name + "Change")
        elif kind == "check":
            names.append("On" + name + "Press")
    return names


MOVIES = {
    "hud": {
        "controls": HUD_CONTROLS,
        "callbacks": callbacks_of(HUD_CONTROLS) + [
            "OnPlayBtnPress", "OnShadingModeListPress", "OnFrameAllBtnPress", "OnOpenBtnPress",
            "OnSettingsBtnPress", "OnRewindBtnPress", "OnStepBackBtnPress",
            "OnStepForwardBtnPress", "OnFastForwardBtnPress"],
        "data_provider": True,
        "shading_clip": True,
    },
    "settings": {
        "controls": SETTINGS_CONTROLS,
        "callbacks": callbacks_of(SETTINGS_CONTROLS),
        "data_provider": True,
    },
    "loading": {
        "controls": {"TitleLabel": "label", "ProgressLabel": "label", "ProgressBar": "progress",
                     "TipLabel": "label"},
        "callbacks": [],
    },
    "message": {
        "controls": {"StatisticsLabel": "label", "MessageLabel": "label"},
        "callbacks": [],
    },
    "menu": {
        "controls": {},
        "callbacks": ["OnWebsiteBtnPress", "OnSamplesBtnPress", "OnPrivacyBtnPress",
                      "OnAboutBtnPress", "OnHelpBtnPress", "OnBackBtnPress"],
    },
    "about": {
        "controls": {},
        "callbacks": ["Close"],
    },
}


class FormatError(Exception):
    pass


class Reader:
    """Bounded little-endian reads; running past the end raises FormatError."""

    def __init__(self, data, pos=0, end=None):
        self.data = data
        self.pos = pos
        self.end = len(data) if end is None else end

    def take(self, n):
        if n < 0 or self.pos + n > self.end:
            raise FormatError("read of %d bytes at %d runs past the end (%d)" % (n, self.pos, self.end))
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def d64(self):
        return struct.unpack("<d", self.take(8))[0]

    def cstring(self):
        zero = self.data.find(b"\0", self.pos, self.end)
        if zero < 0:
            raise FormatError("string at %d has no end" % self.pos)
        text = self.data[self.pos:zero].decode("utf-8")
        self.pos = zero + 1
        return text

    def varint(self, signed=False):
        # AVM2 u30/u32/s32: up to five bytes of seven bits, low bits first.
        value = 0
        for i in range(5):
            b = self.u8()
            value |= (b & 0x7F) << (7 * i)
            if not b & 0x80:
                break
        else:
            # The fifth byte has no continuation bit in a valid encoding.
            pass
        value &= 0xFFFFFFFF
        if signed and value & 0x80000000:
            value -= 1 << 32
        return value

    def u30(self):
        v = self.varint()
        if v >= 1 << 30:
            raise FormatError("u30 value %d out of range at %d" % (v, self.pos))
        return v

    def at_end(self):
        return self.pos == self.end


# ---------------------------------------------------------------- SWF

class Tag:
    def __init__(self, code, body):
        self.code = code
        self.body = body


def read_tags(data, pos, end):
    tags = []
    r = Reader(data, pos, end)
    while not r.at_end():
        header = r.u16()
        code, length = header >> 6, header & 0x3F
        if length == 0x3F:
            length = r.u32()
        tags.append(Tag(code, r.take(length)))
        if code == 0:
            break
    if not r.at_end():
        raise FormatError("%d bytes after the End tag" % (r.end - r.pos))
    if not tags or tags[-1].code != 0:
        raise FormatError("tag list without End tag")
    return tags


class Swf:
    def __init__(self, raw):
        if len(raw) < 8:
            raise FormatError("shorter than a SWF header")
        self.signature = raw[:3].decode("latin-1")
        self.version = raw[3]
        self.header_length = struct.unpack("<I", raw[4:8])[0]
        if self.signature == "CWS":
            try:
                body = zlib.decompress(raw[8:])
            except zlib.error as e:
                raise FormatError("zlib body: %s" % e)
        elif self.signature == "FWS":
            body = raw[8:]
        else:
            raise FormatError("signature %r is neither CWS nor FWS" % self.signature)
        self.inflated_length = 8 + len(body)
        r = Reader(body)
        nbits = r.data[0] >> 3 if body else 0
        r.take((5 + 4 * nbits + 7) // 8)  # frame rectangle
        self.frame_rate = r.u16() / 256.0
        self.frame_count = r.u16()
        self.tags = read_tags(body, r.pos, len(body))

    def tags_of(self, code):
        return [t for t in self.tags if t.code == code]


def sprites(swf):
    """DefineSprite id -> list of frame labels in frame order (None for an unlabelled frame)."""
    out = {}
    for t in swf.tags_of(39):
        r = Reader(t.body)
        sid = r.u16()
        r.u16()  # frame count
        inner = read_tags(t.body, r.pos, len(t.body))
        labels, current = [], None
        for it in inner:
            if it.code == 43:
                current = Reader(it.body).cstring()
            elif it.code == 1:
                labels.append(current)
                current = None
        out[sid] = labels
    return out


def symbols(swf):
    out = {}
    for t in swf.tags_of(76):
        r = Reader(t.body)
        for _ in range(r.u16()):
            sid = r.u16()
            out[r.cstring()] = sid
        if not r.at_end():
            raise FormatError("SymbolClass has bytes after its entries")
    return out


# ---------------------------------------------------------------- ABC

TRAIT_KINDS = {0: "slot", 1: "method", 2: "getter", 3: "setter", 4: "class", 5: "function",
               6: "const"}


class Abc:
    """An ABC block read whole; raises FormatError unless it ends exactly at its last byte."""

    def __init__(self, data):
        r = Reader(data)
        self.minor, self.major = r.u16(), r.u16()
        self.read_pool(r)
        self.methods = [self.read_method(r) for _ in range(r.u30())]
        for _ in range(r.u30()):  # metadata
            r.u30()
            n = r.u30()
            for _ in range(2 * n):
                r.u30()
        class_count = r.u30()
        self.instances = [self.read_instance(r) for _ in range(class_count)]
        self.classes = []
        for _ in range(class_count):
            r.u30()  # cinit
            self.classes.append(self.read_traits(r))
        self.scripts = []
        for _ in range(r.u30()):
            r.u30()  # init
            self.scripts.append(self.read_traits(r))
        self.codes = []
        for _ in range(r.u30()):
            self.read_body(r)
        if not r.at_end():
            raise FormatError("ABC has %d bytes after its method bodies" % (r.end - r.pos))

    def read_pool(self, r):
        n = r.u30()
        for _ in range(max(n - 1, 0)):
            r.varint(signed=True)
        n = r.u30()
        for _ in range(max(n - 1, 0)):
            r.varint()
        n = r.u30()
        for _ in range(max(n - 1, 0)):
            r.d64()
        self.strings = [None]
        for _ in range(max(r.u30() - 1, 0)):
            self.strings.append(r.take(r.u30()).decode("utf-8", errors="strict"))
        self.namespaces = [None]
        for _ in range(max(r.u30() - 1, 0)):
            kind = r.u8()
            self.namespaces.append((kind, self.string(r.u30())))
        self.ns_sets = [None]
        for _ in range(max(r.u30() - 1, 0)):
            self.ns_sets.append([self.namespace(r.u30()) for _ in range(r.u30())])
        self.multinames = [None]
        for _ in range(max(r.u30() - 1, 0)):
            kind = r.u8()
            if kind in (0x07, 0x0D):
                ns, name = r.u30(), r.u30()
                self.multinames.append(("qname", self.namespace(ns), self.string(name)))
            elif kind in (0x0F, 0x10):
                self.multinames.append(("rtqname", None, self.string(r.u30())))
            elif kind in (0x11, 0x12):
                self.multinames.append(("rtqnamel", None, None))
            elif kind in (0x09, 0x0E):
                name, ns_set = r.u30(), r.u30()
                self.check_index(ns_set, self.ns_sets, "namespace set")
                self.multinames.append(("multiname", None, self.string(name)))
            elif kind in (0x1B, 0x1C):
                self.check_index(r.u30(), self.ns_sets, "namespace set")
                self.multinames.append(("multinamel", None, None))
            elif kind == 0x1D:
                base = r.u30()
                params = [r.u30() for _ in range(r.u30())]
                self.multinames.append(("typename", base, params))
            else:
                raise FormatError("multiname kind 0x%02x" % kind)

    @staticmethod
    def check_index(i, table, what):
        if i >= len(table):
            raise FormatError("%s index %d of %d" % (what, i, len(table)))

    def string(self, i):
        self.check_index(i, self.strings, "string")
        return self.strings[i]

    def namespace(self, i):
        self.check_index(i, self.namespaces, "namespace")
        return self.namespaces[i]

    def multiname(self, i):
        self.check_index(i, self.multinames, "multiname")
        return self.multinames[i]

    def name_text(self, i):
        m = self.multiname(i)
        if m is None:
            return "*"
        if m[0] == "qname":
            ns = m[1][1] if m[1] else ""
            return (ns + "." if ns else "") + (m[2] or "")
        return m[2] or "?"

    def read_method(self, r):
        params = r.u30()
        r.u30()  # return type
        for _ in range(params):
            r.u30()
        r.u30()  # name
        flags = r.u8()
        if flags & 0x08:
            for _ in range(r.u30()):
                r.u30()
                r.u8()
        if flags & 0x80:
            for _ in range(params):
                r.u30()
        return params

    def read_traits(self, r):
        traits = []
        for _ in range(r.u30()):
            name = self.multiname(r.u30())
            kind_byte = r.u8()
            kind = kind_byte & 0x0F
            if kind not in TRAIT_KINDS:
                raise FormatError("trait kind %d" % kind)
            if kind in (0, 6):
                r.u30()
                r.u30()
                if r.u30():
                    r.u8()
            else:
                r.u30()
                r.u30()
            if kind_byte & 0x40:
                for _ in range(r.u30()):
                    r.u30()
            traits.append((TRAIT_KINDS[kind], name[2] if name else None))
        return traits

    def read_instance(self, r):
        name = self.name_text(r.u30())
        super_name = self.name_text(r.u30())
        flags = r.u8()
        if flags & 0x08:
            r.u30()
        for _ in range(r.u30()):
            r.u30()
        r.u30()  # iinit
        return {"name": name, "super": super_name, "traits": self.read_traits(r)}

    def read_body(self, r):
        method = r.u30()
        self.check_index(method, self.methods, "method")
        for _ in range(4):
            r.u30()
        self.codes.append(r.take(r.u30()))
        for _ in range(r.u30()):
            for _ in range(5):
                r.u30()
        self.read_traits(r)


# AVM2 instructions by their operands (the AVM2 overview's instruction list): u8, u30 (one or
# two), s24 branch offsets, lookupswitch and debug; every other known opcode has none.
OP_U8 = {0x24, 0x65}
OP_U30 = {0x04, 0x05, 0x06, 0x08, 0x25, 0x2C, 0x2D, 0x2E, 0x2F, 0x31, 0x40, 0x41, 0x42, 0x49,
          0x53, 0x55, 0x56, 0x58, 0x59, 0x5A, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x66,
          0x68, 0x6A, 0x6C, 0x6D, 0x6E, 0x6F, 0x80, 0x86, 0x92, 0x94, 0xB2, 0xC2, 0xC3, 0xF0,
          0xF1, 0xF2}
OP_U30_U30 = {0x32, 0x43, 0x44, 0x45, 0x46, 0x4A, 0x4C, 0x4E, 0x4F}
OP_S24 = set(range(0x0C, 0x1B))
OP_NONE = ({0x01, 0x02, 0x03, 0x07, 0x09, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x23, 0x26, 0x27,
            0x28, 0x29, 0x2A, 0x2B, 0x30, 0x47, 0x48, 0x57, 0x64, 0x87, 0x97, 0xF3} |
           set(range(0x35, 0x3F)) | set(range(0x50, 0x53)) | set(range(0x70, 0x79)) |
           set(range(0x81, 0x86)) | {0x89, 0x90, 0x91, 0x93, 0x95, 0x96} |
           set(range(0xA0, 0xB2)) | {0xB3, 0xB4} | {0xC0, 0xC1} | set(range(0xC4, 0xC8)) |
           set(range(0xD0, 0xD8)))


def instructions(code):
    """(opcode, operands) of each instruction of a method body's code."""
    r = Reader(code)
    while not r.at_end():
        op = r.u8()
        if op in OP_NONE:
            yield op, ()
        elif op in OP_U8:
            yield op, (r.u8(),)
        elif op in OP_U30:
            yield op, (r.u30(),)
        elif op in OP_U30_U30:
            yield op, (r.u30(), r.u30())
        elif op in OP_S24:
            r.take(3)
            yield op, ()
        elif op == 0x1B:  # lookupswitch
            r.take(3)
            r.take(3 * (r.u30() + 1))
            yield op, ()
        elif op == 0xEF:  # debug
            r.u8()
            r.u30()
            r.u8()
            r.u30()
            yield op, ()
        else:
            raise FormatError("opcode 0x%02X" % op)


def calls_without_arguments(abc, name):
    """How many calls of a property named `name` (callproperty, callpropvoid, callproplex) pass
    no argument."""
    count = 0
    for code in abc.codes:
        for op, args in instructions(code):
            if op in (0x46, 0x4C, 0x4F) and args[1] == 0:
                m = abc.multiname(args[0])
                count += m is not None and m[2] == name
    return count


def abc_blocks(swf):
    blocks = []
    for t in swf.tags_of(82):
        r = Reader(t.body)
        r.u32()  # flags
        r.cstring()
        blocks.append(Abc(t.body[r.pos:]))
    return blocks


# ---------------------------------------------------------------- checks

def accessor_classes(abcs, accessors, methods):
    """Names of the classes whose instances offer each accessor as getter and setter and each
    method as a method, their own or inherited from a class of the movie."""
    by_name = {inst["name"]: inst for abc in abcs for inst in abc.instances}

    def traits_of(inst):
        kinds, seen = {}, set()
        while inst is not None and inst["name"] not in seen:
            seen.add(inst["name"])
            for kind, name in inst["traits"]:
                kinds.setdefault(name, set()).add(kind)
            inst = by_name.get(inst["super"])
        return kinds

    found = []
    for inst in by_name.values():
        kinds = traits_of(inst)
        if all({"getter", "setter"} <= kinds.get(a, set()) for a in accessors) and \
                all("method" in kinds.get(m, set()) for m in methods):
            found.append(inst["name"])
    return found


def check_movie(name, raw):
    """The list of failures of one movie (empty when it passes)."""
    spec = MOVIES[name]
    fails = []
    try:
        swf = Swf(raw)
    except FormatError as e:
        return ["not a readable SWF: %s" % e]
    if swf.signature != "CWS":
        fails.append("signature %s, not CWS" % swf.signature)
    if swf.version != 12:
        fails.append("version %d, not 12" % swf.version)
    if swf.header_length != swf.inflated_length:
        fails.append("header length %d, inflated length %d" % (swf.header_length, swf.inflated_length))
    attrs = swf.tags_of(69)
    if not attrs or attrs[0] is not swf.tags[0]:
        fails.append("FileAttributes is not the first tag")
    elif not attrs[0].body or not attrs[0].body[0] & 0x08:
        fails.append("FileAttributes lacks the ActionScript 3 flag")
    for code in (82, 76):
        if not swf.tags_of(code):
            fails.append("no tag %d" % code)
    codes = set(t.code for t in swf.tags)
    for t in swf.tags_of(39):
        r = Reader(t.body)
        r.take(4)
        codes |= set(it.code for it in read_tags(t.body, r.pos, len(t.body)))
    unread = sorted(codes - KIT_TAGS)
    if unread:
        fails.append("tags the kit does not read: %s" % unread)
    try:
        abcs = abc_blocks(swf)
    except (FormatError, UnicodeDecodeError) as e:
        return fails + ["ABC: %s" % e]
    pool = set()
    for abc in abcs:
        pool.update(s for s in abc.strings if s)
    wanted = list(ROOT_FUNCTIONS) + list(spec["controls"]) + list(spec["callbacks"])
    for kind in set(spec["controls"].values()):
        wanted += [n for group in KINDS.get(kind, ([], [])) for n in group]
    missing = [n for n in wanted if n not in pool]
    if missing:
        fails.append("names not in the string pool: %s" % ", ".join(missing))
    for kind in sorted(set(spec["controls"].values())):
        if kind in KINDS and not accessor_classes(abcs, *KINDS[kind]):
            fails.append("no class offers the %s members as accessors" % kind)
    try:
        bare = sum(calls_without_arguments(abc, "lineStyle") for abc in abcs)
    except FormatError as e:
        return fails + ["ABC code: %s" % e]
    if bare:
        fails.append("%d calls of lineStyle without arguments (the line stays on)" % bare)
    names = set(i["name"] for abc in abcs for i in abc.instances)
    has_provider = "calyxa.wick.data.DataProvider" in names
    if spec.get("data_provider") and not has_provider:
        fails.append("no class calyxa.wick.data.DataProvider")
    if spec.get("shading_clip"):
        clip = symbols(swf).get("ShadingModeBtn")
        labels = sprites(swf).get(clip) if clip is not None else None
        if labels != SHADING_LABELS:
            fails.append("ShadingModeBtn frame labels %s, not %s" % (labels, SHADING_LABELS))
        supers = [i["super"] for abc in abcs for i in abc.instances if i["name"] == "ShadingModeBtn"]
        if supers != ["flash.display.MovieClip"]:
            fails.append("ShadingModeBtn class extends %s, not flash.display.MovieClip" % supers)
    return fails


def dump(raw):
    swf = Swf(raw)
    print("%s version %d, header length %d, inflated %d, %d frames at %.2f fps" % (
        swf.signature, swf.version, swf.header_length, swf.inflated_length, swf.frame_count,
        swf.frame_rate))
    print("tags:", " ".join("%d:%d" % (t.code, len(t.body)) for t in swf.tags))
    print("sprites:", sprites(swf))
    print("symbols:", symbols(swf))
    for abc in abc_blocks(swf):
        print("ABC %d.%d: %d strings, %d methods, %d classes" % (
            abc.major, abc.minor, len(abc.strings), len(abc.methods), len(abc.instances)))
        for inst in abc.instances:
            traits = ", ".join("%s %s" % t for t in inst["traits"] if t[0] != "slot")
            print("  %s < %s: %s" % (inst["name"], inst["super"], traits))


def self_test(raw):
    """Damages a good movie in ways the check must catch; returns the cases it missed."""
    swf = Swf(raw)
    body = zlib.decompress(raw[8:])
    good = check_movie("hud", raw)
    missed = ["the good movie itself fails: %s" % good] if good else []

    def pack(sig, version, body, length=None):
        length = 8 + len(body) if length is None else length
        data = zlib.compress(body) if sig == b"CWS" else body
        return sig + bytes([version]) + struct.pack("<I", length) + data

    def with_tags(mutate):
        nbits = body[0] >> 3
        head = (5 + 4 * nbits + 7) // 8 + 4
        tags = mutate(list(swf.tags))
        out = bytearray(body[:head])
        for t in tags:
            if len(t.body) < 0x3F and t.code not in (82, 39, 75):
                out += struct.pack("<H", t.code << 6 | len(t.body))
            else:
                out += struct.pack("<HI", t.code << 6 | 0x3F, len(t.body))
            out += t.body
        return bytes(out)

    def truncate_abc(tags):
        return [Tag(t.code, t.body[:-3]) if t.code == 82 else t for t in tags]

    def extend_abc(tags):
        return [Tag(t.code, t.body + b"\0") if t.code == 82 else t for t in tags]

    def foreign_tag(tags):
        return tags[:-1] + [Tag(65, b"\x00\x01\x00\x01"), tags[-1]]

    def no_symbols(tags):
        return [t for t in tags if t.code != 76]

    cases = {
        "uncompressed": pack(b"FWS", 12, body),
        "version 10": pack(b"CWS", 10, body),
        "header length one short": pack(b"CWS", 12, body, 8 + len(body) - 1),
        "ABC cut short": pack(b"CWS", 12, with_tags(truncate_abc)),
        "ABC with a byte after its end": pack(b"CWS", 12, with_tags(extend_abc)),
        "a ScriptLimits tag": pack(b"CWS", 12, with_tags(foreign_tag)),
        "no SymbolClass": pack(b"CWS", 12, with_tags(no_symbols)),
        "truncated file": raw[:len(raw) // 2],
    }
    for what, data in cases.items():
        if not check_movie("hud", data):
            missed.append(what)
    return missed


def main(argv):
    if len(argv) == 3 and argv[1] == "--dump":
        dump(open(argv[2], "rb").read())
        return 0
    if len(argv) == 3 and argv[1] == "--self-test":
        missed = self_test(open(argv[2], "rb").read())
        for m in missed:
            print("swfcheck self-test: not caught: %s" % m)
        print("swfcheck self-test: %s" % ("FAILED" if missed else "ok"))
        return 1 if missed else 0
    if len(argv) < 2:
        print(__doc__)
        return 2
    failed = False
    for arg in argv[1:]:
        name, _, path = arg.partition("=")
        if name not in MOVIES or not path:
            print("swfcheck: %r is not NAME=FILE with NAME one of %s" % (arg, ", ".join(MOVIES)))
            return 2
        with open(path, "rb") as f:
            fails = check_movie(name, f.read())
        for f in fails:
            print("%s: %s" % (name, f))
        print("%s: %s" % (name, "FAILED" if fails else "ok"))
        failed = failed or bool(fails)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
