#!/usr/bin/env python3
"""Checks the drawn-path hit tests written by the hit test's random sweep against independent
models: shapely for simple polygons and strokes, a plain winding-number count for any path.
Each line is one case:
  fill <x> <y> <got> path=<x,y,...> [path=...]
  stroke <width> <x> <y> <got> path=<x,y,...> [path=...]
Points nearer than 1e-3 to an edge (or to a stroke's outline) are not judged. Exit status 77
when shapely is missing, 1 with the failing lines printed, 0 when all hold.

usage: hit_test_check.py CASES
"""
import math
import sys

try:
    from shapely.geometry import LineString, Point, Polygon
except ImportError:
    print("shapely is missing")
    sys.exit(77)


def winding(paths, x, y):
    total = 0
    for pts in paths:
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            if ay <= y < by and (bx - ax) * (y - ay) - (x - ax) * (by - ay) < 0:
                total += 1
            elif by <= y < ay and (ax - bx) * (y - by) - (x - bx) * (ay - by) < 0:
                total -= 1
    return total


def edge_distance(paths, x, y):
    d = float("inf")
    for pts in paths:
        if len(pts) == 1:
            d = min(d, Point(pts[0]).distance(Point(x, y)))
        elif len(pts) > 1:
            d = min(d, LineString(pts).distance(Point(x, y)))
    return d


failures = []
checked = 0
for n, line in enumerate(open(sys.argv[1])):
    words = line.split()
    if not words:
        continue
    paths = []
    for w in words:
        if w.startswith("path="):
            v = [float(t) for t in w[5:].split(",")]
            paths.append(list(zip(v[0::2], v[1::2])))
    if words[0] == "fill":
        x, y, got = float(words[1]), float(words[2]), words[3] == "1"
        if edge_distance(paths, x, y) < 1e-3:
            continue
        want = winding(paths, x, y) != 0
        # A single closed simple path: shapely must agree with the count too.
        if len(paths) == 1 and Polygon(paths[0]).is_valid:
            if Polygon(paths[0]).contains(Point(x, y)) != want:
                failures.append("line %d: the winding count and shapely differ" % (n + 1))
        checked += 1
        if got != want:
            failures.append("line %d: fill %s, model %s" % (n + 1, got, want))
    elif words[0] == "stroke":
        width, x, y, got = float(words[1]), float(words[2]), float(words[3]), words[4] == "1"
        shapes = [LineString(p).buffer(width / 2, resolution=64) if len(p) > 1 else Point(p[0]).buffer(width / 2, 64)
                  for p in paths if p]
        region = shapes[0]
        for s in shapes[1:]:
            region = region.union(s)
        # The buffer's arcs are polygons: keep clear of its outline by more than their error.
        if region.boundary.distance(Point(x, y)) < 1e-3 + width * 1e-3:
            continue
        want = region.contains(Point(x, y))
        checked += 1
        if got != want:
            failures.append("line %d: stroke %s, shapely %s" % (n + 1, got, want))
for f in failures[:20]:
    print(f)
if checked < 100:
    print("only %d cases judged" % checked)
    sys.exit(1)
sys.exit(1 if failures else 0)
