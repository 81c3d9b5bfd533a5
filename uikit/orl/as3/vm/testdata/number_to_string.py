#!/usr/bin/env python3
"""The text scripts print for a Number, as the oracle of the VM's NumberToString.

number_to_string.py FILE: one double a line (16 hexadecimal digits of its bits); prints its text.
Steps: an int32 value in decimal; NaN and the infinities by name; otherwise "%.{P}g" with P = 16,
widened to 17..21 for magnitudes from 1e16 to 1e21; a rounding remnant cut (a text of P
significant digits without an exponent whose last digit follows at least six zeros that come
after a non-zero digit behind the point loses the zeros and the digit); the exponent without its
leading zeros; a negative exponent of 1 to 6 with a point in the mantissa written in fixed
notation.
"""
import math
import struct
import sys

REMNANT_ZERO_RUN = 6


def cut_remnant(text, precision):
    if '.' not in text or 'e' in text or text[-1] == '0':
        return text
    digits = ''.join(c for c in text if c.isdigit()).lstrip('0')
    if len(digits) != precision:
        return text
    point = text.index('.')
    body = text[:-1]
    stripped = body.rstrip('0')
    run = len(body) - len(stripped)
    if run < REMNANT_ZERO_RUN or len(stripped) <= point + 1:
        return text
    return stripped


def number_to_string(x):
    if not math.isnan(x) and not math.isinf(x) and -2147483648 <= x <= 2147483647 and x == int(x):
        return str(int(x))
    if math.isnan(x):
        return 'NaN'
    if math.isinf(x):
        return 'Infinity' if x > 0 else '-Infinity'
    m = abs(x)
    precision = 16
    if 1e16 <= m < 1e21:
        precision = 21 if m >= 1e20 else 20 if m >= 1e19 else 19 if m >= 1e18 else 18 if m >= 1e17 else 17
    text = cut_remnant('%.*g' % (precision, x), precision)
    if 'e' not in text:
        return text
    mantissa, exponent = text.split('e')
    sign = exponent[0] if exponent[0] in '+-' else ''
    digits = exponent.lstrip('+-').lstrip('0') or '0'
    magnitude = int(digits)
    body = mantissa.lstrip('-')
    if sign == '-' and 1 <= magnitude <= 6 and body[0] in '123456789' and len(body) > 1 and body[1] == '.':
        return ('-' if mantissa.startswith('-') else '') + '0.' + '0' * (magnitude - 1) + body.replace('.', '')
    return mantissa + 'e' + sign + digits


def main():
    with open(sys.argv[1]) as f:
        for line in f:
            line = line.strip()
            if line:
                print(number_to_string(struct.unpack('>d', bytes.fromhex(line))[0]))


if __name__ == '__main__':
    main()
