#!/usr/bin/env python3
"""Writes the method bodies of compiled movies as seeds of the method-body fuzz target.

The target's input is byte 0 the largest stack, byte 1 the register count, byte 2 the largest
scope depth, byte 3 the exception count (at most 8), five bytes per exception record, then the
code (see abc_method_seeds.h). Bodies come from each DoABC payload (read by abc_from_swf.py's
walker); values past a byte are capped, exception records whose offsets do not fit in a byte are
left out, and bodies longer than the target takes are skipped. The pools of the fuzz file are
not the movie's, so names resolve differently: what the seeds bring is the shape of real compiler
output (its blocks, handlers, jumps after returns and stack use).

usage: abc_method_seeds_from_swf.py OUT_DIR PER_MOVIE MOVIE.swf...
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', 'uikit', 'orl', 'as3', 'runtime', 'testdata'))
from abc_from_swf import payloads  # noqa: E402

MAX_INPUT = 4096


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def u8(self):
        v = self.data[self.pos]
        self.pos += 1
        return v

    def u30(self):
        result = 0
        for shift in range(0, 35, 7):
            b = self.u8()
            result |= (b & 0x7F) << shift
            if not b & 0x80:
                break
        return result

    def skip(self, n):
        self.pos += n


def skip_traits(r):
    for _ in range(r.u30()):
        r.u30()
        kind = r.u8()
        if kind & 0x0F in (0, 6):
            r.u30()
            r.u30()
            if r.u30():
                r.u8()
        else:
            r.u30()
            r.u30()
        if kind & 0x40:
            for _ in range(r.u30()):
                r.u30()


def bodies(abc):
    r = Reader(abc)
    r.skip(4)
    for _pool in ('int', 'uint'):
        for _ in range(max(0, r.u30() - 1)):
            r.u30()
    r.skip(8 * max(0, r.u30() - 1))
    for _ in range(max(0, r.u30() - 1)):
        r.skip(r.u30())
    for _ in range(max(0, r.u30() - 1)):
        r.u8()
        r.u30()
    for _ in range(max(0, r.u30() - 1)):
        for _ in range(r.u30()):
            r.u30()
    for _ in range(max(0, r.u30() - 1)):
        kind = r.u8()
        if kind in (0x07, 0x0D, 0x09, 0x0E):
            r.u30()
            r.u30()
        elif kind in (0x0F, 0x10, 0x1B, 0x1C):
            r.u30()
        elif kind == 0x1D:
            r.u30()
            for _ in range(r.u30()):
                r.u30()
    for _ in range(r.u30()):
        params = r.u30()
        r.u30()
        for _ in range(params):
            r.u30()
        r.u30()
        flags = r.u8()
        if flags & 0x08:
            for _ in range(r.u30()):
                r.u30()
                r.u8()
        if flags & 0x80:
            for _ in range(params):
                r.u30()
    for _ in range(r.u30()):
        r.u30()
        for _ in range(r.u30()):
            r.u30()
            r.u30()
    classes = r.u30()
    for _ in range(classes):
        r.u30()
        r.u30()
        if r.u8() & 0x08:
            r.u30()
        for _ in range(r.u30()):
            r.u30()
        r.u30()
        skip_traits(r)
    for _ in range(classes):
        r.u30()
        skip_traits(r)
    for _ in range(r.u30()):
        r.u30()
        skip_traits(r)
    for _ in range(r.u30()):
        r.u30()
        max_stack, locals_, init_scope, max_scope = r.u30(), r.u30(), r.u30(), r.u30()
        length = r.u30()
        code = abc[r.pos:r.pos + length]
        r.skip(length)
        records = [(r.u30(), r.u30(), r.u30(), r.u30(), r.u30()) for _ in range(r.u30())]
        skip_traits(r)
        yield max_stack, locals_, max_scope - init_scope, records, code


def seed(max_stack, locals_, scopes, records, code):
    fitting = [rec for rec in records if all(v < 256 for v in rec)][:8]
    head = bytes([min(max_stack, 255), min(locals_, 255), min(max(scopes, 0), 255), len(fitting)])
    for rec in fitting:
        head += bytes(rec)
    return head + code


def main():
    out, per_movie, movies = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    os.makedirs(out, exist_ok=True)
    for movie in movies:
        name = os.path.splitext(os.path.basename(movie))[0]
        found = []
        for kind, abc in payloads(open(movie, 'rb').read()):
            if kind != 'abc':
                continue
            for body in bodies(abc):
                data = seed(*body)
                if len(data) <= MAX_INPUT:
                    found.append(data)
        # The largest bodies carry the most of a program's shapes.
        found.sort(key=len, reverse=True)
        for i, data in enumerate(found[:per_movie]):
            with open(os.path.join(out, 'haxe_%s_%d' % (name, i)), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main()
