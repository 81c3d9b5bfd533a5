#!/usr/bin/python3
"""Prints what a DXF file holds, as ezdxf and numpy read it, for the DXF reader's tests:

    FACES <layer> <n>        3DFACE and polyface faces of the model space, per layer
    FACE <layer> x y z ...   each of them, in file order, by its corners
    WELDED <layer> <n>       distinct corners (rounded to 1e-6) of layers of 3DFACEs only
    TOTAL <n>                every face, those that INSERTs bring in counted once per insert
"""
import collections
import sys

import ezdxf
import numpy


def faces_of(entity):
    if entity.dxftype() == "3DFACE":
        corners = [tuple(entity.dxf.get(name)) for name in ("vtx0", "vtx1", "vtx2", "vtx3")]
        if numpy.allclose(corners[2], corners[3], atol=1e-6):
            corners = corners[:3]
        return [corners]
    if entity.dxftype() == "POLYLINE" and entity.is_poly_face_mesh:
        return [[tuple(v.dxf.location) for v in face[:-1] if v is not None] for face in entity.faces()]
    return []


def total(layout, doc, depth=0):
    count = 0
    for entity in layout:
        count += len(faces_of(entity))
        if entity.dxftype() == "INSERT" and depth < 16:
            count += total(doc.blocks.get(entity.dxf.name), doc, depth + 1)
    return count


def main():
    doc = ezdxf.readfile(sys.argv[1])
    per_layer = collections.OrderedDict()
    only_faces = collections.defaultdict(lambda: True)
    for entity in doc.modelspace():
        faces = faces_of(entity)
        layer = entity.dxf.layer
        if entity.dxftype() == "POLYLINE":
            only_faces[layer] = False
        for face in faces:
            per_layer.setdefault(layer, []).append(face)
            print("FACE", layer, " ".join("%.17g %.17g %.17g" % c for c in face))
    for layer, faces in per_layer.items():
        print("FACES", layer, len(faces))
        if only_faces[layer]:
            corners = numpy.array([c for face in faces for c in face])
            print("WELDED", layer, len(numpy.unique(numpy.round(corners, 6), axis=0)))
    print("TOTAL", total(doc.modelspace(), doc))


if __name__ == "__main__":
    main()
