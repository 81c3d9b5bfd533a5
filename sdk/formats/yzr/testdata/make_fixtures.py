#!/usr/bin/env python3
"""Writes the YZR fixtures of the reader's tests, the fuzz seeds and the viewer check.

    make_fixtures.py [output folder]    (default: this script's folder)

Every chunk is built from the format's byte layout: a 16-bit id, a 32-bit length that counts
the header, the chunk's own data and its sub-chunks, all little-endian. The output is the same
bytes on every run, so the committed files can be compared with a fresh run.
"""

import math
import os
import struct
import sys
import zlib


def chunk(cid, data=b"", children=()):
    body = data + b"".join(children)
    return struct.pack("<HI", cid, 6 + len(body)) + body


def name(text):
    return text.encode("ascii") + b"\0"


def floats(*values):
    return struct.pack("<%df" % len(values), *values)


def color_f(r, g, b):
    return chunk(0x0010, floats(r, g, b))


def color_24(r, g, b):
    return chunk(0x0011, bytes((r, g, b)))


def int_percent(value):
    return chunk(0x0030, struct.pack("<H", value))


def key(frame, value, flags=0, tcb=()):
    return struct.pack("<IH", frame, flags) + floats(*tcb) + floats(*value)


def track(cid, keys, flags=0):
    return chunk(cid, struct.pack("<HIII", flags, 0, 0, len(keys)) + b"".join(keys))


def node(tag, node_id, node_name, parent, parts=()):
    header = chunk(0xB010, name(node_name) + struct.pack("<hhH", 0, 0, parent))
    return chunk(tag, b"", (chunk(0xB030, struct.pack("<H", node_id)), header) + tuple(parts))


def box_object(object_name, half, origin, angle, material, smoothing):
    """A box of 24 vertices (four per side, each side with its own texture coordinates),
    given in the file's world space through an object matrix turned `angle` about Z."""
    c, s = math.cos(angle), math.sin(angle)
    axes = ((c, s, 0.0), (-s, c, 0.0), (0.0, 0.0, 1.0))
    hx, hy, hz = half
    sides = [  # outward normal, four corners counter-clockwise from outside
        ((0, 0, -1), [(-hx, -hy, -hz), (-hx, hy, -hz), (hx, hy, -hz), (hx, -hy, -hz)]),
        ((0, 0, 1), [(-hx, -hy, hz), (hx, -hy, hz), (hx, hy, hz), (-hx, hy, hz)]),
        ((0, -1, 0), [(-hx, -hy, -hz), (hx, -hy, -hz), (hx, -hy, hz), (-hx, -hy, hz)]),
        ((1, 0, 0), [(hx, -hy, -hz), (hx, hy, -hz), (hx, hy, hz), (hx, -hy, hz)]),
        ((0, 1, 0), [(hx, hy, -hz), (-hx, hy, -hz), (-hx, hy, hz), (hx, hy, hz)]),
        ((-1, 0, 0), [(-hx, hy, -hz), (-hx, -hy, -hz), (-hx, -hy, hz), (-hx, hy, hz)]),
    ]
    points, uvs, faces, groups = [], [], [], []
    for index, (_, corners) in enumerate(sides):
        first = len(points)
        for (x, y, z), uv in zip(corners, ((0, 0), (1, 0), (1, 1), (0, 1))):
            world = [origin[k] + x * axes[0][k] + y * axes[1][k] + z * axes[2][k] for k in range(3)]
            points.append(world)
            uvs.append(uv)
        faces += [(first, first + 1, first + 2), (first, first + 2, first + 3)]
        groups += [1 << index if smoothing else 0] * 2
    point_array = chunk(0x4110, struct.pack("<H", len(points)) + b"".join(floats(*p) for p in points))
    tex_verts = chunk(0x4140, struct.pack("<H", len(uvs)) + b"".join(floats(*uv) for uv in uvs))
    face_data = struct.pack("<H", len(faces)) + b"".join(struct.pack("<HHHH", a, b, cc, 7) for a, b, cc in faces)
    face_parts = [chunk(0x4150, b"".join(struct.pack("<I", g) for g in groups))]
    if material:
        face_parts.append(chunk(0x4130, name(material) + struct.pack("<H", len(faces)) +
                                b"".join(struct.pack("<H", f) for f in range(len(faces)))))
    matrix = chunk(0x4160, floats(*axes[0], *axes[1], *axes[2], *origin))
    mesh = chunk(0x4100, b"", (point_array, tex_verts, chunk(0x4120, face_data, face_parts), matrix))
    return chunk(0x4000, name(object_name), (mesh,))


def material(mat_name, diffuse, texture=None):
    parts = [chunk(0xA000, name(mat_name)),
             chunk(0xA010, b"", (color_24(40, 40, 40),)),
             chunk(0xA020, b"", (color_24(*diffuse),)),
             chunk(0xA030, b"", (color_24(230, 230, 230),)),
             chunk(0xA040, b"", (int_percent(30),)),
             chunk(0xA041, b"", (int_percent(50),)),
             chunk(0xA050, b"", (int_percent(0),)),
             chunk(0xA100, struct.pack("<H", 3))]
    if texture:
        parts.append(chunk(0xA200, b"", (int_percent(100), chunk(0xA300, name(texture)),
                                         chunk(0xA351, struct.pack("<h", 0)),
                                         chunk(0xA354, floats(1.0)), chunk(0xA356, floats(1.0)))))
    return chunk(0xAFFF, b"", parts)


def camera(cam_name, position, target, lens):
    return chunk(0x4000, name(cam_name), (chunk(0x4700, floats(*position, *target, 0.0, lens),
                                                 (chunk(0x4720, floats(1.0, 2000.0)),)),))


def light(light_name, position, colour, spot=None):
    parts = [color_f(*colour), chunk(0x465B, floats(1.0))]
    if spot:
        target, hotspot, falloff = spot
        parts.append(chunk(0x4610, floats(*target, hotspot, falloff), (chunk(0x4656, floats(0.0)),)))
    return chunk(0x4000, name(light_name), (chunk(0x4600, floats(*position), parts),))


def mesh_file(mdata, kfdata=None):
    parts = [chunk(0x0002, struct.pack("<I", 3)),
             chunk(0x3D3D, b"", (chunk(0x3D3E, struct.pack("<I", 3)),) + tuple(mdata))]
    if kfdata is not None:
        parts.append(chunk(0xB000, b"", kfdata))
    return chunk(0x4D4D, b"", parts)


QUARTER = math.pi / 2


def box_scene():
    """The viewer's check: a textured crate with an animated lid, a camera, an omni light and a
    spot light, all in the key-framer hierarchy."""
    mdata = [chunk(0x0100, floats(1.0)),
             chunk(0x2100, b"", (color_f(0.25, 0.25, 0.25),)),
             chunk(0x1200, b"", (color_f(0.1, 0.12, 0.2),)),
             chunk(0x1201),
             material("Crate", (200, 150, 90), "crate.png"),
             material("Lid", (60, 110, 200)),
             box_object("Box", (10, 10, 10), (0, 0, 10), math.radians(30), "Crate", True),
             box_object("Lid", (6, 6, 2), (0, 0, 22), 0.0, "Lid", True),
             camera("Camera01", (60, -80, 50), (0, 0, 10), 35.0),
             light("Omni01", (50, -50, 80), (1.0, 0.95, 0.9)),
             light("Spot01", (-60, -40, 90), (0.8, 0.8, 1.0), ((0, 0, 0), 30.0, 45.0))]
    kfdata = [chunk(0xB00A, struct.pack("<H", 5) + name("box") + struct.pack("<I", 100)),
              chunk(0xB008, struct.pack("<II", 0, 100)),
              chunk(0xB009, struct.pack("<I", 0)),
              node(0xB002, 0, "Box", 0xFFFF, (chunk(0xB013, floats(0, 0, 0)),
                                              track(0xB020, [key(0, (0, 0, 10))]),
                                              track(0xB021, [key(0, (-math.radians(30), 0, 0, 1))]),
                                              track(0xB022, [key(0, (1, 1, 1))]))),
              node(0xB002, 1, "Lid", 0, (chunk(0xB013, floats(0, 0, 0)),
                                         track(0xB020, [key(0, (0, 0, 12)), key(60, (0, 0, 16), 1, (0.5,))]),
                                         track(0xB021, [key(0, (0, 0, 0, 1)), key(30, (QUARTER, 0, 0, 1)),
                                                        key(60, (QUARTER, 0, 0, 1))]))),
              node(0xB003, 2, "Camera01", 0xFFFF, (track(0xB020, [key(0, (60, -80, 50))]),
                                                   track(0xB023, [key(0, (55.0,))]),
                                                   track(0xB024, [key(0, (0.0,))]))),
              node(0xB004, 3, "Camera01", 0xFFFF, (track(0xB020, [key(0, (0, 0, 10))]),)),
              node(0xB005, 4, "Omni01", 0xFFFF, (track(0xB020, [key(0, (50, -50, 80))]),
                                                 track(0xB025, [key(0, (1.0, 0.95, 0.9))]))),
              node(0xB007, 5, "Spot01", 0xFFFF, (track(0xB020, [key(0, (-60, -40, 90))]),
                                                 track(0xB025, [key(0, (0.8, 0.8, 1.0))]),
                                                 track(0xB027, [key(0, (30.0,))]))),
              node(0xB006, 6, "Spot01", 0xFFFF, (track(0xB020, [key(0, (0, 0, 0))]),))]
    return mesh_file(mdata, kfdata)


def quad_short_uvs():
    """A quad whose TEX_VERTS holds fewer coordinates than it has points, without key-framer."""
    points = chunk(0x4110, struct.pack("<H", 4) + floats(0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0))
    uvs = chunk(0x4140, struct.pack("<H", 2) + floats(0, 0, 1, 0))
    faces = chunk(0x4120, struct.pack("<HHHHHHHHH", 2, 0, 1, 2, 0, 0, 2, 3, 0),
                  (chunk(0x4150, struct.pack("<I", 1)),))
    return mesh_file([chunk(0x4000, name("Quad"), (chunk(0x4100, b"", (points, uvs, faces)),))])


def material_library():
    """A material library: its materials sit directly under the root."""
    return chunk(0x3DAA, b"", (material("Wood", (150, 100, 50), "wood.png"), material("Steel", (180, 180, 190))))


def extension_data():
    """A key-framer node carrying an extension section with an entry of items."""
    entry = chunk(0x8001, b"", (chunk(0x8002, name("app")), chunk(0x8003, name("note"))))
    section = chunk(0x8000, b"", (entry,))
    return mesh_file([box_object("Box", (1, 1, 1), (0, 0, 0), 0.0, "", False)],
                     [node(0xB002, 0, "Box", 0xFFFF, (section,))])


def png(width, height, pixel):
    """An RGB PNG from a pixel function, with zlib from the standard library."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def block(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + block(b"IHDR", header) + block(b"IDAT", zlib.compress(rows, 9)) + block(b"IEND", b"")


def crate_texture():
    def pixel(x, y):
        edge = x < 3 or y < 3 or x > 60 or y > 60 or abs(x - y) < 2 or abs(x + y - 63) < 2
        return (90, 55, 25) if edge else (190, 140, 80) if (x // 8 + y // 8) % 2 else (170, 120, 65)
    return png(64, 64, pixel)


FIXTURES = {
    "box.yzr": box_scene,
    "quad_short_uvs.yzr": quad_short_uvs,
    "material_library.yzr": material_library,
    "extension_data.yzr": extension_data,
    "crate.png": crate_texture,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    for file_name, make in FIXTURES.items():
        with open(os.path.join(folder, file_name), "wb") as out:
            out.write(make())


if __name__ == "__main__":
    main()
