#!/usr/bin/env python3
"""Compares the trace lines a movie printed with the lines its twin printed, line for line.

usage: compare_traces.py MOVIE_LINES TWIN_LINES [--js]

With --js the twin is the same haxe program run by node: JavaScript writes a number as the
shortest text that reads back to it, the movie as number_to_string.py says (16 significant
digits, more from 1e16 to 1e21), so each number of a twin line written with a point or an
exponent, or an integer beyond int32, is first rewritten by that script's rule (only a token
written exactly as JavaScript writes a number: "1e3" or "2.50" in a text is text). Without it the
twin lines are the movie's own spelling already (a written expectation or a model's output).

A line whose text (after the "File.hx:N: " position) starts with "~" holds results of the C
library's mathematics, which may differ in the last bits between libraries: its numbers compare
within 4 units in the last place of the twin's value, widened by the rounding of the movie's 16
printed digits; the rest of the line compares exactly.

Prints the first difference and exits 1, or prints how many lines agree. Standard library only.
"""
import math
import os
import re
import sys
from decimal import Decimal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'vm', 'testdata'))
from number_to_string import number_to_string  # noqa: E402

NUMBER = re.compile(r'(?<![\w.])-?(?:\d+\.\d*|\.\d+|\d+)(?:[eE][+-]?\d+)?(?![\w.])', re.ASCII)
POSITION = re.compile(r'^\S+\.hx:\d+: ', re.ASCII)
INT32_MAX = 2147483647
ULPS = 4


def js_number(x):
    """JavaScript's text of a finite double: the shortest digits that read back to it, placed as
    ECMAScript's Number::toString places them."""
    if x == int(x) and abs(x) < 1e21:
        return str(int(x))
    _, digits, exponent = Decimal(repr(abs(x))).normalize().as_tuple()
    digits = ''.join(map(str, digits))
    k, n = len(digits), exponent + len(digits)
    sign = '-' if x < 0 else ''
    if k <= n <= 21:
        return sign + digits + '0' * (n - k)
    if 0 < n <= 21:
        return sign + digits[:n] + '.' + digits[n:]
    if -6 < n <= 0:
        return sign + '0.' + '0' * -n + digits
    e = n - 1
    return sign + digits[0] + ('.' + digits[1:] if k > 1 else '') + 'e' + ('+' if e > 0 else '-') + str(abs(e))


def js_to_movie(line):
    def rewrite(found):
        token = found.group(0)
        if re.fullmatch(r'-?\d+', token) and abs(int(token)) <= INT32_MAX:
            return token
        value = float(token)
        # Only what JavaScript itself writes for a number: "1e3" or "0.50" in a text stays text.
        if math.isinf(value) or js_number(value) != token:
            return token
        return number_to_string(value)
    return NUMBER.sub(rewrite, line)


def is_approximate(line):
    return line[POSITION.match(line).end() if POSITION.match(line) else 0:].startswith('~')


def close_enough(movie_token, twin_token):
    a, b = float(twin_token), float(movie_token)
    if a == b:
        return True
    if math.isnan(a) or math.isnan(b) or math.isinf(a) or math.isinf(b):
        return False
    printed = 0.5 * 10.0 ** (math.floor(math.log10(abs(b))) - 15) if b != 0 else 0.0
    return abs(a - b) <= ULPS * math.ulp(a) + printed


def lines_agree(movie, twin):
    """Whether one movie line matches its twin (already in the movie's spelling where it can be)."""
    if movie == twin:
        return True
    if not is_approximate(twin):
        return False
    movie_numbers, twin_numbers = NUMBER.findall(movie), NUMBER.findall(twin)
    if NUMBER.sub('#', movie) != NUMBER.sub('#', twin) or len(movie_numbers) != len(twin_numbers):
        return False
    return all(close_enough(m, t) for m, t in zip(movie_numbers, twin_numbers))


def compare(movie_lines, twin_lines, js):
    """None when the lines agree, else the text that says where they part."""
    for number, (movie, twin) in enumerate(zip(movie_lines, twin_lines), start=1):
        twin_text = js_to_movie(twin) if js else twin
        if not lines_agree(movie, twin_text):
            shown = twin if twin_text == twin else '%s\n  (rewritten) %s' % (twin, twin_text)
            return 'line %d differs\n  movie: %s\n  twin:  %s' % (number, movie, shown)
    if len(movie_lines) != len(twin_lines):
        longer, name = (movie_lines, 'movie') if len(movie_lines) > len(twin_lines) else (twin_lines, 'twin')
        return 'the movie printed %d lines, the twin %d; the %s goes on with\n  %s' % (
            len(movie_lines), len(twin_lines), name, longer[min(len(movie_lines), len(twin_lines))])
    return None


def read_lines(path):
    # Only a line feed ends a line: a trace may hold any other control or separator character.
    with open(path, encoding='utf-8', errors='surrogateescape', newline='') as f:
        text = f.read()
    lines = text.split('\n')
    return lines[:-1] if lines and lines[-1] == '' else lines


def main(argv):
    args = [a for a in argv[1:] if a != '--js']
    if len(args) != 2:
        raise SystemExit('usage: compare_traces.py MOVIE_LINES TWIN_LINES [--js]')
    movie_lines, twin_lines = read_lines(args[0]), read_lines(args[1])
    difference = compare(movie_lines, twin_lines, '--js' in argv[1:])
    if difference:
        print(difference)
        return 1
    print('%d lines agree' % len(movie_lines))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
