#!/usr/bin/env python3
"""The text of Number's digits methods, from Python's own %-formatting of the same doubles.

toFixed is '%.*f', toExponential '%.*E' and toPrecision '%.*G', as the C library writes them,
with ties broken by the exact binary value. Prints one line per value, method and digit count:
the value's bits in hex, the method's letter (f, E, G), the digit count and the text. Non-finite
values print as ActionScript spells them (NaN, Infinity, -Infinity) whatever the count.
"""
import math
import random
import struct

rng = random.Random(20261215)


def from_bits(bits):
    return struct.unpack('>d', bits.to_bytes(8, 'big'))[0]


values = [0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1e21, 1e21 - 65536, 999999999999999999999.0,
          5e-324, 2.2250738585072014e-308, 2.225073858507201e-308, 1.7976931348623157e308, 0.1, 0.3,
          123456.0, 1 / 3, -1e-7, 9.5, 99.5, 0.05, 1.005, 4294967295.0, 4294967296.5,
          math.nan, math.inf, -math.inf]
while len(values) < 2000:
    kind = rng.randrange(4)
    if kind == 0:
        v = from_bits(rng.getrandbits(64))
        if not math.isfinite(v):
            continue
    elif kind == 1:
        v = rng.uniform(-1e6, 1e6)
    elif kind == 2:
        v = (rng.randrange(-100000, 100000) + 0.5) / 10 ** rng.randrange(0, 6)
    else:
        v = from_bits(rng.getrandbits(52))  # subnormals and the smallest normals
    values.append(v)


def text(v, letter, digits):
    if math.isnan(v):
        return 'NaN'
    if math.isinf(v):
        return 'Infinity' if v > 0 else '-Infinity'
    return ('%.*' + letter) % (digits, v)


for v in values:
    bits = struct.pack('>d', v).hex()
    for digits in range(21):
        print(bits, 'f', digits, text(v, 'f', digits))
        print(bits, 'E', digits, text(v, 'E', digits))
        print(bits, 'G', digits + 1, text(v, 'G', digits + 1))
