"""What an importer should make of an archive model, computed with numpy and scipy from the
values that were written, for the C++ tests to compare with.

Conventions of the output (see README):
- times are seconds (doubles); the importer's ticks are seconds x 46186158000;
- matrices are the written local matrices, row-major, row vectors (p' = p x M);
- rotations are scipy's Rotation.from_matrix(R).as_euler('xyz', degrees=True), where R is the
  transpose of the matrix's normalised upper 3x3 (scipy works on column vectors);
- floats that the file holds in single precision are given as those singles widened to doubles.
"""

import struct

import numpy as np
from scipy.spatial.transform import Rotation

from ogawa_layout import ACYCLIC_TPC, F16, F32, F64, POD_BYTES, Prop, walk_props

TICKS_PER_SECOND = 46186158000


# ---------------------------------------------------------------------------------------------
# Time samplings.


def is_acyclic(tpc):
    return struct.pack("<d", tpc) == struct.pack("<d", ACYCLIC_TPC)


def sampling_json(index, tpc, times):
    kind = "acyclic" if is_acyclic(tpc) else "uniform" if len(times) == 1 else "cyclic"
    return {"index": index, "type": kind, "time_per_cycle": None if kind == "acyclic" else tpc,
            "stored_times": list(times)}


def sample_time(sampling, k):
    """The time of sample k; for an acyclic sampling an index past the stored times gives the
    last stored time."""
    tpc, times = sampling
    if is_acyclic(tpc):
        return times[min(k, len(times) - 1)]
    if len(times) == 1:
        return times[0] + k * tpc
    return times[k % len(times)] + (k // len(times)) * tpc


def nearest_sample(sampling, count, t):
    times = [sample_time(sampling, k) for k in range(count)]
    return int(np.argmin([abs(x - t) for x in times]))


# ---------------------------------------------------------------------------------------------
# The object tree as the importer walks it.


class Entry:
    def __init__(self, path, obj, parent):
        self.path = path
        self.obj = obj
        self.parent = parent
        self.kind = getattr(obj, "kind", "other")
        self.name = obj.name


def entries(top):
    out = []

    def visit(obj, path, parent):
        e = Entry(path, obj, parent)
        out.append(e)
        for c in obj.children:
            visit(c, path + "/" + c.name, e)

    for c in top.children:
        visit(c, "/" + c.name, None)
    return out


def leaf_props(obj):
    """Scalar and array properties of an object in depth-first header order."""
    scalars = [p for p in walk_props(obj.top) if isinstance(p, Prop) and p.kind == "scalar"]
    arrays = [p for p in walk_props(obj.top) if isinstance(p, Prop) and p.kind == "array"]
    return scalars, arrays


def own_sampling(e):
    if e.kind in ("xform", "polymesh"):
        return e.obj.info["samples"], e.obj.info["ts"]
    return 1, 0


def own_varies(e):
    if e.kind == "xform":
        return not e.obj.info["constant"]
    if e.kind == "polymesh":
        pts = e.obj.info["points"]
        return any(p.shape != pts[0].shape or not np.array_equal(p, pts[0]) for p in pts[1:])
    return False


def sampling_source(e):
    n, ts = own_sampling(e)
    cur = e
    while n < 2 and cur.parent is not None and cur.parent.kind == "xform":
        cur = cur.parent
        n, ts = own_sampling(cur)
    return n, ts


def is_animated(e):
    if e.kind == "material":
        return False
    if own_varies(e):
        return True
    cur = e.parent
    while cur is not None and cur.kind == "xform":
        if not cur.obj.info["constant"]:
            return True
        cur = cur.parent
    return False


def time_range(e, samplings):
    if e.kind == "material":
        return 1, 0.0, 0.0
    n, ts = sampling_source(e)
    return n, sample_time(samplings[ts], 0), sample_time(samplings[ts], n)


# ---------------------------------------------------------------------------------------------
# Transforms.


def decompose(m):
    translation = m[3, :3]
    rows = m[:3, :3]
    scale = np.linalg.norm(rows, axis=1)
    rot_rows = rows / scale[:, None]
    euler = Rotation.from_matrix(rot_rows.T).as_euler("xyz", degrees=True)
    back = Rotation.from_euler("xyz", euler, degrees=True).as_matrix()
    assert np.allclose(back, rot_rows.T, atol=1e-12), "not a rotation times a scale"
    return [float(v) for v in translation], [float(v) for v in euler], [float(v) for v in scale]


def xform_json(e, samplings, take):
    info = e.obj.info
    sampling = samplings[info["ts"]]
    samples = []
    for k, m in enumerate(info["matrices"]):
        t, r, s = decompose(m)
        samples.append({"time": sample_time(sampling, k), "matrix": [float(v) for v in m.reshape(-1)],
                        "translation": t, "rotation_xyz_degrees": r, "scale": s})
    static = samples[nearest_sample(sampling, info["samples"], 0.0)]
    out = {"kind": "xform", "ops": [[t, h] for t, h in info["ops"]], "samples": samples,
           "static": {"Lcl Translation": static["translation"],
                      "Lcl Rotation": static["rotation_xyz_degrees"], "Lcl Scaling": static["scale"]}}
    tpc = sampling[0]
    if is_acyclic(tpc) or tpc * TICKS_PER_SECOND < 1.0:
        # No usable step: the sound behaviour keys the stored sample times (or one key).
        out["keys"] = {"step_usable": False,
                       "sample_times": [sample_time(sampling, k) for k in range(info["samples"])]}
        return out
    step = round(tpc * TICKS_PER_SECOND)
    start, end = round(take[0] * TICKS_PER_SECOND), round(take[1] * TICKS_PER_SECOND)
    times, values = [], {"Lcl Translation": [], "Lcl Rotation": [], "Lcl Scaling": []}
    t = start
    while t <= end:
        s = samples[nearest_sample(sampling, info["samples"], t / TICKS_PER_SECOND)]
        times.append(t / TICKS_PER_SECOND)
        values["Lcl Translation"].append(s["translation"])
        values["Lcl Rotation"].append(s["rotation_xyz_degrees"])
        values["Lcl Scaling"].append(s["scale"])
        t += step
    moving = []
    for prop, vals in values.items():
        arr = np.asarray(vals).reshape(-1, 3)
        for j, axis in enumerate("XYZ"):
            if len(arr) and np.ptp(arr[:, j]) > 1e-9:
                moving.append(prop + "." + axis)
    out["keys"] = {"step_usable": True, "step_seconds": tpc, "times": times, **values,
                   "animated_curves": moving}
    return out


# ---------------------------------------------------------------------------------------------
# Meshes.


def orientation(points, counts, indices):
    """Per face: d = e0 . (e1 x (e1 x e0)) on the first corner, which equals -|e1 x e0|^2."""
    p = points.astype(np.float64)
    out, o = [], 0
    for m in counts:
        i = indices[o:o + m]
        e1 = p[i[1]] - p[i[0]]
        e0 = p[i[0]] - p[i[-1]]
        c1 = np.cross(e1, e0)
        d = float(np.dot(e0, np.cross(e1, c1)))
        assert abs(d + float(np.dot(c1, c1))) <= 1e-12 * max(1.0, abs(d))
        out.append(d)
        o += m
    return out


def corner_order(counts, reversed_faces):
    """For each polygon vertex as imported, the position of its corner in the file's order."""
    order, o = [], 0
    for m, rev in zip(counts, reversed_faces):
        corners = list(range(o, o + m))
        order += corners[::-1] if rev else corners
        o += m
    return order


def expanded(param):
    vals = param["values"]
    return vals if param["indices"] is None else vals[param["indices"]]


def normals_json(info, pv, cp, pc, order, any_reversed):
    param = info["normals"]
    generated = {"source": "generated", "winding_reversed": any_reversed}
    if param is None or param["scope"] not in ("var", "vtx", "fvr"):
        return dict(generated, file_scope=None if param is None else param["scope"])
    values = expanded(param)
    count = len(values)
    out = {"source": "file", "scope": param["scope"], "indexed": param["indices"] is not None,
           "count": count, "direct": values.astype(np.float64).tolist(),
           "mapping": "by_polygon_vertex", "reference": "direct", "index": []}
    if count == pv:
        out["direct_following_polygons"] = values[order].astype(np.float64).tolist()
    elif count == cp:
        if param["scope"] in ("var", "vtx"):
            out["mapping"] = "by_control_point"
    elif count == pc:
        if param["scope"] == "var":
            out["reference"] = "index_to_direct"
            out["index"] = [p for p, m in enumerate(info["counts"]) for _ in range(m)]
    elif count:
        return dict(generated, source="regenerated", file_scope=param["scope"], file_count=count)
    return out


def uv_json(info, pv, cp, order):
    param = info["uv"]
    if param is None:
        return None
    values = param["values"]
    indices = param["indices"] if param["indices"] is not None else np.arange(len(values))
    n = len(indices)
    out = {"name": param["name"], "scope": param["scope"], "direct": values.astype(np.float64).tolist()}
    if n == pv:
        out.update(mapping="by_polygon_vertex", reference="index_to_direct",
                   index=[int(i) for i in indices[:pv]],
                   index_following_polygons=[int(i) for i in indices[order]])
    elif n == cp:
        out.update(mapping="by_control_point", reference="direct", index=[])
    else:
        out.update(mapping=None, made=False)
    return out


def material_assign(obj):
    for p in obj.top.children:
        if isinstance(p, Prop) and p.name == ".material.assign":
            return p.values[0][0]
    return None


def mesh_json(e):
    info = e.obj.info
    if info.get("damaged"):
        # What such a face list becomes is the importer's choice; it must not crash, hang or
        # read outside the points.
        return {"kind": "polymesh", "damaged": True, "face_counts": info["counts"],
                "face_indices": info["indices"], "control_point_count": len(info["points"][0])}
    points = info["points"][0]
    counts, indices = info["counts"], info["indices"]
    d = orientation(points, counts, np.asarray(indices))
    rev = [x < 0 for x in d]
    polygons, o = [], 0
    for m, r in zip(counts, rev):
        face = indices[o:o + m]
        polygons.append(face[::-1] if r else face)
        o += m
    order = corner_order(counts, rev)
    pv, cp, pc = sum(counts), len(points), len(counts)
    out = {"kind": "polymesh", "control_points": points.astype(np.float64).tolist(),
           "face_counts": counts, "face_indices": indices, "orientation_d": d, "reversed": rev,
           "polygons": polygons, "polygon_vertex_count": pv,
           "corner_order_following_polygons": order,
           "point_samples": len(info["points"]),
           "normals": normals_json(info, pv, cp, pc, order, any(rev)),
           "uv": uv_json(info, pv, cp, order),
           "arb_uv_sets": [a["name"] for a in info["arb"] if a["values"].shape[-1] == 2]}
    assigned = material_assign(e.obj)
    if assigned:
        out["material"] = {"path": assigned, "mapping": "all_same", "reference": "index_to_direct", "index": [0]}
    return out


# ---------------------------------------------------------------------------------------------
# Materials.

COLOR_NAMES = {"ambientColor": "AmbientColor", "color": "DiffuseColor", "transparency": "TransparentColor",
               "incandescence": "EmissiveColor", "specularColor": "SpecularColor"}
PHONG_ONLY = {"specularColor", "cosinePower", "eccentricity"}
INPUT_NAMES = dict(COLOR_NAMES, diffuse="DiffuseFactor", cosinePower="ShininessExponent",
                   eccentricity="ShininessExponent")


def shininess_from_eccentricity(v):
    if float(v) < 0.05:
        return 300.0
    e = np.float32(min(np.float32(v), np.float32(0.5)))
    return float(np.float32(np.float32(0.5) * np.power(e, np.float32(-2.106), dtype=np.float32)))


def set_parameters(props, phong, params):
    for p in params:
        if p.pod != F32 or p.kind != "scalar" or (not phong and p.name in PHONG_ONLY):
            continue
        v = np.asarray(p.values[0], dtype=np.float32).astype(np.float64)
        if p.extent == 3 and p.name in COLOR_NAMES:
            props[COLOR_NAMES[p.name]] = v.tolist()
        elif p.extent == 1 and p.name == "diffuse":
            props["DiffuseFactor"] = float(v[0])
        elif p.extent == 1 and p.name == "cosinePower":
            props["ShininessExponent"] = float(v[0])
        elif p.extent == 1 and p.name == "eccentricity":
            props["ShininessExponent"] = shininess_from_eccentricity(p.values[0][0])


def material_json(e):
    made, files, textures = None, [], []
    props = {}
    for index, node in enumerate(e.obj.info["nodes"]):
        if node["type"] == "file":
            files.append(node)
        elif node["type"] in ("lambert", "phong", "blinn"):
            if made is None:
                made = "Lambert" if node["type"] == "lambert" else "Phong"
                set_parameters(props, made == "Phong", node["params"])
        if made is None or not files:
            continue
        for input_name, source in sorted(node["connections"]):
            source_node = source.split(".")[0]
            match = next((f for f in files if f["name"] == source_node), None)
            if match is None:
                continue
            file_name = None
            for p in match["params"]:
                if p.name == "fileTextureName":
                    file_name = p.values[0][0]
            target = INPUT_NAMES.get(input_name)
            if target and input_name in PHONG_ONLY and made != "Phong":
                target = None
            if input_name == "color":
                props["DiffuseColor"] = [1.0, 1.0, 1.0]
            textures.append({"file": file_name, "file_utf8": list((file_name or "").encode("utf-8")),
                             "property": target})
    return {"kind": "material", "class": made, "name": e.name, "properties": props, "textures": textures}


# ---------------------------------------------------------------------------------------------
# Channels and deformers.

KINDS = {"P": 0, "N": 1, "U": 2}


def channel_records(e):
    scalars, arrays = leaf_props(e.obj)
    out = []
    for p, is_array in [(p, False) for p in scalars] + [(p, True) for p in arrays]:
        if p.constant() or len(p.samples) < 2:
            continue
        kind = KINDS.get(p.name, 5) if is_array else 5
        value_count = 0
        if kind == 0 and e.kind == "polymesh":
            value_count = len(e.obj.info["points"][0])
        out.append({"name": e.path + "[" + p.name + "]", "property": p.name, "is_array": is_array,
                    "samples": len(p.samples), "kind": kind, "value_count": value_count,
                    "element_size": POD_BYTES[p.pod] * p.extent, "extent": p.extent,
                    "is_float": p.pod in (F16, F32, F64)})
    return out


# ---------------------------------------------------------------------------------------------


def expected(archive, file_name):
    samplings = archive.time_samplings
    all_entries = entries(archive.top)
    wrapped = [e for e in all_entries if e.kind in ("xform", "polymesh", "material")]
    starts, ends = [], []
    objects, nodes, node_of = {}, [], {}
    for e in all_entries:
        parent = e.parent
        while parent is not None and parent.path not in node_of:
            parent = parent.parent
        if e.kind in ("xform", "polymesh"):
            node_of[e.path] = e.name
            nodes.append({"path": e.path, "name": e.name, "parent": parent.path if parent else None,
                          "attribute": "mesh" if e.kind == "polymesh" else None})
    for e in wrapped:
        n, start, end = time_range(e, samplings)
        starts.append(start)
        ends.append(end)
        objects[e.path] = {"kind": e.kind, "animated": is_animated(e), "sample_count": n,
                           "start_seconds": start, "end_seconds": end}
    take = (min(starts), max(ends)) if wrapped else None
    deformers, channels, cache_in_use = [], [], False
    for e in wrapped:
        if e.kind == "xform":
            objects[e.path].update(xform_json(e, samplings, take))
        elif e.kind == "polymesh":
            objects[e.path].update(mesh_json(e))
        else:
            objects[e.path].update(material_json(e))
        records = channel_records(e)
        channels += records
        if e.kind == "polymesh" and objects[e.path]["animated"]:
            cache_in_use = True
            for r in records:
                if r["property"] != ".selfBnds":
                    # Names other than P, N and U fall outside the channel-type enumeration
                    # (0-3): they get 3, its user-defined value.
                    deformers.append({"node": e.path, "name": e.name, "ChannelName": r["name"],
                                      "ChannelType": {"P": 0, "N": 1, "U": 2}.get(r["property"], 3)})
    return {
        "archive": file_name,
        "time_samplings": [sampling_json(i, tpc, times) for i, (tpc, times) in enumerate(samplings)],
        "take": {"name": file_name, "start_seconds": take[0], "end_seconds": take[1]} if take else None,
        "nodes": nodes,
        "objects": objects,
        "cache": {"name": file_name + "Cache", "kept": cache_in_use, "CacheFileType": 3},
        "deformers": deformers,
        "channels": channels,
    }
