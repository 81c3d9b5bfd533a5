#!/usr/bin/python3
"""C3D files written and read from the public description of the format (struct only), for
the C3D reader's and writer's tests:

    c3d_files.py write OUTPUT_FOLDER   writes the fixtures listed in FIXTURES
    c3d_files.py read FILE             prints what a C3D file holds, one fact a line

The format: 512-byte blocks counted from 1. Header block: word 1 holds the parameter section's
first block (low byte) and 0x50 (high byte); word 2 the number of 3D points; word 3 the analog
measurements per frame; words 4 and 5 the first and last frame; word 6 the largest
interpolation gap; words 7-8 the scale factor (negative: points are floats); word 9 the first
block of the data; word 10 the analog samples per frame; words 11-12 the frame rate.
Parameter section: two reserved bytes, the number of its blocks, and 83 + the processor type
(1 Intel, 2 DEC, 3 SGI/MIPS), then records: name length (negative: locked), id (negative: a
group), the name, a 16-bit offset from itself to the next record, and for a parameter its type
(-1 char, 1 byte, 2 int16, 4 float), dimension count, dimensions and data, then a description
length and text. A record of name length 0 ends the section. Point records: x, y, z and a
fourth word (integer layout: coordinates times the scale; residual byte, then camera byte whose
bit 7 marks an invalid point) or four floats (floating layout; a negative fourth value marks an
invalid point). Integers follow the processor's byte order (big-endian on SGI); DEC floats are
IEEE floats four times larger with their two 16-bit halves swapped.
"""

import os
import struct
import sys

INTEL, DEC, SGI = 1, 2, 3


def pack_float(value, processor):
    if processor == INTEL:
        return struct.pack("<f", value)
    if processor == SGI:
        return struct.pack(">f", value)
    if value == 0.0:
        return b"\0\0\0\0"
    b = struct.pack("<f", value * 4.0)
    return b[2:4] + b[0:2]


def unpack_float(data, processor):
    if processor == INTEL:
        return struct.unpack("<f", data)[0]
    if processor == SGI:
        return struct.unpack(">f", data)[0]
    if data[0] == 0 and data[1] & 0x7F == 0 and data[2] == 0 and data[3] == 0:
        return 0.0
    return struct.unpack("<f", data[2:4] + data[0:2])[0] / 4.0


def int_format(processor, code):
    return (">" if processor == SGI else "<") + code


class Writer:
    def __init__(self, processor):
        self.p = processor

    def word(self, value, signed=False):
        return struct.pack(int_format(self.p, "h" if signed else "H"), value)

    def real(self, value):
        return pack_float(value, self.p)

    def record(self, name, group_id, value=None, description=b""):
        """value: (type, dimensions in file order, elements) or None for a group."""
        name = name.encode() if isinstance(name, str) else name
        body = b""
        if value is not None:
            kind, dims, elements = value
            body += struct.pack("b", kind) + struct.pack("B", len(dims)) + bytes(dims)
            for e in elements:
                if kind == -1 or kind == 1:
                    body += struct.pack("B", e)
                elif kind == 2:
                    body += self.word(e, signed=True)
                else:
                    body += self.real(e)
        body += struct.pack("B", len(description)) + description
        offset = 2 + len(body)
        return struct.pack("b", len(name)) + struct.pack("b", group_id) + name + self.word(offset) + body

    def text(self, rows, length):
        """A character parameter's dimensions and elements for rows of the given length."""
        data = b""
        for row in rows:
            data += row.encode().ljust(length, b" ")[:length]
        if len(rows) == 1:
            return -1, [length], list(data)
        return -1, [length, len(rows)], list(data)

    def file(self, frames, first_frame=1, rate=60.0, scale=-1.0, labels=None, units="mm", extra=b"",
             x_screen=None, y_screen=None, analog=0, point_group=1, before=b""):
        """frames: list of frames, each a list of (x, y, z, valid) in file units; before: records
        ahead of the POINT group's."""
        points = len(frames[0]) if frames else 0
        params = bytes([1, 0x50, 0, 83 + self.p]) + before
        params += self.record("POINT", -point_group)
        params += self.record("USED", point_group, (2, [], [points]))
        params += self.record("SCALE", point_group, (4, [], [scale]))
        params += self.record("RATE", point_group, (4, [], [rate]))
        params += self.record("UNITS", point_group, self.text([units], len(units)))
        if labels:
            length = max(len(label) for label in labels) + 1
            params += self.record("LABELS", point_group, self.text(labels, length), b"marker names")
        if x_screen:
            params += self.record("X_SCREEN", point_group, self.text([x_screen], 2))
        if y_screen:
            params += self.record("Y_SCREEN", point_group, self.text([y_screen], 2))
        params += extra
        params += b"\0\0"
        blocks = (len(params) + 511) // 512
        params = params.ljust(blocks * 512, b"\0")
        params = params[:2] + bytes([blocks]) + params[3:]
        data_start = 2 + blocks
        header = bytes([2, 0x50])
        header += self.word(points) + self.word(analog) + self.word(first_frame)
        header += self.word(first_frame + len(frames) - 1) + self.word(0)
        header += self.real(scale) + self.word(data_start) + self.word(1) + self.real(rate)
        header = header.ljust(512, b"\0")
        data = b""
        for frame in frames:
            for x, y, z, valid in frame:
                if scale < 0:
                    data += self.real(x) + self.real(y) + self.real(z) + self.real(0.0 if valid else -1.0)
                else:
                    data += self.word(round(x / scale), True) + self.word(round(y / scale), True)
                    data += self.word(round(z / scale), True) + bytes([0, 0 if valid else 0x80])
            data += b"\0" * (analog * (4 if scale < 0 else 2))
        return header + params + data


def sample_frames(points, count, step=1.0):
    return [[(10.0 * p + f * step, -5.0 * p + 0.5 * f, 3.0 + p - 0.25 * f, not (p == 1 and f == 2))
             for p in range(points)] for f in range(count)]


FIXTURES = {}


def fixture(name):
    def register(function):
        FIXTURES[name] = function
        return function
    return register


@fixture("intel_metres.c3d")
def intel_metres():
    # Processor byte 84, UNITS "m", float points: a stored 1.5 is 150 cm.
    return Writer(INTEL).file(sample_frames(2, 3, 0.5), labels=["A", "B"], units="m", rate=100.0)


@fixture("dec_float.c3d")
def dec_float():
    return Writer(DEC).file(sample_frames(3, 4), labels=["LFHD", "RFHD", "T10"], rate=120.0)


@fixture("sgi_integer.c3d")
def sgi_integer():
    return Writer(SGI).file(sample_frames(2, 3), labels=["Hip", "Knee"], scale=0.1, rate=50.0,
                            x_screen="-X", analog=2)


@fixture("prefixes.c3d")
def prefixes():
    w = Writer(INTEL)
    extra = w.record("SUBJECTS", -2) + w.record("USES_PREFIXES", 2, (2, [], [1]))
    return w.file(sample_frames(2, 2), labels=["Bob:LFHD", "Bob:RFHD"], extra=extra)


@fixture("actor.c3d")
def actor():
    return Writer(INTEL).file(sample_frames(2, 2), labels=["Bob:LFHD", "x:y:RFHD"])


@fixture("unlabelled.c3d")
def unlabelled():
    return Writer(INTEL).file(sample_frames(40, 1), labels=["M%02d" % i for i in range(38)])


@fixture("timecode.c3d")
def timecode():
    w = Writer(DEC)
    extra = w.record("TIMECODE", -3) + w.record("TIMECODES", 3, (2, [4], [0, 0, 2, 15]))
    return w.file(sample_frames(1, 2), first_frame=31, rate=30.0, labels=["A"], extra=extra)


@fixture("timecode_short.c3d")
def timecode_short():
    # Three numbers are no time code.
    w = Writer(INTEL)
    extra = w.record("TIMECODE", -3) + w.record("TIMECODES", 3, (2, [3], [0, 0, 2]))
    return w.file(sample_frames(1, 2), first_frame=31, rate=30.0, labels=["A"], extra=extra)


@fixture("locked_long_name.c3d")
def locked_long_name():
    # A locked group and a parameter whose name is longer than 31 characters come before the
    # labels: the records after them must still be found.
    w = Writer(INTEL)
    long_name = "A" * 40
    extra = struct.pack("b", -len("LOCKED")) + struct.pack("b", -4) + b"LOCKED" + w.word(3) + b"\0"
    extra += w.record(long_name, 4, (4, [], [1.0]))
    extra += w.record("LABELS2", 1, w.text(["late"], 4))
    return w.file(sample_frames(2, 1), labels=["first"], extra=extra)


def analog_group(w, group_id, units):
    # An ANALOG group of two channels whose UNITS (millivolts, as EMG channels are) measure the
    # analog samples alone.
    return (w.record("ANALOG", -group_id) + w.record("USED", group_id, (2, [], [2]))
            + w.record("UNITS", group_id, w.text([units, units], 4)))


@fixture("emg_millimetres.c3d")
def emg_millimetres():
    w = Writer(INTEL)
    return w.file(sample_frames(2, 2), labels=["A", "B"], analog=2, extra=analog_group(w, 2, "mV"))


@fixture("emg_metres.c3d")
def emg_metres():
    # The POINT group is group 2, and the ANALOG group (group 1) and its parameters come first.
    w = Writer(INTEL)
    return w.file(sample_frames(2, 2), labels=["A", "B"], units="m", analog=2, point_group=2,
                  before=analog_group(w, 1, "mV"))


def write(folder):
    for name, make in FIXTURES.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(make())


def read(path):
    data = open(path, "rb").read()
    parameter_block = data[0]
    processor = data[(parameter_block - 1) * 512 + 3] - 83
    print("processor", processor)
    print("word1 0x%04x" % struct.unpack("<H", data[0:2])[0])

    def word(at, signed=False):
        return struct.unpack(int_format(processor, "h" if signed else "H"), data[at:at + 2])[0]

    points = word(2)
    first, last = word(6), word(8)
    scale = unpack_float(data[12:16], processor)
    data_start = word(16)
    rate = unpack_float(data[20:24], processor)
    print("points", points)
    print("frames", first, last)
    print("scale %.9g" % scale)
    print("data_start", data_start)
    print("rate %.9g" % rate)
    print("key", word(298))
    print("section_blocks", data[(parameter_block - 1) * 512 + 2])
    at = (parameter_block - 1) * 512 + 4
    first_record = True
    while True:
        length = struct.unpack("b", data[at:at + 1])[0]
        if length == 0:
            break
        group = struct.unpack("b", data[at + 1:at + 2])[0]
        name = data[at + 2:at + 2 + abs(length)].decode()
        here = at + 2 + abs(length)
        offset = word(here)
        if group < 0:
            print("group", name, -group, "first" if first_record else "")
        else:
            kind = struct.unpack("b", data[here + 2:here + 3])[0]
            n = data[here + 3]
            dims = list(data[here + 4:here + 4 + n])
            start = here + 4 + n
            count = 1
            for d in dims:
                count *= d
            size = abs(kind)
            elements = data[start:start + count * size]
            if kind == -1:
                rows = [elements[i:i + dims[0]].decode() for i in range(0, len(elements), dims[0])] if dims else []
                values = "|".join(rows)
            elif kind == 2:
                values = " ".join(str(word(start + 2 * i, True)) for i in range(count))
            elif kind == 4:
                values = " ".join("%.9g" % unpack_float(elements[4 * i:4 * i + 4], processor) for i in range(count))
            else:
                values = " ".join(str(b) for b in elements)
            print("parameter", name, group, "dims", ",".join(str(d) for d in dims) or "-", "values", values)
        first_record = False
        at = here + offset
    at = (data_start - 1) * 512
    print("first_data_byte", at)
    for frame in range(last - first + 1):
        row = []
        for p in range(points):
            if scale < 0:
                values = [unpack_float(data[at + 4 * i:at + 4 * i + 4], processor) for i in range(4)]
                at += 16
                row.append("%.7g %.7g %.7g %d" % (values[0], values[1], values[2], 1 if values[3] >= 0 else 0))
            else:
                xyz = [word(at + 2 * i, True) * scale for i in range(3)]
                valid = data[at + 7] & 0x80 == 0
                at += 8
                row.append("%.7g %.7g %.7g %d" % (xyz[0], xyz[1], xyz[2], 1 if valid else 0))
        print("frame", frame, " ".join(row))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("write", "read"):
        sys.exit(__doc__)
    if sys.argv[1] == "write":
        write(sys.argv[2])
    else:
        read(sys.argv[2])
