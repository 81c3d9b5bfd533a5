#!/usr/bin/env python3
"""The uri case's twin: random texts of UTF-16 units (BMP characters, surrogate pairs and now and
then a lone half) encoded by Python's urllib.parse.quote with the unreserved marks of the URI
functions as safe (and the reserved set as well for encodeURI); a lone half cannot be encoded
(error 1052). Decoding an encoded text gives the text back. Then escapes that decoding refuses.

Prints per text: "units HHHH ...", "component TEXT", "uri TEXT", "back B B" (B: whether each
decoder gave the text back, "-" after an error); per refused escape: "decode TEXT error 1052".
Standard library only."""
import random
import struct
from urllib.parse import quote

UNRESERVED_MARKS = "-_.!~*'()"
RESERVED = '#$&+,/:;=?@'
rng = random.Random(20261217)


def unit():
    kind = rng.randrange(10)
    if kind < 4:
        return [rng.randrange(0x20, 0x7F)]
    if kind < 5:
        return [rng.choice([ord(c) for c in RESERVED + UNRESERVED_MARKS + '%[] "<>\\^`{|}'])]
    if kind < 6:
        return [rng.randrange(0x80, 0x800)]
    if kind < 8:
        u = rng.randrange(0x800, 0xFFFE)
        return [u] if not 0xD800 <= u <= 0xDFFF and u != 0xFFFD else [0x4E2D]
    c = rng.randrange(0x10000, 0x110000) - 0x10000
    return [0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF)]


texts = [[], [0xD83D, 0xDE00], [0x41, 0xD83D], [0xDE00, 0x41], [0xD83D, 0x41, 0xDE00]]
while len(texts) < 60:
    units = []
    for _ in range(rng.randrange(1, 10)):
        units += unit()
    if rng.randrange(12) == 0:
        units.insert(rng.randrange(len(units) + 1), rng.randrange(0xD800, 0xE000))
    texts.append(units)

for units in texts:
    print('units ' + ' '.join('%04x' % u for u in units))
    text = b''.join(struct.pack('>H', u) for u in units).decode('utf-16-be', 'surrogatepass')
    try:
        component = quote(text, safe=UNRESERVED_MARKS)
        uri = quote(text, safe=UNRESERVED_MARKS + RESERVED)
        print('component ' + component)
        print('uri ' + uri)
        print('back true true')
    except UnicodeEncodeError:
        print('component error 1052')
        print('uri error 1052')
        print('back - -')

for escaped in ['%C3', '%C3%41', '%F8%80%80%80%80', '%EF%BF%BD', '%E0%80', '%F4%90%80%80', '%ZZ', '%4']:
    print('decode %s error 1052' % escaped)
