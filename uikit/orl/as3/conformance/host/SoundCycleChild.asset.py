#!/usr/bin/env python3
"""Writes the sound SoundCycleChild.hx binds with @:bind, from the public SWF format: a DefineSound
of 2205 uncompressed 16-bit mono samples at 11025 Hz (0.2 seconds of silence) with the class name
CycleBeep (SymbolClass), written with the display classes' SWF writer
(uikit/orl/as3/classes/display/testdata/swf_assets.py).
Usage: SoundCycleChild.asset.py <output.swf>"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "classes", "display", "testdata"))
import swf_assets as swf  # noqa: E402

SAMPLES = 2205
# Format 3 (uncompressed, little-endian) in the high four bits, rate 1 (11 kHz), 16-bit, mono.
FLAGS = (3 << 4) | (1 << 2) | (1 << 1) | 0


def main(path):
    body = struct.pack("<HBI", 1, FLAGS, SAMPLES) + bytes(2 * SAMPLES)
    tags = [swf.tag(14, body), swf.symbols([(1, "CycleBeep")])]
    swf.movie(path, tags, width=100, height=100)


if __name__ == "__main__":
    main(sys.argv[1])
