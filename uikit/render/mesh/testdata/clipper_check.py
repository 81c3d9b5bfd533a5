#!/usr/bin/env python3
# Checks the tessellator's triangles against Clipper (pyclipper) and shapely. The input file
# holds sets of paths and the triangles made of them:
#   set <name> <rule: 0 non-zero, 1 even-odd>
#   path <left style> <right style> x y x y ...
#   tri <style> x y x y x y
# For each set: the triangles of style s have the area of Clipper's region for s (the union of
# the paths of style s under the rule, minus the regions of the larger styles); all triangles
# together have the area of the union of those regions; no triangle's centroid lies outside it. Exit 0 when all sets pass, 1 with a report otherwise, 77 when a module is
# missing.
import sys

try:
    import pyclipper
    from shapely.geometry import Point, Polygon
except ImportError as e:
    print("missing module:", e)
    sys.exit(77)

SCALE = 1 << 20


def scaled(points):
    return [(int(round(x * SCALE)), int(round(y * SCALE))) for x, y in points]


def union(paths, rule):
    if not paths:
        return []
    pc = pyclipper.Pyclipper()
    for p in paths:
        if len(p) >= 3:
            try:
                pc.AddPath(p, pyclipper.PT_SUBJECT, True)
            except pyclipper.ClipperException:
                pass  # a path of no area adds nothing
    fill = pyclipper.PFT_EVENODD if rule == 1 else pyclipper.PFT_NONZERO
    try:
        return pc.Execute(pyclipper.CT_UNION, fill, fill)
    except pyclipper.ClipperException:
        return []


def difference(a, b):
    if not a:
        return []
    if not b:
        return a
    pc = pyclipper.Pyclipper()
    pc.AddPaths(a, pyclipper.PT_SUBJECT, True)
    pc.AddPaths(b, pyclipper.PT_CLIP, True)
    return pc.Execute(pyclipper.CT_DIFFERENCE, pyclipper.PFT_NONZERO, pyclipper.PFT_NONZERO)


def area(polys):
    return sum(pyclipper.Area(p) for p in polys) / (SCALE * SCALE)


def inside(polys, x, y):
    pt = (int(round(x * SCALE)), int(round(y * SCALE)))
    w = 0
    for p in polys:
        if pyclipper.PointInPolygon(pt, p) != 0:
            w += 1 if pyclipper.Area(p) > 0 else -1
    return w > 0


def tri_area(t):
    (x0, y0), (x1, y1), (x2, y2) = t
    return abs((x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)) / 2


def close(a, b):
    return abs(a - b) <= max(1e-4 * max(abs(a), abs(b)), 2e-3)


def check(name, rule, paths, tris, report):
    styles = sorted({s for l, r, _ in paths for s in (l, r) if s})
    # A path fills its right side with its right style and its left side with its left one:
    # taken the other way round for its left style, every path of a style winds the same way.
    def oriented(s):
        return [scaled(p if r == s else p[::-1]) for l, r, p in paths if s in (l, r)]

    unions = {s: union(oriented(s), rule) for s in styles}
    # Filled is where any style shows.
    every = union([poly for s in styles for poly in unions[s]], 0)
    for s in styles:
        larger = [poly for t in styles if t > s for poly in unions[t]]
        expected = area(difference(unions[s], larger))
        got = sum(tri_area(t) for st, t in tris if st == s)
        if not close(got, expected):
            report.append(f"{name}: style {s} has area {got}, Clipper {expected}")
    total = sum(tri_area(t) for _, t in tris)
    if not close(total, area(every)):
        report.append(f"{name}: triangles cover {total}, the union {area(every)}")
    shape = None
    for st, t in tris:
        if tri_area(t) < 1e-3:
            continue
        cx = sum(p[0] for p in t) / 3
        cy = sum(p[1] for p in t) / 3
        if not inside(every, cx, cy):
            # On the union's outline within rounding is not outside.
            if shape is None:
                shape = [Polygon([(x / SCALE, y / SCALE) for x, y in p]) for p in every if len(p) >= 3]
            if min((poly.exterior.distance(Point(cx, cy)) for poly in shape), default=1) > 1e-3:
                report.append(f"{name}: the centroid ({cx}, {cy}) of a style {st} triangle lies outside the union")
                break


def main():
    report = []
    sets = 0
    name, rule, paths, tris = None, 0, [], []
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "set":
                if name is not None:
                    check(name, rule, paths, tris, report)
                    sets += 1
                name, rule, paths, tris = w[1], int(w[2]), [], []
            elif w[0] == "path":
                v = list(map(float, w[3:]))
                paths.append((int(w[1]), int(w[2]), list(zip(v[0::2], v[1::2]))))
            elif w[0] == "tri":
                v = list(map(float, w[2:]))
                tris.append((int(w[1]), list(zip(v[0::2], v[1::2]))))
    if name is not None:
        check(name, rule, paths, tris, report)
        sets += 1
    for r in report[:20]:
        print(r)
    print(f"{sets} sets, {len(report)} differences")
    sys.exit(1 if report else 0)


main()
