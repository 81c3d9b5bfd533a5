#!/usr/bin/env python3
"""An independent model of the text view's paragraph formatter over the box test font.

Reads cases, one per line: "size width align indent left right block spacing|text" (pixels;
width is the text area's; align 0 left, 1 right, 2 justify, 3 centre; spacing in twips; '~' in
the text stands for a tab). Writes, per case, one line per laid-out line
"start length x width height y" and then a line "hits" with the character index under each
point of a grid, -1 where there is none.

The font: every character 512 units of the 1024-unit em, 'i' and ' ' 256, 'W' 1024; ascent 800,
descent 224. Lines break after blanks and after '-', or else at the character that overflows. A
blank (not a tab) never overflows: at a line's end it hangs past the margin.
"""
import math
import sys


def advance_units(c):
    if c in ('i', ' '):
        return 256
    if c == 'W':
        return 1024
    return 512


def round_half_away(v):
    return int(math.floor(v + 0.5)) if v >= 0 else -int(math.floor(-v + 0.5))


def c_round_float(v):
    return round_half_away(v)


def is_break_space(c):
    return c in (' ', '\t')


def layout(size, avail, align, indent, left, right, spacing, text):
    twips = size * 20
    ascent = round_half_away(800 * twips / 1024)
    descent = round_half_away(224 * twips / 1024)
    height = ascent + descent
    lines = []
    # glyphs: (char or None for the terminator, advance)
    pos = 0
    n = len(text)
    first_line = True
    y = 0
    glyphs = []
    pen = 0
    brk = None  # (pos, glyph count)
    prev = None
    line_start = 0

    def finish(glyphs, line_start, first):
        ind = indent if first else 0
        width = sum(a for _, a in glyphs)
        trailing = 0
        for ch, a in reversed(glyphs):
            if ch is None or is_break_space(ch):
                trailing += a
            else:
                break
        width -= trailing
        ends_paragraph = glyphs[-1][0] is None
        blanks = sum(1 for ch, _ in glyphs if ch is not None and is_break_space(ch))
        trailing_blanks = 0
        for ch, _ in reversed(glyphs):
            if ch is None:
                continue
            if is_break_space(ch):
                trailing_blanks += 1
            else:
                break
        advances = [a for _, a in glyphs]
        if align == 2 and not ends_paragraph and blanks > trailing_blanks:
            room = avail - 30 - right - left - ind - width
            if room > 0:
                each = room // (blanks - trailing_blanks)
                seen = 0
                for i, (ch, a) in enumerate(glyphs):
                    if seen >= blanks - trailing_blanks:
                        break
                    if ch is not None and is_break_space(ch):
                        seen += 1
                        advances[i] += each
                width += room
        if align in (1, 3):
            width += right
        width = max(width, 0)
        if align == 1:
            x = max(0, avail - width)
        elif align == 3:
            x = max(0, left + c_round_float((avail - left) * 0.5 - (width // 2)))
        else:
            x = left + ind
        length = len(glyphs)
        return (line_start, length, x, width, advances, [g[0] for g in glyphs])

    while True:
        if pos >= n:
            # the document's terminator: half a blank, never wrapped
            glyphs.append((None, round_half_away(advance_units(' ') * twips / 1024 / 2)))
            lines.append(finish(glyphs, line_start, first_line))
            break
        c = text[pos]
        if prev is not None and (is_break_space(prev) or prev == '-') and not is_break_space(c):
            brk = (pos, len(glyphs))
        if c == '\t':
            px = 8 * math.floor((2 * size + 8) / 8) * 20
            adv = (math.floor(pen / px) + 1) * px - pen
        else:
            adv = advance_units(c) * twips / 1024
        adv = round_half_away(adv + spacing)
        ind = indent if first_line else 0
        if c != ' ' and pen + adv + left + ind > avail - right and glyphs:
            if brk is not None and brk[1] > 0:
                glyphs = glyphs[:brk[1]]
                pos = brk[0]
            brk = None
            lines.append(finish(glyphs, line_start, first_line))
            first_line = False
            glyphs = []
            pen = 0
            line_start = pos
            prev = None
            continue
        glyphs.append((c, adv))
        pen += adv
        pos += 1
        prev = c
    out = []
    for i, (start, length, x, width, advances, chars) in enumerate(lines):
        out.append((start, length, x, width, height, i * height, advances, chars))
    return out


def hits(lines, avail_height):
    result = []
    total = lines[-1][5] + lines[-1][4]
    for gy in range(0, total + 80, 61):
        for gx in range(0, 12500, 197):
            lx = gx - 40
            ly = gy - 40
            found = -1
            for start, length, x, width, height, y, advances, chars in lines:
                if y <= ly < y + height:
                    if x <= lx < x + width:
                        at = start
                        cx = x
                        for a, ch in zip(advances, chars):
                            if cx <= lx < cx + a:
                                found = -1 if ch is None else at
                                break
                            at += 1
                            cx += a
                    break
            result.append(found)
    return result


def main():
    for raw in open(sys.argv[1], encoding='utf-8'):
        raw = raw.rstrip('\n')
        if not raw:
            continue
        head, text = raw.split('|', 1)
        size, width, align, indent, left, right, block, spacing = (int(v) for v in head.split())
        text = text.replace('~', '\t')
        lines = layout(size, width * 20, align, indent * 20, (left + block) * 20, right * 20, spacing, text)
        for start, length, x, w, h, y, _, _ in lines:
            print(start, length, x, w, h, y)
        print('hits', ' '.join(str(v) for v in hits(lines, 0)))
        print('end')


main()
