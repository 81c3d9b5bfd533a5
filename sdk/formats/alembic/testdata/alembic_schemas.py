"""Alembic's object kinds on top of the Ogawa model of ogawa_layout: transforms, poly meshes with
their geometry parameters, materials with shading networks, cameras and plain objects.

Each builder returns an `Obj` whose `kind` and `info` attributes keep what was written in
plain numbers, for the expected values of ogawa_writer.
"""

import math

import numpy as np

from ogawa_layout import (BOOL, F32, F64, I32, POD_NAME, STRING, U8, U32, WSTRING, Compound, Obj, Prop)


def meta(**pairs):
    """Metadata text: keys sorted bytewise, empty values left out."""
    items = sorted((k, str(v)) for k, v in pairs.items() if str(v) != "")
    return ";".join("%s=%s" % kv for kv in items)


def schema_meta(title, compound, base=False):
    pairs = {"schema": title, "schemaObjTitle": title + ":" + compound}
    if base:
        pairs["schemaBaseType"] = "AbcGeom_GeomBase_v1"
    return meta(**pairs)


XFORM = "AbcGeom_Xform_v3"
POLYMESH = "AbcGeom_PolyMesh_v1"
CAMERA = "AbcGeom_Camera_v1"
MATERIAL = "AbcMaterial_Material_v1"

# ---------------------------------------------------------------------------------------------
# Transforms. Matrices use row vectors (p' = p x M); an op list [a, b, c] gives M = c x b x a,
# so the first op is applied last to a point.

SCALE, TRANSLATE, ROTATE, MATRIX, ROTATE_X, ROTATE_Y, ROTATE_Z = range(7)
OP_CHANNELS = {SCALE: 3, TRANSLATE: 3, ROTATE: 4, MATRIX: 16, ROTATE_X: 1, ROTATE_Y: 1, ROTATE_Z: 1}


def axis_angle_row(axis, degrees):
    """The row-vector matrix of a turn by `degrees` about `axis` (right-handed)."""
    axis = np.asarray(axis, dtype=np.float64)
    m = np.eye(4)
    length = np.linalg.norm(axis)
    a = math.radians(degrees)
    if length == 0.0:
        m[:3, :3] *= math.cos(a)
        return m
    x, y, z = axis / length
    c, s, t = math.cos(a), math.sin(a), 1.0 - math.cos(a)
    column = np.array([[t * x * x + c, t * x * y - s * z, t * x * z + s * y],
                       [t * x * y + s * z, t * y * y + c, t * y * z - s * x],
                       [t * x * z - s * y, t * y * z + s * x, t * z * z + c]])
    m[:3, :3] = column.T
    return m


def op_matrix(op_type, ch):
    m = np.eye(4)
    if op_type == SCALE:
        m[0, 0], m[1, 1], m[2, 2] = ch
    elif op_type == TRANSLATE:
        m[3, :3] = ch
    elif op_type == ROTATE:
        m = axis_angle_row(ch[:3], ch[3])
    elif op_type == MATRIX:
        m = np.asarray(ch, dtype=np.float64).reshape(4, 4)
    else:
        m = axis_angle_row(np.eye(3)[op_type - ROTATE_X], ch[0])
    return m


def xform_matrix(ops, channels):
    m = np.eye(4)
    pos = 0
    for op_type, _hint in ops:
        n = OP_CHANNELS[op_type]
        m = op_matrix(op_type, channels[pos:pos + n]) @ m
        pos += n
    assert pos == len(channels)
    return m


def xform(name, ops, samples, ts=0, children=(), top_props=()):
    """ops: (type, hint) pairs; samples: one list of channel values per sample."""
    n = len(samples)
    nch = sum(OP_CHANNELS[t] for t, _ in ops)
    assert all(len(s) == nch for s in samples)
    values = np.asarray(samples, dtype=np.float64)
    changing = [c for c in range(nch) if np.any(values[:, c] != values[0, c])]
    matrices = [xform_matrix(ops, list(s)) for s in samples]
    props = [Prop(".inherits", "scalar", BOOL, 1, [[1]] * n, ts),
             Prop(".ops", "scalar", U8, len(ops), [[(t << 4) | h for t, h in ops]] * n, 0),
             Prop(".vals", "scalar", F64, nch, samples, ts)]
    if any(not np.array_equal(m, np.eye(4)) for m in matrices):
        props.append(Prop("isNotConstantIdentity", "scalar", BOOL, 1, [[1]], 0))
    props.append(Prop(".animChans", "array", U32, 1, [changing], ts))
    obj = Obj(name, schema_meta(XFORM, ".xform"),
              [Compound(".xform", props, meta(schema=XFORM))] + list(top_props), children)
    obj.kind = "xform"
    obj.info = {"ops": ops, "channels": samples, "matrices": matrices, "ts": ts, "samples": n,
                "constant": not changing}
    return obj


# ---------------------------------------------------------------------------------------------
# Poly meshes.

SCOPES = ("con", "uni", "var", "vtx", "fvr")


def geom_param(name, pod, extent, interpretation, scope, values, ts, indices=None, extra=None):
    """values (and indices) hold one entry per sample."""
    m = meta(arrayExtent=1, geoScope=scope, interpretation=interpretation, isGeomParam="true",
             podExtent=extent, podName=POD_NAME[pod], **(extra or {}))
    vals = Prop(name if indices is None else ".vals", "array", pod, extent, values, ts, m)
    if indices is None:
        return vals
    return Compound(name, [vals, Prop(".indices", "array", U32, 1, indices, ts)], m)


def param_info(name, scope, values, indices=None):
    return {"name": name, "scope": scope, "values": np.asarray(values[0], dtype=np.float32),
            "indices": None if indices is None else np.asarray(indices[0], dtype=np.int64)}


def bounds(points):
    p = np.asarray(points, dtype=np.float32).reshape(-1, 3).astype(np.float64)
    return list(p.min(axis=0)) + list(p.max(axis=0))


def polymesh(name, points, counts, indices, ts=0, normals=None, uvs=None, arb=(), top_props=(),
             children=(), self_bounds=None):
    """points: one (k, 3) array per sample; counts and indices are the same for every sample.
    normals / uvs: dicts from `normals_param` / `uv_param`."""
    n = len(points)
    geom = [Prop(".selfBnds", "scalar", F64, 6, self_bounds or [bounds(p) for p in points], ts,
                 meta(interpretation="box")),
            Prop("P", "array", F32, 3, points, ts, meta(geoScope="vtx", interpretation="point")),
            Prop(".faceIndices", "array", I32, 1, [indices] * n, ts),
            Prop(".faceCounts", "array", I32, 1, [counts] * n, ts)]
    if uvs:
        geom.append(uvs["prop"])
    if normals:
        geom.append(normals["prop"])
    if arb:
        geom.append(Compound(".arbGeomParams", [a["prop"] for a in arb]))
    obj = Obj(name, schema_meta(POLYMESH, ".geom", base=True),
              [Compound(".geom", geom, meta(schema=POLYMESH, schemaBaseType="AbcGeom_GeomBase_v1"))]
              + list(top_props), children)
    obj.kind = "polymesh"
    obj.info = {"points": [np.asarray(p, dtype=np.float32).reshape(-1, 3) for p in points],
                "counts": [int(c) for c in counts], "indices": [int(i) for i in indices], "ts": ts, "samples": n,
                "normals": normals and normals["info"], "uv": uvs and uvs["info"],
                "arb": [a["info"] for a in arb]}
    return obj


def normals_param(scope, values, ts=0, indices=None, samples=1):
    vals = [values] * samples
    idx = None if indices is None else [indices] * samples
    return {"prop": geom_param("N", F32, 3, "normal", scope, vals, ts, idx),
            "info": param_info("N", scope, vals, idx)}


def uv_param(name, scope, values, ts=0, indices=None, samples=1):
    vals = [values] * samples
    idx = None if indices is None else [indices] * samples
    return {"prop": geom_param(name, F32, 2, "vector", scope, vals, ts, idx),
            "info": param_info(name, scope, vals, idx)}


# ---------------------------------------------------------------------------------------------
# Materials, cameras, plain objects.


def scalar_string(name, text, ts=0):
    return Prop(name, "scalar", STRING, 1, [[text]], ts)


def string_pairs(name, pairs):
    """A string array of (key, value) pairs, written in key order."""
    flat = [s for pair in sorted(pairs) for s in pair]
    return Prop(name, "array", STRING, 1, [flat])


def color(name, rgb):
    return Prop(name, "scalar", F32, 3, [rgb], 0, meta(interpretation="rgb"))


def factor(name, value):
    return Prop(name, "scalar", F32, 1, [[value]], 0)


def texture_name(text, wide=False):
    return Prop("fileTextureName", "scalar", WSTRING if wide else STRING, 1, [[text]], 0)


def shading_node(name, node_type, params=(), connections=(), target="maya"):
    children = [scalar_string("target", target), scalar_string("type", node_type),
                Compound("params", params)]
    if connections:
        children.append(string_pairs(".connections", connections))
    return {"name": name, "type": node_type, "params": list(params), "connections": list(connections),
            "compound": Compound(name, children)}


def material(name, nodes, terminals=(), children=()):
    parts = [Compound(".nodes", [n["compound"] for n in nodes])]
    if terminals:
        parts.append(string_pairs(".terminals", terminals))
    obj = Obj(name, schema_meta(MATERIAL, ".material"),
              [Compound(".material", parts, meta(schema=MATERIAL))], children)
    obj.kind = "material"
    obj.info = {"nodes": nodes}
    return obj


def camera(name, children=()):
    # The camera's own properties play no part here: an empty schema compound.
    obj = Obj(name, schema_meta(CAMERA, ".geom"), [Compound(".geom", [], meta(schema=CAMERA))], children)
    obj.kind = "other"
    obj.info = {}
    return obj


def plain(name, children=()):
    obj = Obj(name, "", (), children)
    obj.kind = "other"
    obj.info = {}
    return obj
