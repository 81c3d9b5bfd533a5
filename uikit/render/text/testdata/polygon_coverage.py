#!/usr/bin/env python3
"""Random simple polygons in [0, 32]^2 (fixed seed) and their exact pixel coverage from shapely:
  poly N x0 y0 x1 y1 ...
  pix x y value        value = min(255, floor(256 * area(polygon & pixel))), for pixels > 0
  end
usage: polygon_coverage.py COUNT SEED
"""
import math
import random
import sys

from shapely.geometry import Polygon, box


def main():
    count, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    out = []
    for _ in range(count):
        # Star-shaped around a centre, vertices in angle order: a simple polygon.
        n = rng.randint(3, 9)
        cx, cy = rng.uniform(6, 26), rng.uniform(6, 26)
        angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
        pts = []
        for a in angles:
            r = rng.uniform(1, 12)
            x = min(32.0, max(0.0, cx + r * math.cos(a)))
            y = min(32.0, max(0.0, cy + r * math.sin(a)))
            # On the rasterizer's 1/256 grid, so both see the same polygon.
            pts.append((math.floor(x * 256) / 256, math.floor(y * 256) / 256))
        poly = Polygon(pts)
        if not poly.is_valid or poly.area == 0:
            continue
        out.append("poly %d %s" % (len(pts), " ".join("%.8f %.8f" % p for p in pts)))
        x1, y1, x2, y2 = poly.bounds
        for py in range(int(math.floor(y1)), int(math.ceil(y2))):
            for px in range(int(math.floor(x1)), int(math.ceil(x2))):
                area = poly.intersection(box(px, py, px + 1, py + 1)).area
                v = min(255, int(math.floor(256 * area)))
                if v > 0:
                    out.append("pix %d %d %d" % (px, py, v))
        out.append("end")
    print("\n".join(out))


main()
