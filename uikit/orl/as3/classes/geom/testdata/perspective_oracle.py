"""Projects the square of haxe/perspective_square/Main.hx by hand and compares the kit's frame.

Usage: perspective_oracle.py FRAME.rgba WIDTH HEIGHT FAILED.png
FRAME.rgba holds the kit's frame as rows of RGBA bytes, top row first, on a white stage.

The stage's default perspective: field of view 55 degrees, focal length f = (width / 2) /
tan(55 / 2 degrees), projection centre at the stage centre c, the eye at z = -f. A stage point
(x, y, z) shows at c + f (p - c) / (f + z). The square's local corner (u, v) turned by rotationY
30 (y turns z into x: u goes to (u cos 30, -u sin 30) in x and z) and moved to (150, 100) is
(150 + u cos 30, 100 + v, -u sin 30).

Checks: the corners of the dark area (its extreme columns, and the rows of its top and bottom
ends at either side) each within 1 px of the projected corners, and every pixel whose darkness
disagrees with the projected quadrilateral lies within 1 px of its outline. On a difference
writes the frame to FAILED.png and exits 1.
"""
import math
import sys

import numpy as np

SIDE = 100.0
AT = (150.0, 100.0)
TURN = 30.0


def projected_corners(width, height, side=SIDE, at=AT, turn=TURN):
    """The corners of a square of SIDE at AT turned by TURN about y, as the stage's default
    perspective shows them."""
    f = (width / 2) / math.tan(math.radians(55 / 2))
    cx, cy = width / 2, height / 2
    a = math.radians(turn)
    out = []
    for u, v in ((0, 0), (side, 0), (side, side), (0, side)):
        x, y, z = at[0] + u * math.cos(a), at[1] + v, -u * math.sin(a)
        k = f / (f + z)
        out.append((cx + (x - cx) * k, cy + (y - cy) * k))
    return np.array(out)


def edge_distance(px, py, quad):
    """Distance of each point to the outline, and whether it lies inside (a convex quad)."""
    best = np.full(px.shape, np.inf)
    inside = np.ones(px.shape, bool)
    for i in range(4):
        (x0, y0), (x1, y1) = quad[i], quad[(i + 1) % 4]
        dx, dy = x1 - x0, y1 - y0
        t = np.clip(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy), 0, 1)
        best = np.minimum(best, np.hypot(px - (x0 + t * dx), py - (y0 + t * dy)))
        inside &= (dx * (py - y0) - dy * (px - x0)) >= 0
    return best, inside


def main():
    frame_path, width, height, failed_path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    rgba = np.fromfile(frame_path, np.uint8).reshape(height, width, 4)
    dark = rgba[..., :3].astype(int).mean(axis=2) < 128
    quad = projected_corners(width, height)
    ys, xs = np.mgrid[0:height, 0:width]
    dist, inside = edge_distance(xs + 0.5, ys + 0.5, quad)
    problems = []
    wrong = (dark != inside) & (dist > 1.0)
    if wrong.any():
        problems.append(f"{int(wrong.sum())} pixels disagree more than 1 px inside the outline, first at "
                        f"{tuple(int(v) for v in np.argwhere(wrong)[0][::-1])}")
    cols = np.flatnonzero(dark.any(axis=0))
    if cols.size == 0:
        problems.append("nothing dark drawn")
    else:
        left, right = cols[0], cols[-1] + 1
        # Drawn corners: the dark area's left and right edges and the ends of its first and last columns.
        drawn = []
        for col, x in ((left, float(left)), (right - 1, float(right))):
            rows = np.flatnonzero(dark[:, col])
            drawn += [(x, float(rows[0])), (x, float(rows[-1] + 1))]
        drawn = [drawn[0], drawn[2], drawn[3], drawn[1]]
        for (ex, ey), (dx, dy) in zip(quad, drawn):
            status = "ok" if abs(ex - dx) <= 1 and abs(ey - dy) <= 1 else "FAR"
            print(f"corner expected ({ex:.2f}, {ey:.2f}) drawn ({dx:.0f}, {dy:.0f}) {status}")
            if status != "ok":
                problems.append(f"corner ({ex:.2f}, {ey:.2f}) drawn at ({dx:.0f}, {dy:.0f})")
    area = float(inside.sum())
    print(f"covered {int(dark.sum())} px, projected {area:.0f} px")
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
