"""Checks the frame of haxe/draw_3d/Main.hx: a 3D square drawn into bitmaps at three scales.

Usage: draw3d_oracle.py FRAME.rgba WIDTH HEIGHT FAILED.png
FRAME.rgba holds the kit's frame as rows of RGBA bytes, top row first, on a white stage.

The square's corners are projected by hand as the stage's default perspective shows them: field
of view 55 degrees, focal length f = (width / 2) / tan(27.5 degrees), projection centre c at the
stage centre; a point (x, y, z) shows at c + f (p - c) / (f + z). The local corner (u, v) turned
by rotationY 30 (u goes to (u cos 30, -u sin 30) in x and z) and moved to (150, 110) is
(150 + u cos 30, 110 + v, -u sin 30). Each bitmap holds the holder's area from (left, top) scaled
by s, shown at (atX, atY): a holder point p lands on the stage at (atX, atY) + s (p - (left, top)).

Checks, in each bitmap's area of the frame: every pixel whose darkness disagrees with the mapped
quadrilateral lies within 1 px of its outline, and the dark area is within 4 % of the
quadrilateral's area. On a difference writes the frame to FAILED.png and exits 1.
"""
import os
import sys

import numpy as np

# The projection and the outline distance are the perspective oracle's, for another square.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "geom", "testdata"))
from perspective_oracle import edge_distance, projected_corners  # noqa: E402

SIDE = 40.0
AT = (150.0, 110.0)
TURN = 30.0
# (scale, left, top, width, height, atX, atY) of each bitmap.
BITMAPS = [(2.0, 130, 90, 200, 150, 0, 0), (0.5, 100, 60, 100, 75, 220, 0), (1.0, 120, 80, 120, 100, 220, 100)]


def main():
    frame_path, width, height, failed_path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    rgba = np.fromfile(frame_path, np.uint8).reshape(height, width, 4)
    dark = rgba[..., :3].astype(int).mean(axis=2) < 128
    quad = projected_corners(width, height, SIDE, AT, TURN)
    problems = []
    for s, left, top, w, h, ax, ay in BITMAPS:
        mapped = np.array([(ax + s * (x - left), ay + s * (y - top)) for x, y in quad])
        ys, xs = np.mgrid[ay:ay + h, ax:ax + w]
        dist, inside = edge_distance(xs + 0.5, ys + 0.5, mapped)
        seen = dark[ay:ay + h, ax:ax + w]
        wrong = (seen != inside) & (dist > 1.0)
        area = float(inside.sum())
        print(f"scale {s}: dark {int(seen.sum())} px, projected {area:.0f} px")
        if wrong.any():
            first = tuple(int(v) for v in np.argwhere(wrong)[0][::-1])
            problems.append(f"scale {s}: {int(wrong.sum())} pixels disagree more than 1 px inside the outline, first at "
                            f"({first[0] + ax}, {first[1] + ay}) on the stage")
        if abs(float(seen.sum()) - area) > 0.04 * area:
            problems.append(f"scale {s}: dark area {int(seen.sum())} px, projected {area:.0f} px")
    if problems:
        try:
            import PIL.Image
            PIL.Image.fromarray(rgba).save(failed_path)
        except ImportError:
            pass
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
