#!/usr/bin/python3
"""How a CAD reader (ezdxf) sees the polyface meshes of a DXF file stand, for the DXF writer's
tests. One line per polyface:

    MESH <layer> <xmin> <xmax> <ymin> <ymax> <zmin> <zmax> <outward> <inward>

the extent of its vertices on the drawing's axes (Z is up in a drawing), and how many of its
faces, their corners taken in file order by the right-hand rule (the side a CAD program shows
as the front), face away from the mesh's centre and how many towards it.
"""
import sys

import ezdxf


def newell(points):
    n = [0.0, 0.0, 0.0]
    for i, p in enumerate(points):
        q = points[(i + 1) % len(points)]
        n[0] += (p[1] - q[1]) * (p[2] + q[2])
        n[1] += (p[2] - q[2]) * (p[0] + q[0])
        n[2] += (p[0] - q[0]) * (p[1] + q[1])
    return n


def main():
    doc = ezdxf.readfile(sys.argv[1])
    for entity in doc.modelspace():
        if entity.dxftype() != "POLYLINE" or not entity.is_poly_face_mesh:
            continue
        vertices = [tuple(v.dxf.location) for v in entity.vertices if v.is_poly_face_mesh_vertex]
        centre = [sum(v[k] for v in vertices) / len(vertices) for k in range(3)]
        outward = inward = 0
        for face in entity.faces():
            corners = [tuple(v.dxf.location) for v in face[:-1] if v is not None]
            normal = newell(corners)
            middle = [sum(c[k] for c in corners) / len(corners) for k in range(3)]
            away = sum(normal[k] * (middle[k] - centre[k]) for k in range(3))
            if away > 0:
                outward += 1
            elif away < 0:
                inward += 1
        extent = []
        for k in range(3):
            extent += [min(v[k] for v in vertices), max(v[k] for v in vertices)]
        print("MESH", entity.dxf.layer, " ".join("%.6f" % e for e in extent), outward, inward)


if __name__ == "__main__":
    main()
