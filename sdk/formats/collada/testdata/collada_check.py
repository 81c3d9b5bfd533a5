#!/usr/bin/python3
"""An independent reading of a COLLADA file for the reader's tests.

python3-collada gives, per geometry, the polygon count of its "triangles", "polylist" and
"polygons", the segment count of its "lines" and its positions; lxml and numpy give every
visual-scene node's global matrix as the product of its transform elements in document order
(COLLADA's column-vector convention, row-major). One fact a line:

  GEOMETRY <id> <polygons> <segments> <points>
  POSITION <id> <index> <x> <y> <z>
  NODE <name> <16 numbers>
  SKIP <what> <why>

Exits 3 when a module is missing, so the caller can skip rather than fail.
"""

import math
import sys

try:
    import collada
    import numpy
    from lxml import etree
except ImportError as error:
    print("missing module:", error, file=sys.stderr)
    sys.exit(3)

NS = "{http://www.collada.org/2005/11/COLLADASchema}"
DEFAULT_CAMERAS = {"persp", "top", "bottom", "left", "right", "side", "front", "back"}


def numbers(element):
    return [float(t) for t in (element.text or "").split()]


def rotation(axis_angle):
    x, y, z, degrees = axis_angle
    length = math.sqrt(x * x + y * y + z * z)
    m = numpy.identity(4)
    if length == 0.0:
        return m
    x, y, z = x / length, y / length, z / length
    a = math.radians(degrees)
    c, s, t = math.cos(a), math.sin(a), 1.0 - math.cos(a)
    m[:3, :3] = [[t * x * x + c, t * x * y - s * z, t * x * z + s * y],
                 [t * x * y + s * z, t * y * y + c, t * y * z - s * x],
                 [t * x * z - s * y, t * y * z + s * x, t * z * z + c]]
    return m


def local_matrix(node):
    """The product of the transform elements in document order; None for kinds not modelled."""
    m = numpy.identity(4)
    for child in node:
        tag = child.tag.replace(NS, "") if isinstance(child.tag, str) else ""
        if tag == "translate":
            t = numpy.identity(4)
            t[:3, 3] = numbers(child)[:3]
            m = m @ t
        elif tag == "rotate":
            m = m @ rotation(numbers(child)[:4])
        elif tag == "scale":
            m = m @ numpy.diag(numbers(child)[:3] + [1.0])
        elif tag == "matrix":
            m = m @ numpy.array(numbers(child)[:16]).reshape(4, 4)
        elif tag in ("lookat", "skew"):
            return None
    return m


def print_nodes(parent, parent_matrix):
    for node in parent.findall(NS + "node"):
        node_id = node.get("id", "")
        if node_id in DEFAULT_CAMERAS:
            print("SKIP node", node_id, "default camera")
            continue
        local = local_matrix(node)
        if local is None:
            print("SKIP node", node_id, "transform not modelled")
            continue
        world = parent_matrix @ local
        name = node.get("name") or node_id
        print("NODE", name, " ".join(repr(float(v)) for v in world.flatten()))
        print_nodes(node, world)


def print_geometries(path):
    try:
        document = collada.Collada(path, ignore=[collada.DaeUnsupportedError,
                                                 collada.DaeBrokenRefError])
    except collada.DaeError as error:
        print("SKIP document", "-", str(error).replace("\n", " "))
        return
    for geometry in document.geometries:
        polygons = 0
        segments = 0
        points = None
        for primitive in geometry.primitives:
            if isinstance(primitive, collada.lineset.LineSet):
                segments += len(primitive)
            else:
                polygons += len(primitive)
            if points is None:
                points = primitive.vertex
        if points is None:
            print("SKIP geometry", geometry.id, "no primitive read")
            continue
        print("GEOMETRY", geometry.id, polygons, segments, len(points))
        for index, point in enumerate(points):
            print("POSITION", geometry.id, index, " ".join(repr(float(v)) for v in point))


def main():
    path = sys.argv[1]
    print_geometries(path)
    root = etree.parse(path).getroot()
    document_unit = root.find(NS + "asset/" + NS + "unit")
    for scene in root.iter(NS + "visual_scene"):
        unit = scene.find(NS + "asset/" + NS + "unit")
        if unit is not None and (document_unit is None or
                                 unit.get("meter") != document_unit.get("meter")):
            print("SKIP visual_scene", scene.get("id", ""), "own unit")
            continue
        print_nodes(scene, numpy.identity(4))


if __name__ == "__main__":
    main()
