#!/usr/bin/env python3
# Checks the edge AA stroker's triangles against shapely's buffers. Usage:
#   stroke_check.py <file> [max relative difference, default 0.01]
# The file holds cases:
#   case <name> <join: shapely join style> <cap: shapely cap style> <outer mitre limit>
#        <solid mitre limit> <solid> <outer>
#   line x y x y ...
#   tri <1 when all three vertices have full coverage, else 0> x y x y x y
# For each case, the union of all triangles is compared with the buffer of the line at the outer
# width, and the union of the full-coverage triangles with the buffer at the solid width: the
# area of each symmetric difference must stay below the given fraction of the buffer's area.
# Exit 0 when all cases pass, 1 with a report otherwise, 77 when shapely is missing.
import sys

try:
    from shapely.geometry import LineString, Polygon
    from shapely.ops import unary_union
except ImportError as e:
    print("missing module:", e)
    sys.exit(77)


def union(tris):
    polys = []
    for t in tris:
        p = Polygon([(t[0], t[1]), (t[2], t[3]), (t[4], t[5])])
        if p.area > 1e-9:
            polys.append(p.buffer(0))
    return unary_union(polys) if polys else Polygon()


def check(case, line, tris, limit):
    name, join, cap, outer_mitre, solid_mitre, solid, outer = case
    ls = LineString(line)
    failures = []
    for label, width, full_only, mitre in (("outer", outer, False, outer_mitre), ("solid", solid, True, solid_mitre)):
        if width <= 0:
            continue
        want = ls.buffer(width, cap_style=cap, join_style=join, mitre_limit=mitre)
        got = union([t for f, t in tris if f or not full_only])
        diff = got.symmetric_difference(want).area
        if diff > limit * want.area:
            failures.append("%s %s: difference %.3f of area %.3f" % (name, label, diff, want.area))
    return failures


def main():
    if len(sys.argv) < 2:
        print("usage: stroke_check.py <file> [limit]")
        return 2
    limit = float(sys.argv[2]) if len(sys.argv) > 2 else 0.01
    cases = []
    with open(sys.argv[1]) as f:
        for raw in f:
            parts = raw.split()
            if not parts:
                continue
            if parts[0] == "case":
                cases.append([(parts[1], int(parts[2]), int(parts[3]), float(parts[4]), float(parts[5]),
                               float(parts[6]), float(parts[7])), [], []])
            elif parts[0] == "line":
                v = [float(x) for x in parts[1:]]
                cases[-1][1] = list(zip(v[0::2], v[1::2]))
            elif parts[0] == "tri":
                cases[-1][2].append((parts[1] == "1", [float(x) for x in parts[2:8]]))
    failures = []
    for case, line, tris in cases:
        failures += check(case, line, tris, limit)
    for f in failures:
        print(f)
    print("%d cases, %d failures" % (len(cases), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
