#!/usr/bin/env python3
"""Writes point caches ("VC") with Python's struct, from the data-file layout alone, with their
XML descriptions: a header group "CACH" (VRSN "0.1" with its NUL, STIM 0, ETIM 1), then a "PVCH"
group per time (TIME in one-file caches, then CHNM, SIZE and DVCA for channel "pts"). All numbers
big-endian; FOR4 groups pad their chunks to 4 bytes (8-byte headers), FOR8 groups to 8 (16-byte
headers: id, 4 reserved bytes, 64-bit size).

    vc_writer.py <folder>

Writes <folder>/<layout>_<format>/take.xml and its data files for the layouts one (take.vc or
take.vcx) and frames (takeFrame0.vc, takeFrame1.vc, takeFrame2.vc ...), formats vcc and vcx.
Point i, coordinate k at time t holds (t / 250) ** 2 + i + k / 4; times 0, 250 and 500.
"""
import os
import struct
import sys

TIMES = (0, 250, 500)
POINTS = 2


def value(t, i, k):
    return (t / 250.0) ** 2 + i + k / 4.0


def chunk(cid, data, wide):
    mask = 7 if wide else 3
    head = cid + (bytes(4) + struct.pack(">Q", len(data)) if wide else struct.pack(">I", len(data)))
    return head + data + bytes((-len(data)) & mask)


def group(kind, members, wide):
    gid = b"FOR8" if wide else b"FOR4"
    body = kind + b"".join(members)
    return gid + (bytes(4) + struct.pack(">Q", len(body)) if wide else struct.pack(">I", len(body))) + body


def header(wide):
    return group(b"CACH", [chunk(b"VRSN", b"0.1\0", wide), chunk(b"STIM", struct.pack(">i", 0), wide),
                           chunk(b"ETIM", struct.pack(">i", 1), wide)], wide)


def frame(t, with_time, wide):
    values = [value(t, i, k) for i in range(POINTS) for k in range(3)]
    members = [chunk(b"TIME", struct.pack(">i", t), wide)] if with_time else []
    members += [chunk(b"CHNM", b"pts\0", wide), chunk(b"SIZE", struct.pack(">I", POINTS), wide),
                chunk(b"DVCA", struct.pack(">%dd" % len(values), *values), wide)]
    return group(b"PVCH", members, wide)


def description(layout, fmt):
    kind = "OneFile" if layout == "one" else "OneFilePerFrame"
    return ('<?xml version="1.0"?>\n<Quarnell_Cache_File>\n'
            '  <cacheType Type="%s" Format="%s"/>\n  <time Range="0-500"/>\n'
            '  <cacheTimePerFrame TimePerFrame="250"/>\n  <cacheVersion Version="2.0"/>\n  <Channels>\n'
            '    <channel0 ChannelName="pts" ChannelType="DoubleVectorArray" ChannelInterpretation="Points" '
            'SamplingType="Regular" SamplingRate="250" StartTime="0" EndTime="500"/>\n'
            '  </Channels>\n</Quarnell_Cache_File>\n' % (kind, fmt))


def main():
    root = sys.argv[1]
    for layout in ("one", "frames"):
        for fmt in ("vcc", "vcx"):
            wide = fmt == "vcx"
            ext = "vcx" if wide else "vc"
            folder = os.path.join(root, "%s_%s" % (layout, fmt))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "take.xml"), "w") as f:
                f.write(description(layout, fmt))
            if layout == "one":
                with open(os.path.join(folder, "take." + ext), "wb") as f:
                    f.write(header(wide) + b"".join(frame(t, True, wide) for t in TIMES))
            else:
                for t in TIMES:
                    with open(os.path.join(folder, "takeFrame%d.%s" % (t // 250, ext)), "wb") as f:
                        f.write(header(wide) + frame(t, False, wide))


if __name__ == "__main__":
    main()
