#!/usr/bin/env python3
"""A model of a text field's restrict text, written from its rules and not from the kit's code.

The text is read character by character (at most 4096 of them):
- "^" switches between including and excluding (including first);
- "\\" takes the next character as it is;
- "-" between a character and a next one makes the range from the previous character to the
  next (a "\\" before the next one escapes it); a reversed range covers its first character only;
  a "-" with no character before it (at the start, or right after "^") or none after it is a
  character itself;
- including adds the character or range; excluding removes it, after adding U+0000-U+FFFF
  first when the set is still empty.
An empty text gives the empty set.

Writes, for `count` random restrict texts over a small alphabet, a line with the text's UTF-16
units in hex ("-" for the empty text) and the membership bitmap of U+0000-U+017F in hex (bit c % 8
of byte c / 8).
"""
import random
import sys

ALPHABET = ["a", "b", "c", "z", "A", "B", "Q", "0", "5", "9", "-", "-", "^", "^", "\\", " ",
            "\u00e9", "\u00c9", "\u0100", "\u0101", "\u017f"]


def members(text):
    chars = [ord(c) for c in text][:4096]
    has = bytearray(0x10000)
    state = {"including": True}

    def apply(lo, hi):
        if state["including"]:
            has[lo:hi + 1] = b"\x01" * (hi - lo + 1)
            return
        if has.count(1) == 0:
            has[:] = b"\x01" * 0x10000
        has[lo:hi + 1] = bytes(hi - lo + 1)

    i = 0
    previous = None
    while i < len(chars):
        c = chars[i]
        if c == ord("^"):
            state["including"] = not state["including"]
            previous = None
            i += 1
            continue
        if c == ord("-") and previous is not None and i + 1 < len(chars):
            i += 1
            if chars[i] == ord("\\") and i + 1 < len(chars):
                i += 1
            end = chars[i]
            i += 1
            apply(previous, max(previous, end))
            previous = end
            continue
        if c == ord("\\") and i + 1 < len(chars):
            i += 1
        previous = chars[i]
        i += 1
        apply(previous, previous)
    return has


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    rng = random.Random(31337)
    out = []
    for n in range(count):
        length = 0 if n == 0 else rng.randint(1, 12)
        text = "".join(rng.choice(ALPHABET) for _ in range(length))
        has = members(text)
        bits = bytearray(0x180 // 8)
        for c in range(0x180):
            if has[c]:
                bits[c // 8] |= 1 << (c % 8)
        units = "".join("%04x" % ord(ch) for ch in text) or "-"
        out.append(units + " " + bits.hex())
    print("\n".join(out))


if __name__ == "__main__":
    main()
