"""Prints how much ink a text leaves when FreeType (through Pillow) draws it: the sum of the
anti-aliased coverage (0 to 1 a pixel), then the width and height of the inked box, in pixels.

    ink_coverage.py <font file> <pixel size> <text> [<picture.png>]

The size is the em in pixels, as a movie's text size at one pixel a point. With a picture path the
drawn text is also written there, white on black, for a person to compare by eye.
"""
import sys

from PIL import Image, ImageDraw, ImageFont


def main():
    font_path, size, text = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    font = ImageFont.truetype(font_path, size=int(round(size)))
    left, top, right, bottom = font.getbbox(text)
    pad = 4
    image = Image.new("L", (right - left + 2 * pad, bottom - top + 2 * pad), 0)
    ImageDraw.Draw(image).text((pad - left, pad - top), text, font=font, fill=255)
    total = sum(image.getdata()) / 255.0
    box = image.getbbox()
    width, height = (box[2] - box[0], box[3] - box[1]) if box else (0, 0)
    if len(sys.argv) > 4:
        image.save(sys.argv[4])
    print("%.3f %d %d" % (total, width, height))


if __name__ == "__main__":
    main()
