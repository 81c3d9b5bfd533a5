#!/usr/bin/env python3
"""Writes the ABC payload of each DoABC tag (tag 82) of a SWF file, after the tag's flags and name,
and prints the entries of its SymbolClass tags (tag 76), one "symbol ID NAME" line each.

From the public SWF file format: an "FWS" or zlib-compressed "CWS" header, the frame rectangle,
rate and count, then tag records (a 16-bit code and length, a 32-bit length when the short one is
0x3F). Standard library only.

usage: abc_from_swf.py MOVIE.swf OUT_PREFIX   (writes OUT_PREFIX0.abc, OUT_PREFIX1.abc, ...)
"""
import struct
import sys
import zlib


def payloads(swf):
    if swf[:3] == b'CWS':
        body = zlib.decompress(swf[8:])
    elif swf[:3] == b'FWS':
        body = swf[8:]
    else:
        raise ValueError('not a SWF file')
    nbits = body[0] >> 3
    pos = (5 + 4 * nbits + 7) // 8 + 4
    while pos + 2 <= len(body):
        code_and_length = struct.unpack_from('<H', body, pos)[0]
        pos += 2
        code, length = code_and_length >> 6, code_and_length & 0x3F
        if length == 0x3F:
            length = struct.unpack_from('<I', body, pos)[0]
            pos += 4
        tag = body[pos:pos + length]
        pos += length
        if code == 82:
            name_end = tag.index(b'\0', 4)
            yield 'abc', tag[name_end + 1:]
        if code == 76:
            count = struct.unpack_from('<H', tag, 0)[0]
            at = 2
            for _ in range(count):
                character = struct.unpack_from('<H', tag, at)[0]
                name_end = tag.index(b'\0', at + 2)
                yield 'symbol', (character, tag[at + 2:name_end].decode('utf-8'))
                at = name_end + 1
        if code == 0:
            break


if __name__ == '__main__':
    with open(sys.argv[1], 'rb') as f:
        swf = f.read()
    count = 0
    for kind, payload in payloads(swf):
        if kind == 'symbol':
            print('symbol %d %s' % payload)
            continue
        with open('%s%d.abc' % (sys.argv[2], count), 'wb') as f:
            f.write(payload)
        count += 1
    if count == 0:
        sys.exit('no DoABC tag in ' + sys.argv[1])
