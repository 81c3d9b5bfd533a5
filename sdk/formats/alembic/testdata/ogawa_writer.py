#!/usr/bin/python3
"""Writes the Alembic (Ogawa) archives of the Alembic reader's tests and benchmark, each with a
JSON file of expected values beside it, and checks every archive by walking it back:

    ogawa_writer.py OUTDIR [--grid TRIANGLES ...] [--only NAME ...] [--list]

- OUTDIR receives NAME.abc and NAME.json for every case of CASES (and hdf5_signature.abc,
  which is no Ogawa archive at all); the README beside this script lists them;
- --grid T adds grid_T.abc (and grid_T.json): the import benchmark's grid of T triangles with
  vertex normals, the same points and triangles as bench/obj_grid.h writes as OBJ;
- --only writes only the named cases; --list prints the file names that a run writes, one a
  line, and writes nothing.

The archives are laid out from the Ogawa byte layout and Alembic's storage on it with struct
and numpy (ogawa_layout, alembic_schemas); the expected values come from numpy and scipy
(alembic_expected); the walk-back (ogawa_walk) checks offsets, sizes, keys and every sample
against what was meant to be written. A failed check exits with status 1. The output is the
same bytes on every run.
"""

import json
import math
import os
import struct
import sys

sys.dont_write_bytecode = True  # the build runs this from the source tree: leave no caches there

import numpy as np  # noqa: E402

from alembic_expected import expected
from alembic_schemas import (MATRIX, POLYMESH, ROTATE, ROTATE_X, ROTATE_Y, ROTATE_Z, SCALE, TRANSLATE,
                             axis_angle_row, bounds, camera, color, factor, geom_param, material, meta,
                             normals_param, plain, polymesh, scalar_string, schema_meta, shading_node,
                             texture_name, uv_param, xform)
from ogawa_layout import (ACYCLIC_TPC, F32, F64, I32, Archive, Compound, Obj, Prop, murmur3_x64_128, walk_objects,
                          walk_props, write_archive)
from ogawa_walk import WalkError, walk

ARCHIVE_META = "_ai_Application=Vistrel ogawa_writer.py;_ai_DCC_FPS=24.000000"
FPS24 = (1.0 / 24.0, [0.0])

# ---------------------------------------------------------------------------------------------
# The cube: point i has x, y, z = -1 or +1 from bits 0, 1, 2 of i. The faces run clockwise seen
# from outside (x-, x+, y-, y+, z-, z+), the winding that importers reverse.

CUBE_POINTS = np.array([[1.0 if i & 1 else -1.0, 1.0 if i & 2 else -1.0, 1.0 if i & 4 else -1.0]
                        for i in range(8)], dtype=np.float32)
CUBE_INDICES = [0, 2, 6, 4, 1, 5, 7, 3, 0, 4, 5, 1, 2, 3, 7, 6, 0, 1, 3, 2, 4, 6, 7, 5]
CUBE_COUNTS = [4] * 6
CUBE_FACE_NORMALS = np.array([[-1, 0, 0], [1, 0, 0], [0, -1, 0], [0, 1, 0], [0, 0, -1], [0, 0, 1]],
                             dtype=np.float32)


def newell_normal(points, face):
    p = points[face].astype(np.float64)
    return np.cross(p, np.roll(p, -1, axis=0)).sum(axis=0)


# Clockwise seen from outside: every face's normal by the right-hand rule points inwards.
assert all(np.dot(newell_normal(CUBE_POINTS, CUBE_INDICES[4 * f:4 * f + 4]), CUBE_FACE_NORMALS[f]) < 0
           for f in range(6))


def unit(v):
    v = np.asarray(v, dtype=np.float64)
    return v / np.linalg.norm(v, axis=-1, keepdims=True)


def cube_vertex_normals():
    return unit(CUBE_POINTS).astype(np.float32)


def cube_corner_normals():
    """One normal per face-vertex in file order, each different: the face's normal leaning
    towards its corner, so that a corner's normal tells which corner it sits on."""
    out = []
    for f in range(6):
        for i in CUBE_INDICES[4 * f:4 * f + 4]:
            out.append(unit(CUBE_FACE_NORMALS[f] + 0.5 * CUBE_POINTS[i]))
    return np.array(out, dtype=np.float32)


def cube_uv_net():
    """The cube unfolded into a cross: the four sides in a strip around Z, the bottom below and
    the top above the y- side. 14 distinct UVs, 24 indices in file corner order."""
    def side_u(f, p):
        x, y = p[0], p[1]
        return {2: (x + 1) / 2, 1: 1 + (y + 1) / 2, 3: 2 + (1 - x) / 2, 0: 3 + (1 - y) / 2}[f]

    coords = []
    for f in range(6):
        for i in CUBE_INDICES[4 * f:4 * f + 4]:
            p = CUBE_POINTS[i]
            if f == 4:
                u, v = (p[0] + 1) / 2, 1 - (p[1] + 1) / 2
            elif f == 5:
                u, v = (p[0] + 1) / 2, 2 + (p[1] + 1) / 2
            else:
                u, v = side_u(f, p), 1 + (p[2] + 1) / 2
            coords.append((float(u) / 4.0, float(v) / 3.0))
    values = sorted(set(coords))
    indices = [values.index(c) for c in coords]
    assert len(values) == 14 and len(indices) == 24
    return np.array(values, dtype=np.float32), indices


def cube(name, points=None, ts=0, **kw):
    return polymesh(name, points if points is not None else [CUBE_POINTS], CUBE_COUNTS, CUBE_INDICES, ts, **kw)


def red_material():
    lambert = shading_node("lambert1", "lambert", [color("color", (0.2, 0.4, 0.6))])
    return plain("mats", [material("red", [lambert], [("maya.surface", "lambert1.outColor")])])


# ---------------------------------------------------------------------------------------------
# The cases.


def case_cube():
    moving = xform("xf", [(TRANSLATE, 0)], [[0.25 * k, 2.0, -1.0] for k in range(24)], ts=1,
                   children=[cube("shape", normals=normals_param("vtx", cube_vertex_normals()),
                                  top_props=[scalar_string(".material.assign", "/mats/red")])])
    return Archive([moving, red_material()], [FPS24], ARCHIVE_META)


def case_cube_deform():
    frames = [CUBE_POINTS * np.array([1.0, 1.0 + 0.5 * math.sin(2 * math.pi * k / 48), 1.0], dtype=np.float32)
              for k in range(48)]
    shape = cube("shape", frames, ts=1, top_props=[scalar_string(".material.assign", "/mats/red")])
    still = xform("xf", [(TRANSLATE, 0)], [[1.0, 0.0, 0.0]], children=[shape])
    return Archive([still, red_material()], [FPS24], ARCHIVE_META)


def case_normals():
    face_values = CUBE_FACE_NORMALS
    return Archive([
        cube("facevarying", normals=normals_param("fvr", cube_corner_normals())),
        # The 8 corner directions, indexed per face-vertex by the face list itself.
        cube("facevarying_indexed", normals=normals_param("fvr", cube_vertex_normals(), indices=CUBE_INDICES)),
        cube("vertex", normals=normals_param("vtx", cube_vertex_normals())),
        cube("uniform", normals=normals_param("uni", face_values)),
        cube("varying_per_polygon", normals=normals_param("var", face_values)),
        cube("count_matches_nothing", normals=normals_param("vtx", cube_vertex_normals()[:5])),
    ], [], ARCHIVE_META)


def case_uv():
    values, indices = cube_uv_net()
    per_corner = values[indices]
    per_point = (CUBE_POINTS[:, :2] + 1.0) / 2.0
    return Archive([
        cube("uv_indexed", uvs=uv_param("uv", "fvr", values, indices=indices)),
        cube("uv_vertex", uvs=uv_param("uv", "vtx", per_point)),
        cube("uv_existing_name", uvs=uv_param("uv", "fvr", values, indices=indices),
             arb=[uv_param("uv", "fvr", per_corner)]),
    ], [], ARCHIVE_META)


def case_parallel_edges():
    # A strip in the z = 0 plane, every face clockwise seen from +z. The first face's last,
    # first and second corners (B, M, A) lie on the x axis, so its first two edges are
    # parallel; the last face's first edge has zero length (C and I coincide).
    points = np.array([[0, 0, 0], [0.5, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [2, 0, 0], [2, 1, 0],
                       [-1, 0, 0], [-1, 1, 0], [1, 1, 0], [1, 2, 0]], dtype=np.float32)
    indices = [1, 0, 4, 3, 2, 2, 3, 6, 5, 7, 8, 4, 0, 3, 9, 10]
    counts = [5, 4, 4, 3]
    return Archive([polymesh("strip", [points], counts, indices)], [], ARCHIVE_META)


def case_materials():
    base = color("color", (0.5, 0.25, 0.125))
    mats = [
        material("blinn_ecc_001", [shading_node("blinn1", "blinn", [base, factor("eccentricity", 0.01)])]),
        material("blinn_ecc_03", [shading_node("blinn1", "blinn", [base, factor("eccentricity", 0.3)])]),
        material("blinn_ecc_09", [shading_node("blinn1", "blinn", [base, factor("eccentricity", 0.9)])]),
        material("lambert_specular", [shading_node("lambert1", "lambert", [
            base, color("specularColor", (1.0, 0.0, 0.0)), factor("diffuse", 0.75)])]),
        material("phong_full", [shading_node("phong1", "phong", [
            color("ambientColor", (0.125, 0.125, 0.125)), base, color("incandescence", (0.0, 0.25, 0.0)),
            color("transparency", (0.5, 0.5, 0.5)), color("specularColor", (0.75, 0.75, 0.75)),
            factor("diffuse", 0.5), factor("cosinePower", 20.0)])]),
        material("file_then_lambert", [
            shading_node("file1", "file", [texture_name("tex/wood.png")]),
            shading_node("lambert1", "lambert", [base], [("color", "file1.outColor")])],
            [("maya.surface", "lambert1.outColor")]),
        material("lambert_then_file", [
            shading_node("lambert1", "lambert", [base], [("color", "file1.outColor")]),
            shading_node("file1", "file", [texture_name("tex/wood.png")])],
            [("maya.surface", "lambert1.outColor")]),
        material("wide_file_name", [
            shading_node("file1", "file", [texture_name("tex/bois_\u00e9rable_\u6728.png", wide=True)]),
            shading_node("lambert1", "lambert", [base], [("color", "file1.outColor")])]),
    ]
    return Archive([plain("mats", mats)], [], ARCHIVE_META)


def case_nested_sampling():
    # The outer transform holds still for its first 4 and last 4 samples.
    xs = [0.1 * min(max(k - 3, 0), 41) for k in range(48)]
    inner = xform("inner", [(TRANSLATE, 0)], [[0.0, 1.0, 0.0]],
                  children=[cube("mesh", [CUBE_POINTS * np.float32(0.5)])])
    return Archive([xform("outer", [(TRANSLATE, 0)], [[x, 0.0, 0.0] for x in xs], ts=1, children=[inner])],
                   [FPS24], ARCHIVE_META)


def case_late_start():
    moving = xform("xf", [(TRANSLATE, 0)], [[float(k), 0.0, 0.0] for k in range(10)], ts=1,
                   children=[cube("mesh")])
    return Archive([moving], [(1.0 / 24.0, [1.0 / 24.0])], ARCHIVE_META)


def case_camera_mesh():
    return Archive([xform("xf", [(TRANSLATE, 0)], [[0.0, 0.0, 5.0]], children=[camera("cam", [cube("mesh")])])],
                   [], ARCHIVE_META)


def case_selfbnds_animated():
    boxes = [[-1.0 - 0.1 * k, -1.0, -1.0, 1.0 + 0.1 * k, 1.0, 1.0] for k in range(5)]
    return Archive([cube("mesh", [CUBE_POINTS] * 5, ts=1, self_bounds=boxes)], [FPS24], ARCHIVE_META)


def case_rotate_z():
    rz_row = axis_angle_row((0, 0, 1), 90.0)
    return Archive([
        xform("rz_op", [(ROTATE_Z, 0)], [[90.0]]),
        xform("rz_axis", [(ROTATE, 0)], [[0.0, 0.0, 1.0, 90.0]]),
        xform("rz_matrix", [(MATRIX, 0)], [list(rz_row.reshape(-1))]),
        xform("trs", [(TRANSLATE, 0), (ROTATE_Z, 0), (ROTATE_Y, 0), (ROTATE_X, 0), (SCALE, 0)],
              [[1.0, 2.0, 3.0, 30.0, 20.0, 10.0, 2.0, 3.0, 4.0]]),
        # Turning about Z by 7.5 degrees a sample, 24 samples a second, tilted 10 degrees about X.
        xform("spin", [(ROTATE_Z, 0), (ROTATE_X, 0)], [[7.5 * k, 10.0] for k in range(24)], ts=1),
    ], [FPS24], ARCHIVE_META)


def case_custom_channel():
    frames = [CUBE_POINTS * np.float32(1.0 + 0.05 * k) for k in range(12)]
    temperature = [np.linspace(20.0 + k, 27.0 + k, 8, dtype=np.float32) for k in range(12)]
    temp = {"prop": geom_param("temperature", F32, 1, "", "vtx", temperature, 1),
            "info": {"name": "temperature", "scope": "vtx", "values": temperature[0], "indices": None}}
    return Archive([cube("mesh", frames, ts=1, arb=[temp])], [FPS24], ARCHIVE_META)


def case_topology_change():
    grown = np.vstack([CUBE_POINTS, [[0.0, 0.0, 2.0]]]).astype(np.float32)
    return Archive([cube("mesh", [CUBE_POINTS, grown], ts=1)], [FPS24], ARCHIVE_META)


def case_acyclic():
    moving = xform("xf", [(TRANSLATE, 0)], [[float(k), 0.0, 0.0] for k in range(4)], ts=1,
                   children=[cube("mesh")])
    return Archive([moving], [(ACYCLIC_TPC, [0.0, 0.1, 0.35, 1.0])], ARCHIVE_META)


def case_tiny_step():
    # A step of 1e-12 s, shorter than one tick of the importer's clock (1/46186158000 s).
    moving = xform("xf", [(TRANSLATE, 0)], [[float(k), 0.0, 0.0] for k in range(3)], ts=1,
                   children=[cube("mesh")])
    return Archive([moving], [(1e-12, [0.0])], ARCHIVE_META)


def grid_case(triangles):
    """The benchmark grid: n x n quads split into triangles (a, b, d) and (a, d, c) as the OBJ
    writer of bench/obj_grid.h lists them, with one normal (0, 0, 1) per point. The archive keeps
    the clockwise convention: each triangle is stored with its corners reversed."""
    n = 1
    while 2 * n * n < triangles:
        n += 1
    y, x = np.mgrid[0:n + 1, 0:n + 1]
    points = np.stack([x / n, y / n, (x * y % 7) / 7.0], axis=-1).reshape(-1, 3).astype(np.float32)
    qy, qx = np.mgrid[0:n, 0:n]
    a = (qy * (n + 1) + qx).reshape(-1)
    b, c = a + 1, a + n + 1
    d = c + 1
    tris = np.stack([np.stack([d, b, a], -1), np.stack([c, d, a], -1)], axis=1).reshape(-1, 3)[:triangles]
    normals = np.tile(np.array([0.0, 0.0, 1.0], dtype=np.float32), (len(points), 1))
    counts = np.full(len(tris), 3, dtype=np.int32)
    mesh = Obj("grid", schema_meta(POLYMESH, ".geom", base=True), [Compound(".geom", [
        Prop(".selfBnds", "scalar", F64, 6, [bounds(points)], 0, meta(interpretation="box")),
        Prop("P", "array", F32, 3, [points], 0, meta(geoScope="vtx", interpretation="point")),
        Prop(".faceIndices", "array", I32, 1, [tris.reshape(-1)], 0),
        Prop(".faceCounts", "array", I32, 1, [counts], 0),
        normals_param("vtx", normals)["prop"]], meta(schema=POLYMESH, schemaBaseType="AbcGeom_GeomBase_v1"))])
    summary = {"triangles": int(len(tris)), "quads_per_side": n, "control_points": int(len(points)),
               "polygon_vertex_count": int(tris.size), "normals": {"mapping": "by_control_point", "reference": "direct",
                                                                   "count": int(len(points))},
               "first_polygons_following_winding": tris[:4, ::-1].tolist(), "bounds": bounds(points)}
    return Archive([mesh], [], ARCHIVE_META), summary


def case_cyclic():
    # Two samples a cycle, 0.01 s either side of each frame (a shutter's open and close).
    moving = xform("xf", [(TRANSLATE, 0)], [[float(k), 0.0, 0.0] for k in range(6)], ts=1,
                   children=[cube("mesh")])
    return Archive([moving], [(1.0 / 24.0, [-0.01, 0.01])], ARCHIVE_META)


def case_nan_step():
    moving = xform("xf", [(TRANSLATE, 0)], [[float(k), 0.0, 0.0] for k in range(3)], ts=1,
                   children=[cube("mesh")])
    summary = {"time_per_cycle": "NaN",
               "expect": "Open refuses the archive, or the import ends with at most the stored samples as keys"}
    return Archive([moving], [(float("nan"), [0.0])], ARCHIVE_META), summary


def case_layout_limits():
    """Header fields that need 16- and 32-bit sizes, F and L written out, and an object whose
    metadata holds the object title in "schema", as older files do."""
    long_name = "n" * 300
    held = [0] * 10 + list(range(1, 281)) + [280] * 10
    user = Compound(".userProperties", [
        Prop(long_name, "scalar", I32, 1, [[7]], 0),
        Prop("big_meta", "scalar", F32, 1, [[1.5]], 0, meta(comment="c" * 70000)),
        Prop("held", "scalar", I32, 1, [[v] for v in held], 1),
        Compound("c" * 300, [Prop("inner", "scalar", I32, 1, [[1]], 0)]),
    ])
    mesh = cube("mesh", top_props=[user])
    old = xform("old_title", [(TRANSLATE, 0)], [[0.0, 3.0, 0.0]], children=[mesh])
    old.meta = "schema=AbcGeom_Xform_v3:.xform"
    return Archive([old], [FPS24], ARCHIVE_META)


def case_bad_topology():
    """Hostile face lists over the cube's 8 points; the archive itself is sound."""
    meshes = [
        ("count_zero", [4, 0, 4], CUBE_INDICES[:8]),
        ("count_one", [1, 3], [0, 1, 2, 3]),
        ("count_negative", [4, -1, 4], CUBE_INDICES[:8]),
        ("index_out_of_range", [4], [0, 1, 2, 99]),
        ("index_negative", [3], [0, 1, -5]),
        ("counts_past_indices", [4, 4], [0, 1, 2, 3]),
        ("count_overflows_32_bits", [0x7FFFFFFF], [0, 1, 2]),
        ("no_faces", [], []),
    ]
    objs = []
    for name, counts, indices in meshes:
        obj = polymesh(name, [CUBE_POINTS], counts, indices)
        obj.info["damaged"] = True
        objs.append(obj)
    return Archive(objs, [], ARCHIVE_META)


CASES = {
    "cube": case_cube,
    "cube_deform": case_cube_deform,
    "normals": case_normals,
    "uv": case_uv,
    "parallel_edges": case_parallel_edges,
    "materials": case_materials,
    "nested_sampling": case_nested_sampling,
    "late_start": case_late_start,
    "camera_mesh": case_camera_mesh,
    "selfbnds_animated": case_selfbnds_animated,
    "rotate_z": case_rotate_z,
    "custom_channel": case_custom_channel,
    "topology_change": case_topology_change,
    "acyclic": case_acyclic,
    "tiny_step": case_tiny_step,
    "cyclic": case_cyclic,
    "layout_limits": case_layout_limits,
    "bad_topology": case_bad_topology,
    "nan_step": case_nan_step,
}

# The first bytes of an HDF5 file (its signature), then zeros: not an archive any reader here
# opens.
HDF5_SIGNATURE = bytes([0x89, 0x48, 0x44, 0x46, 0x0D, 0x0A, 0x1A, 0x0A]) + bytes(504)

# ---------------------------------------------------------------------------------------------
# The self-check.


def check(archive, data):
    """Walks the bytes back and compares every object, property header and sample with the
    model; raises WalkError on the first difference."""
    got = walk(data)

    def same(cond, what):
        if not cond:
            raise WalkError(what)

    same(got["meta"] == archive.meta, "archive metadata")
    same(len(got["time_samplings"]) == len(archive.time_samplings), "time sampling count")
    for (count, tpc, times), (want_tpc, want_times) in zip(got["time_samplings"], archive.time_samplings):
        same(struct.pack("<d", tpc) == struct.pack("<d", want_tpc) and times == list(want_times),
             "time sampling values")
    want_objects = dict(walk_objects(archive.top))
    same(sorted(got["objects"]) == sorted(want_objects), "object paths")
    for path, obj in want_objects.items():
        g = got["objects"][path]
        same(g["children"] == [c.name for c in obj.children], path + ": children")
        if obj is not archive.top:
            same(g["meta"] == obj.meta, path + ": metadata")
        want_props = {}

        def collect(compound, prefix):
            for p in compound.children:
                want_props[prefix + p.name] = p
                if isinstance(p, Compound):
                    collect(p, prefix + p.name + "/")

        collect(obj.top, "")
        same(sorted(g["props"]) == sorted(want_props), path + ": property paths")
        for name, p in want_props.items():
            rec = g["props"][name]
            where = path + " " + name
            same(rec["meta"] == p.meta, where + ": metadata")
            if isinstance(p, Compound):
                same(rec["kind"] == "compound", where + ": kind")
                continue
            same(rec["kind"] == p.kind and rec["pod"] == p.pod and rec["extent"] == p.extent, where + ": type")
            same(rec["n"] == len(p.samples) and rec["ts"] == p.ts, where + ": count or sampling")
            same(rec["constant"] == p.constant(), where + ": constancy")
            for i, (payload, dims) in enumerate(rec["samples"]):
                s = p.samples[i]
                same(payload == s.payload, "%s: sample %d payload" % (where, i))
                same(dims == s.dims, "%s: sample %d dims" % (where, i))
    for _, obj in walk_objects(archive.top):
        for p in walk_props(obj.top):
            if isinstance(p, Prop):
                same(p.ts < len(archive.time_samplings), "sampling index")
    return got


def hash_check():
    """The sample keys against MurmurHash3 x64 128's published value for this sentence (two
    whole blocks and an 11-byte tail, so both tail words are used)."""
    if murmur3_x64_128(b"The quick brown fox jumps over the lazy dog").hex() != "6c1b07bc7bbc4be347939ac4a93c437a":
        raise WalkError("sample keys: MurmurHash3 gives a wrong value")


def worked_example_check():
    """Rebuilds the worked example of the format notes (/xf translating in Y over 0, 1, 2 on a
    1/24 s sampling from 1/24 s, holding a static cube) with that example's own choices, and
    compares its size, its groups' offsets and child counts and its header records with the
    listing there: the layout code and the public layout agree byte for byte."""
    mesh = polymesh("cube", [CUBE_POINTS], CUBE_COUNTS, CUBE_INDICES)
    geom = mesh.top.children[0]
    geom.children[0], geom.children[1] = geom.children[1], geom.children[0]
    geom.children[0].homogeneous = True
    moving = xform("xf", [(TRANSLATE, 0)], [[0.0, y, 0.0] for y in (0.0, 1.0, 2.0)], ts=1, children=[mesh])
    archive = Archive([moving], [(1 / 24, [1 / 24])], "_ai_Application=fixture;_ai_DCC_FPS=24")
    order = ["geoScope=vtx;interpretation=point", "interpretation=box",
             meta(schema=POLYMESH, schemaBaseType="AbcGeom_GeomBase_v1"), meta(schema="AbcGeom_Xform_v3"),
             schema_meta(POLYMESH, ".geom", base=True), schema_meta("AbcGeom_Xform_v3", ".xform")]
    data, _ = write_archive(archive, share=False, zero_hashes=True, children_first=True, metadata_order=order)
    groups = {1822: 6, 1375: 3, 1296: 3, 1223: 2, 1148: 6, 683: 2, 619: 2, 553: 5, 160: 2, 256: 1, 392: 2,
              464: 2, 732: 1, 773: 1, 933: 3, 990: 1, 1034: 2}
    records = {
        1058: "01 1D 00 00 03 01 09" + ".inherits".encode().hex() + "11 1C 00 00 03 04" + ".ops".encode().hex()
              + "B1 35 00 00 03 01 05" + ".vals".encode().hex() + "01 1C 00 00 01 15"
              + "isNotConstantIdentity".encode().hex() + "53 1D 00 00 01 01 0A" + ".animChans".encode().hex(),
        488: "A2 3C 10 00 01 01" + b"P".hex() + "B1 6C 20 00 01 09" + ".selfBnds".encode().hex()
             + "62 1C 00 00 01 0C" + ".faceIndices".encode().hex() + "62 1C 00 00 01 0B" + ".faceCounts".encode().hex(),
        1328: "02 00 00 00" + b"xf".hex() + "06" + "00" * 32,
        1247: "04 00 00 00" + b"cube".hex() + "05" + "00" * 32,
        1204: "00 00 40 00 06" + ".xform".encode().hex(),
        601: "00 00 30 00 05" + ".geom".encode().hex(),
        1453: (struct.pack("<IdI", 1, 1.0, 1) + struct.pack("<d", 0.0) + struct.pack("<IdI", 3, 1 / 24, 1)
               + struct.pack("<d", 1 / 24)).hex(),
        1006: "00" * 16 + "01 00 00 00",
    }
    if len(data) != 1878 or data[:16] != b"Ogawa\xff\x00\x01" + struct.pack("<Q", 1822):
        raise WalkError("worked example: %d bytes, header %s" % (len(data), data[:16].hex()))
    for off, n in groups.items():
        if struct.unpack_from("<Q", data, off)[0] != n:
            raise WalkError("worked example: group at %d" % off)
    for off, text in records.items():
        want = bytes.fromhex(text.replace(" ", ""))
        size = struct.unpack_from("<Q", data, off)[0]
        got = data[off + 8:off + 8 + size]
        if off == 1006:
            got = b"\0" * 16 + got[16:]  # the key is checked by the walk; here only the payload
        if got != want:
            raise WalkError("worked example: data at %d is %s" % (off, got.hex()))
    walk(data)


# ---------------------------------------------------------------------------------------------


def write_case(outdir, name, archive, summary=None):
    """Writes NAME.abc and NAME.json: the full expected values, or the given summary."""
    data, stats = write_archive(archive)
    got = check(archive, data)
    with open(os.path.join(outdir, name + ".abc"), "wb") as f:
        f.write(data)
    values = expected(archive, name + ".abc") if summary is None else dict(summary, archive=name + ".abc")
    values["bytes"] = len(data)
    values["blocks"] = stats
    with open(os.path.join(outdir, name + ".json"), "w") as f:
        json.dump(values, f, indent=1, sort_keys=True, ensure_ascii=True)
        f.write("\n")
    return len(data), got


def main(argv):
    args = argv[1:]
    grids, only, listing, outdir = [], [], False, None
    i = 0
    while i < len(args):
        a = args[i]
        if a in ("--grid", "--only") and i + 1 < len(args):
            if a == "--grid":
                grids.append(int(args[i + 1]))
            else:
                only.append(args[i + 1])
            i += 2
        elif a == "--list":
            listing = True
            i += 1
        elif outdir is None and not a.startswith("--"):
            outdir = a
            i += 1
        else:
            print(__doc__, file=sys.stderr)
            return 2
    unknown = [n for n in only if n not in CASES and n != "hdf5_signature"]
    if unknown or (outdir is None and not listing) or any(g < 1 for g in grids):
        print(__doc__ if not unknown else "unknown case: " + ", ".join(unknown), file=sys.stderr)
        return 2
    names = [n for n in CASES if not only or n in only]
    files = [f for n in names for f in (n + ".abc", n + ".json")]
    if not only or "hdf5_signature" in only:
        files.append("hdf5_signature.abc")
    files += [f for g in grids for f in ("grid_%d.abc" % g, "grid_%d.json" % g)]
    if listing:
        print("\n".join(files))
        return 0
    os.makedirs(outdir, exist_ok=True)
    try:
        hash_check()
        worked_example_check()
        for name in names:
            made = CASES[name]()
            write_case(outdir, name, *(made if isinstance(made, tuple) else (made,)))
        if "hdf5_signature.abc" in files:
            with open(os.path.join(outdir, "hdf5_signature.abc"), "wb") as f:
                f.write(HDF5_SIGNATURE)
        for g in grids:
            write_case(outdir, "grid_%d" % g, *grid_case(g))
    except WalkError as e:
        print("ogawa_writer: self-check failed: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
