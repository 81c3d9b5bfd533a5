#!/usr/bin/env python3
"""The text layout oracle for the text_layout haxe case: what a field with DejaVu Sans embedded
(letters and the space) lays out at size 20, from fonttools' reading of the same font file, and
what Pillow draws of it.

Layout: a character's left edge is the 2 px gutter plus the advances of those before it
(advanceWidth x 20 / unitsPerEm, no kerning); textWidth is the sum of the line's advances; a
word-wrapped field of width W breaks greedily at spaces, a line holding words while its width
without the trailing spaces fits W - 4 (both gutters). Drawn, the baseline lies hhea's
ascender x 20 / unitsPerEm below the top gutter.

usage: text_oracle.py                  prints the model's lines (the case's twin)
       text_oracle.py FRAME W H        checks a drawn W x H RGBA frame (top row first) of the case
"""
import sys

from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SIZE = 20
GUTTER = 2
EMBEDDED = set(chr(c) for c in range(ord("A"), ord("Z") + 1)) | set(chr(c) for c in range(ord("a"), ord("z") + 1)) | {" "}
LINE = "Quick Vexed Jaws"
WRAP = "pack my box with five dozen liquor jugs"
WRAP_WIDTH = 100
GLYPHS = ["Hello World", "Hello1", "\u00e9t\u00e9", "Zz"]
FIELD_X, FIELD_Y = 10, 10
COLOUR = (255, 0, 0)


class Font:
    def __init__(self):
        font = TTFont(FONT)
        self.upem = font["head"].unitsPerEm
        self.ascender = font["hhea"].ascent
        self.descender = font["hhea"].descent
        self.cmap = font.getBestCmap()
        self.metrics = font["hmtx"].metrics

    def advance(self, ch):
        return self.metrics[self.cmap[ord(ch)]][0] * SIZE / self.upem

    def edges(self, text):
        x, out = GUTTER, []
        for ch in text:
            out.append(x)
            x += self.advance(ch)
        return out

    def width(self, text):
        return sum(self.advance(ch) for ch in text)

    def line_starts(self, text, width):
        room = width - 2 * GUTTER
        starts, start, i = [0], 0, 0
        while True:
            # The longest run of whole words from `start` that fits, trailing spaces not counted.
            end, j = None, start
            while j <= len(text):
                if j == len(text) or text[j] == " ":
                    if self.width(text[start:j]) <= room or end is None:
                        end = j
                    else:
                        break
                j += 1
            if end >= len(text):
                return starts
            while end < len(text) and text[end] == " ":
                end += 1
            start = end
            starts.append(start)

    def ascent(self):
        return self.ascender * SIZE / self.upem


def number(x):
    return ("%.4f" % x).rstrip("0").rstrip(".")


def model_lines():
    f = Font()
    line = ["line", LINE.replace(" ", "_"), number(f.width(LINE))] + [number(x) for x in f.edges(LINE)]
    yield " ".join(line)
    starts = f.line_starts(WRAP, WRAP_WIDTH)
    # Every line fits with its trailing blank too, so the breaks hold whether or not a blank at a
    # line's end counts (the kit counts it; a hanging blank would not).
    for a, b in zip(starts, starts[1:]):
        assert f.width(WRAP[a:b]) <= WRAP_WIDTH - 2 * GUTTER, WRAP[a:b]
    yield " ".join(["wrap", WRAP.replace(" ", "_")] + [str(s) for s in starts])
    for text in GLYPHS:
        yield "glyphs %s %s" % (text.replace(" ", "_"), "true" if all(ch in EMBEDDED and ord(ch) in f.cmap for ch in text) else "false")


def ink_box(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def check_frame(frame_path, width, height):
    """Every inked pixel lies in a glyph's box widened by 1 px, each glyph with an outline inks its
    box, the ink is the field's colour, and the line's ink box is Pillow's within 1 px."""
    from PIL import Image, ImageDraw, ImageFont

    data = open(frame_path, "rb").read()
    if len(data) != width * height * 4:
        return "the frame holds %d bytes, not %d" % (len(data), width * height * 4)
    f = Font()
    # The model's left edges: the movie's agree within 0.05 px a character (the twin check).
    ascent = f.ascent()
    edges = f.edges(LINE)
    ink, darkest = [], None
    for y in range(height):
        for x in range(width):
            r, g, b, _ = data[(y * width + x) * 4:(y * width + x) * 4 + 4]
            cover = 255 - min(r, g, b)
            if cover > 96:
                ink.append((x, y))
                if darkest is None or cover > darkest[0]:
                    darkest = (cover, (r, g, b))
    if not ink:
        return "nothing drawn"
    if any(abs(c - w) > 40 for c, w in zip(darkest[1], COLOUR)):
        return "the darkest ink is %s, not the field's colour %s" % (darkest[1], COLOUR)
    top = FIELD_Y + GUTTER
    bottom = top + (f.ascender - f.descender) * SIZE / f.upem
    boxes = []
    for i, ch in enumerate(LINE):
        left = FIELD_X + edges[i]
        boxes.append((ch, left, left + f.advance(ch)))
    for x, y in ink:
        if not (top - 1 <= y <= bottom + 1 and any(l - 1 <= x + 0.5 <= r + 1 for _, l, r in boxes)):
            return "ink at (%d, %d) lies in no glyph's box" % (x, y)
    inked = set(ink)
    for ch, l, r in boxes:
        if ch != " " and not any((x, y) in inked for x in range(int(l), int(r) + 1) for y in range(int(top), int(bottom) + 1)):
            return "the glyph %r at %.2f..%.2f has no ink" % (ch, l, r)
    # Pillow draws each character on the same baseline at its left edge: the field does not
    # kern (its format's kerning is off), Pillow's line layout would.
    image = Image.new("L", (width, height), 0)
    draw, font = ImageDraw.Draw(image), ImageFont.truetype(FONT, SIZE)
    for ch, left, _ in boxes:
        draw.text((left, FIELD_Y + GUTTER + ascent), ch, fill=255, font=font, anchor="ls")
    theirs = image.point(lambda v: 255 if v > 96 else 0).getbbox()
    ours = ink_box(ink)
    if any(abs(a - b) > 1 for a, b in zip(ours, theirs)):
        return "the line's ink box is %s, Pillow's %s" % (ours, theirs)
    print("ink box %s, Pillow's %s; %d inked pixels in %d glyph boxes" % (ours, theirs, len(ink), len(boxes)))
    return ""


if __name__ == "__main__":
    if len(sys.argv) == 1:
        for line in model_lines():
            print(line)
        sys.exit(0)
    failure = check_frame(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
    if failure:
        print(failure)
        sys.exit(1)
