#!/usr/bin/env python3
"""Checks the drawn frame of the symbols haxe case against shapely: the library's star (its
points from haxe/symbols/assets.py) made by script at x 0 and a class derived from it at x 200,
red on white. Every pixel whose centre lies more than 1 px from either star's outline must be
inked (red) exactly when shapely puts its centre inside that star.

usage: star_oracle.py FRAME.rgba WIDTH HEIGHT
FRAME.rgba holds the frame as rows of RGBA bytes, top row first. Prints the pixels compared;
exits 1 with the first difference.
"""
import os
import sys

from shapely.geometry import Point, Polygon

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "haxe", "symbols"))
from assets import STAR  # noqa: E402

PLACES = [0, 200]


def main(path, width, height):
    data = open(path, "rb").read()
    if len(data) != width * height * 4:
        print("the frame holds %d bytes, not %d" % (len(data), width * height * 4))
        return 1
    stars = [Polygon([(x + dx, y) for x, y in STAR]) for dx in PLACES]
    compared = inside = 0
    for y in range(height):
        for x in range(width):
            centre = Point(x + 0.5, y + 0.5)
            if any(star.exterior.distance(centre) <= 1 for star in stars):
                continue
            r, g, b, _ = data[(y * width + x) * 4:(y * width + x) * 4 + 4]
            inked = not (r > 200 and g > 200 and b > 200)
            want = any(star.contains(centre) for star in stars)
            if inked and (r < 200 or g > 55 or b > 55):
                print("pixel (%d, %d) is (%d, %d, %d), neither white nor the star's red" % (x, y, r, g, b))
                return 1
            if inked != want:
                print("pixel (%d, %d) is %s, shapely puts it %s" % (x, y, "inked" if inked else "white", "inside" if want else "outside"))
                return 1
            compared += 1
            inside += want
    print("%d pixels agree, %d inside the stars" % (compared, inside))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3])))
