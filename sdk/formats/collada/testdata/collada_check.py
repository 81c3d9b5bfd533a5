#!/usr/bin/python3
"""An independent reading of a COLLADA file for the reader's tests.

python3-collada gives, per geometry, the polygon count of its "triangles", "polylist" and
"polygons", the segment count of its "lines" and its positions; per skin its joints, the
influences of every vertex and the joints' matrices at bind time (numpy inverts the
inverse-bind matrices); per morph its targets and weights; its lights and cameras; and the key
count of every animation channel. lxml and numpy give every visual-scene node's global matrix
as the product of its transform elements in document order (COLLADA's column-vector
convention, row-major), the world direction in which a camera or a spot or directional light
looks (its node's -Z), and the slopes of BEZIER keys from their (time, value) tangents. Every
file named on the command line, each after a line "FILE <file name>"; one fact a line:

  GEOMETRY <id> <polygons> <segments> <points>
  POSITION <id> <index> <x> <y> <z>
  NODE <name> <16 numbers>
  AIM <name> camera|light <x> <y> <z>
  SKIN <controller id> <joints>
  JOINT <controller id> <index> <name>
  INFLUENCE <controller id> <vertex> <joint> <weight>
  BIND <controller id> <joint> <16 numbers>
  MORPH <controller id> <target id> <weight>
  MATERIAL <material id> <lambert|phong|blinn|constant> color <r> <g> <b> | texture <image id> | none
  LIGHT <id> <ambient|directional|point|spot> <r> <g> <b> [<falloff angle>]
  CAMERA <id> perspective <xfov or -1> <yfov or -1> | orthographic <xmag or -1>
  KEYS <target> <keys>
  SLOPE <target> <key> <right slope> <next key's left slope>
  SKIP <what> <why>

Exits 3 when a module is missing, so the caller can skip rather than fail.
"""

import math
import os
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


def aimed_kind(node, root):
    """"camera" or "light" for a node that instances a camera or a spot or directional light."""
    if node.find(NS + "instance_camera") is not None:
        return "camera"
    instance = node.find(NS + "instance_light")
    if instance is None:
        return None
    light = root.find(".//%slight[@id='%s']" % (NS, instance.get("url", "")[1:]))
    common = light.find(NS + "technique_common") if light is not None else None
    if common is not None and (common.find(NS + "spot") is not None or
                               common.find(NS + "directional") is not None):
        return "light"
    return None


def print_nodes(parent, parent_matrix, root):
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
        kind = aimed_kind(node, root)
        if kind:
            # The node's frame turns to the attribute's own axis; what is independent is where
            # it looks.
            aim = world @ numpy.array([0.0, 0.0, -1.0, 0.0])
            print("AIM", name, kind, " ".join(repr(float(v)) for v in aim[:3]))
        else:
            print("NODE", name, " ".join(repr(float(v)) for v in world.flatten()))
        print_nodes(node, world, root)


def print_controllers(document):
    for controller in document.controllers:
        if isinstance(controller, collada.controller.Morph):
            for geometry, weight in controller.target_list:
                print("MORPH", controller.id, geometry.id, repr(float(weight)))
            continue
        joints = [str(name) for name in numpy.array(
            controller.sourcebyid[controller.joint_source].data).flatten()]
        print("SKIN", controller.id, len(joints))
        for index, name in enumerate(joints):
            print("JOINT", controller.id, index, name)
        weights = numpy.array(controller.weights.data).flatten()
        for vertex, pairs in enumerate(controller.index):
            for joint, weight in pairs:
                print("INFLUENCE", controller.id, vertex, int(joint), repr(float(weights[weight])))
        matrices = numpy.array(controller.sourcebyid[controller.joint_matrix_source].data).reshape(-1, 4, 4)
        for index, matrix in enumerate(matrices):
            print("BIND", controller.id, index, " ".join(repr(float(v)) for v in numpy.linalg.inv(matrix).flatten()))


def print_materials(document):
    for material in document.materials:
        instance = material.xmlnode.find(NS + "instance_effect")
        effect = material.effect
        if instance is not None and instance.find(NS + "setparam") is not None:
            print("SKIP material", material.id, "values set by its instance_effect")
            continue
        extra = effect.xmlnode.find(NS + "extra")
        if extra is not None and extra.get("type") == "import":
            print("SKIP material", material.id, "shader import")
            continue
        diffuse = effect.diffuse
        if isinstance(diffuse, collada.material.Map):
            value = "texture " + diffuse.sampler.surface.image.id
        elif diffuse is None:
            value = "none"
        else:
            value = "color " + " ".join(repr(float(c)) for c in diffuse[:3])
        print("MATERIAL", material.id, effect.shadingtype, value)


def print_lights_and_cameras(document):
    kinds = {collada.light.AmbientLight: "ambient", collada.light.DirectionalLight: "directional",
             collada.light.PointLight: "point", collada.light.SpotLight: "spot"}
    for light in document.lights:
        color = " ".join(repr(float(c)) for c in light.color[:3])
        fall = getattr(light, "falloff_ang", None)
        print("LIGHT", light.id, kinds[type(light)], color, "" if fall is None else repr(float(fall)))
    for camera in document.cameras:
        if isinstance(camera, collada.camera.OrthographicCamera):
            print("CAMERA", camera.id, "orthographic", -1 if camera.xmag is None else repr(float(camera.xmag)))
        else:
            print("CAMERA", camera.id, "perspective", -1 if camera.xfov is None else repr(float(camera.xfov)),
                  -1 if camera.yfov is None else repr(float(camera.yfov)))


def print_animations(document):
    pending = list(document.animations)
    while pending:
        animation = pending.pop()
        pending.extend(animation.children)
        node = animation.xmlnode
        for channel in node.findall(NS + "channel"):
            sampler = node.find("%ssampler[@id='%s']" % (NS, channel.get("source", "")[1:]))
            inputs = {i.get("semantic"): i.get("source", "")[1:] for i in sampler.findall(NS + "input")}
            target = channel.get("target")
            times = numpy.array(animation.sourceById[inputs["INPUT"]].data).flatten()
            print("KEYS", target, len(times))
            if "IN_TANGENT" not in inputs or "OUT_TANGENT" not in inputs:
                continue
            values = numpy.array(animation.sourceById[inputs["OUTPUT"]].data).flatten()
            names = [str(n) for n in numpy.array(animation.sourceById[inputs["INTERPOLATION"]].data).flatten()]
            intan = numpy.array(animation.sourceById[inputs["IN_TANGENT"]].data).reshape(-1, 2)
            outtan = numpy.array(animation.sourceById[inputs["OUT_TANGENT"]].data).reshape(-1, 2)
            if len(values) != len(times) or len(intan) != len(times):
                continue
            for key in range(len(times) - 1):
                if names[key] != "BEZIER" or names[key + 1] == "LINEAR":
                    continue
                right = (outtan[key][1] - values[key]) / (outtan[key][0] - times[key])
                left = (values[key + 1] - intan[key + 1][1]) / (times[key + 1] - intan[key + 1][0])
                print("SLOPE", target, key, repr(float(right)), repr(float(left)))


def print_geometries(path):
    try:
        document = collada.Collada(path, ignore=[collada.DaeUnsupportedError,
                                                 collada.DaeBrokenRefError])
    except collada.DaeError as error:
        print("SKIP document", "-", str(error).replace("\n", " "))
        return
    print_controllers(document)
    print_materials(document)
    print_lights_and_cameras(document)
    print_animations(document)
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


def check(path):
    print_geometries(path)
    root = etree.parse(path).getroot()
    document_unit = root.find(NS + "asset/" + NS + "unit")
    for scene in root.iter(NS + "visual_scene"):
        unit = scene.find(NS + "asset/" + NS + "unit")
        if unit is not None and (document_unit is None or
                                 unit.get("meter") != document_unit.get("meter")):
            print("SKIP visual_scene", scene.get("id", ""), "own unit")
            continue
        print_nodes(scene, numpy.identity(4), root)


def main():
    for path in sys.argv[1:]:
        print("FILE", os.path.basename(path))
        check(path)


if __name__ == "__main__":
    main()
