#!/usr/bin/env python3
"""A model of the kit's ActionScript RegExp and String pattern methods, on Python's re.

Positions that a RegExp stores or reports (lastIndex, a match's index) and String.search's answer
are character indices (code points), as ECMAScript's are for texts within the Basic Multilingual
Plane. A match holds the whole match and every group of
the pattern (one that took no part is undefined); a named group
written (?P<name>...) also names a property of the match. A global exec searches from lastIndex
and leaves it after the match, one whole character further after an empty match where the search
began; a failed one leaves it. split makes the RegExp global and starts at its lastIndex; a global
match collects every match object; replace substitutes ECMAScript's "$" forms ("$$", "$&", "$`",
"$'", "$1" to "$99") in its text and a global one goes on after each match in the original text, one character further after an empty
one. Only ASCII patterns, without non-ASCII letters under the i flag: Python's re.ASCII agrees with
PCRE there.

Prints, per case of the table below:

  case PATTERN FLAGS SUBJECT
  exec MATCH lastIndex=N       up to six exec calls in a row on one RegExp, until one gives null
  split PIECES global=B lastIndex=N
  match RESULT
  search N
  replace TEXT                 with the replacement "<$&>", then with "$2|$1|$$|$`|$'|$9|$"

Texts are quoted: printable ASCII as itself except quote and backslash, every other byte \\xHH.
A match prints as [ELEMENT,...]@INDEX input=TEXT with named groups as {name=TEXT,...}; an
element that took no part prints u. Standard library only.
"""
import re

FLAG_BITS = {'i': re.I, 'm': re.M, 's': re.S, 'x': re.X}

CASES = [
    ('a', 'g', 'banana'),
    ('an', '', 'banana'),
    ('(a)|(b)', '', 'a'),
    ('(a)|(b)', 'g', 'cab'),
    ('b(x)?(a+)', '', 'cbaaad'),
    ('x*', 'g', 'abc'),
    ('', 'g', 'h\u00e9!'),
    ('', '', 'abc'),
    ('\u00e9', '', 'caf\u00e9 \u00e9t\u00e9'),
    ('.', 'g', '\u00e9\u20ac\u65e5x'),
    ('t\u00e9', 'g', '\u00e9t\u00e9 t\u00e9l\u00e9'),
    ('(?P<year>\\d{4})-(?P<month>\\d\\d)', '', 'on 2024-02-29'),
    ('(?P<a>x)|(?P<b>y)', 'g', 'xy'),
    ('(?<year>\\d{4})', '', 'in 1999'),
    ('^\\w+', 'gm', 'one two\nthree\n\u00e9four'),
    ('\\w+$', 'm', 'one\ntwo'),
    ('a.c', '', 'a\nc'),
    ('a.c', 's', 'a\nc'),
    ('HeLLo', 'i', 'say hello'),
    ('a b # spaced', 'x', 'xxabyy'),
    ('\\s*,\\s*', 'g', 'a , b,c ,  d'),
    ('\\d+', 'g', '7 apples, 12 pears, 305 plums'),
    ('(\\w)\\1', 'g', 'aabbcd'),
    ('<.+?>', 'g', 'x<a><b>y'),
    ('\\w+(?=!)', '', 'hey you!'),
    ('(?<=\\$)\\d+', 'g', 'cost $15 or $7'),
    ('\\bis\\b', 'g', 'this is it'),
    ('(', '', 'unbalanced'),
    ('a{2,3}', 'g', 'aaaaaaa'),
    ('[^\u00e9]+', 'g', 'ab\u00e9cd\u00e9'),
    ('-', 'g', '-a--b-'),
    ('b', 'g', 'a\x00b\x00b'),
    ('(((((((((((((((((((((((((((((((((((x)))))))))))))))))))))))))))))))))))', '', 'x'),
]


def quote(data):
    out = []
    for b in data:
        if 0x20 <= b < 0x7F and b not in (0x22, 0x5C):
            out.append(chr(b))
        else:
            out.append('\\x%02X' % b)
    return '"' + ''.join(out) + '"'


def char_bytes_at(subject, pos):
    """Bytes of the UTF-8 character at pos, at least one."""
    if pos >= len(subject):
        return 1
    lead = subject[pos]
    return 1 if lead < 0xC0 else 2 if lead < 0xE0 else 3 if lead < 0xF0 else 4


class RegExp:
    def __init__(self, source, flags):
        self.source = source
        self.flags = flags
        self.global_ = 'g' in flags
        self.last_index = 0
        bits = re.ASCII
        for letter in flags:
            bits |= FLAG_BITS.get(letter, 0)
        # PCRE also reads (?<name>...) as a named group; only (?P<name>...) names a property.
        spelled = re.sub(r'\(\?<(?![=!])', '(?P<', source)
        try:
            self.compiled = re.compile(spelled, bits)
        except re.error:
            self.compiled = None  # never matches

    def search(self, subject, start):
        """The match from byte offset start as (start, end, groups, names) in bytes, or None."""
        if self.compiled is None:
            return None
        text = subject.decode('utf-8')
        m = self.compiled.search(text, len(subject[:start].decode('utf-8')))
        if m is None:
            return None

        def to_bytes(index):
            return len(text[:index].encode('utf-8'))

        groups = []
        for i in range(0, (self.compiled.groups or 0) + 1):
            groups.append(None if m.start(i) < 0 else (to_bytes(m.start(i)), to_bytes(m.end(i))))
        names = {}
        if '(?P<' in self.source:
            for name, i in self.compiled.groupindex.items():
                names[name] = groups[i] if i < len(groups) else None
        return to_bytes(m.start()), to_bytes(m.end()), groups, names

    def step(self, subject):
        """The exec step without a match object: the match (in bytes) or None; lastIndex, in
        characters, moves."""
        entry = self.last_index
        start = entry if self.global_ else 0
        text = subject.decode('utf-8')
        if start < 0 or start > len(text):
            return None
        found = self.search(subject, len(text[:start].encode('utf-8')))
        if found is not None and self.global_:
            self.last_index = len(subject[:found[1]].decode('utf-8'))
            if self.last_index == entry:
                self.last_index += 1
        return found

    def exec(self, subject):
        found = self.step(subject)
        return None if found is None else (found, subject)


def print_match(result):
    if result is None:
        return 'null'
    (start, _, groups, names), subject = result
    elements = ['u' if g is None else quote(subject[g[0]:g[1]]) for g in groups]
    index = len(subject[:start].decode('utf-8'))
    text = '[' + ','.join(elements) + ']@%d input=%s' % (index, quote(subject.split(b'\x00')[0]))
    if names:
        text += ' {' + ','.join('%s=%s' % (name, quote(b'' if g is None else subject[g[0]:g[1]]))
                                for name, g in sorted(names.items())) + '}'
    return text


def split(r, subject):
    r.global_ = True
    if r.source == '':
        if not subject:
            return [b'']
        pieces, pos = [], 0
        while pos < len(subject):
            n = char_bytes_at(subject, pos)
            pieces.append(subject[pos:pos + n])
            pos += n
        return pieces
    pieces, pos = [], 0
    while True:
        found = r.step(subject)
        if found is None:
            break
        pieces.append(subject[pos:found[0]])
        pos = found[1]
    pieces.append(subject[pos:])
    return pieces


def match(r, subject):
    if not r.global_:
        return print_match(r.exec(subject))
    found = []
    while True:
        one = r.exec(subject)
        if one is None:
            break
        found.append(print_match(one))
    return '[' + ','.join(found) + ']'


def search(r, subject):
    found = r.step(subject)
    return -1 if found is None else len(subject[:found[0]].decode('utf-8'))


def substitute(r, subject, found, replacement):
    """One match's replacement text, ECMAScript's GetSubstitution on bytes."""
    start, end, groups, _ = found
    count = r.compiled.groups if r.compiled is not None else 0
    out, i = b'', 0
    while i < len(replacement):
        c = replacement[i:i + 1]
        nxt = replacement[i + 1:i + 2]
        if c != b'$' or not nxt:
            out += c
            i += 1
            continue
        if nxt == b'$':
            out += b'$'
        elif nxt == b'&':
            out += subject[start:end]
        elif nxt == b'`':
            out += subject[:start]
        elif nxt == b"'":
            out += subject[end:]
        elif nxt.isdigit():
            two = replacement[i + 1:i + 3]
            if len(two) == 2 and two.isdigit() and 0 < int(two) <= count:
                n, used = int(two), 3
            else:
                n, used = int(nxt), 2
            if not 0 < n <= count:
                out += c
                i += 1
                continue
            g = groups[n] if n < len(groups) else None
            out += b'' if g is None else subject[g[0]:g[1]]
            i += used
            continue
        else:
            out += c
            i += 1
            continue
        i += 2
    return out


def replace(r, subject, replacement):
    out, copied, start = b'', 0, 0
    while True:
        found = r.search(subject, start) if start <= len(subject) else None
        if found is None:
            break
        out += subject[copied:found[0]] + substitute(r, subject, found, replacement)
        copied = start = found[1]
        if not r.global_:
            break
        if found[0] == found[1]:
            if found[1] >= len(subject):
                break
            n = char_bytes_at(subject, found[1])
            out += subject[found[1]:found[1] + n]
            copied = start = found[1] + n
    return out + subject[copied:]


def main():
    out = []
    for source, flags, text in CASES:
        subject = text.encode('utf-8')
        out.append('case %s %s %s' % (quote(source.encode('utf-8')), flags or '-', quote(subject)))
        r = RegExp(source, flags)
        for _ in range(6):
            result = r.exec(subject)
            out.append('exec %s lastIndex=%d' % (print_match(result), r.last_index))
            if result is None:
                break
        r = RegExp(source, flags)
        pieces = split(r, subject)
        out.append('split [%s] global=%s lastIndex=%d' % (','.join(quote(p) for p in pieces),
                                                          'true' if r.global_ else 'false', r.last_index))
        out.append('match ' + match(RegExp(source, flags), subject))
        out.append('search %d' % search(RegExp(source, flags), subject))
        out.append('replace ' + quote(replace(RegExp(source, flags), subject, b'<$&>')))
        out.append('replace ' + quote(replace(RegExp(source, flags), subject, b"$2|$1|$$|$`|$'|$9|$")))
    print('\n'.join(out))


if __name__ == '__main__':
    main()
