#!/usr/bin/env python3
"""Character-format hashes computed from the format's own definition, independently of the
code under test. Each argument is one format: colour;spacing_bits;style;size;present;has_handle;
font_name;url (numbers in decimal). Prints one hash per line in decimal."""
import sys

MASK = (1 << 64) - 1


def bernstein_nocase(text):
    h = 5381
    for b in reversed(text.encode("utf-8")):
        if 65 <= b <= 90:
            b += 32
        h = ((h * 33) ^ b) & MASK
    return h


def words_backward(words):
    data = b"".join(w.to_bytes(8, "little") for w in words)
    h = 5381
    for b in reversed(data):
        h = (h * 65599 + b) & MASK
    return h


def format_hash(colour, spacing_bits, style, size, present, has_handle, name, url):
    w0 = colour if present & (0x1 | 0x400) else 0
    w1 = spacing_bits if present & 0x2 else 0
    w2 = style
    if present & 0x8:
        w2 |= size << 8
    if has_handle:
        w2 |= 1 << 24
    h = words_backward([w0, w1, w2, present, 0])
    if present & 0x4:
        h ^= bernstein_nocase(name)
    if present & 0x100 and url:
        h ^= bernstein_nocase(url)
    return h


for arg in sys.argv[1:]:
    f = arg.split(";", 7)
    print(format_hash(*[int(x) for x in f[:6]], f[6], f[7]))
