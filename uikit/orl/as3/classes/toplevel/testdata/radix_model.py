#!/usr/bin/env python3
"""The text of toString with a radix for Number, int and uint, from the language rules.

Number: a finite value in a radix other than 10 is first reduced as ToInt32 reduces it (the
fraction dropped toward zero, then modulo 2^32 into a signed 32-bit integer), then written as '-'
for a negative value and the digits of its magnitude from 0-9 and a-z; NaN and the infinities
keep their names. int writes its signed value and uint its unsigned one, in radices 2 to 16.

Prints one line per case: the kind (N, I, U), the value (a Number as the 16 hexadecimal digits of
its bits, an int or uint in decimal), the radix and the text. Standard library only.
"""
import math
import random
import struct

DIGITS = '0123456789abcdefghijklmnopqrstuvwxyz'
rng = random.Random(20261216)


def to_int32(v):
    n = int(v) % 2 ** 32  # int() drops the fraction toward zero
    return n - 2 ** 32 if n >= 2 ** 31 else n


def in_radix(n, radix):
    magnitude, digits = abs(n), ''
    while True:
        magnitude, d = divmod(magnitude, radix)
        digits = DIGITS[d] + digits
        if magnitude == 0:
            break
    return ('-' if n < 0 else '') + digits


def number_text(v, radix):
    if math.isnan(v):
        return 'NaN'
    if math.isinf(v):
        return 'Infinity' if v > 0 else '-Infinity'
    return in_radix(to_int32(v), radix)


numbers = [0.0, -0.0, 255.0, 255.9, -255.5, 4294967297.0, 2147483648.0, -2147483649.0, 2 ** 53, 1e21, -1e300,
           0.999, -0.5, 5e-324, math.nan, math.inf, -math.inf]
while len(numbers) < 300:
    scale = 10 ** rng.randrange(0, 22)
    numbers.append(rng.uniform(-scale, scale))
ints = [0, -1, 1, 2147483647, -2147483648, 255, -255] + [rng.randrange(-2 ** 31, 2 ** 31) for _ in range(60)]
uints = [0, 1, 4294967295, 2147483648, 255] + [rng.randrange(0, 2 ** 32) for _ in range(60)]

for v in numbers:
    bits = struct.pack('>d', v).hex()
    for radix in range(2, 37):
        if radix != 10:
            print('N', bits, radix, number_text(v, radix))
for n in ints:
    for radix in range(2, 17):
        print('I', n, radix, in_radix(n, radix))
for n in uints:
    for radix in range(2, 17):
        print('U', n, radix, in_radix(n, radix))
