#!/usr/bin/env python3
"""Checks an OBJ file as the format's public description has it, independently of the project.

Usage: obj_check.py FILE.obj

Every face corner "v", "v/t", "v//n" or "v/t/n" must name a "v", "vt" and "vn" line written
before the face (numbers from 1); "mtllib" must name a file that exists beside the OBJ file, and
every "usemtl" a "newmtl" entry of it; every "map_Kd" of the library a file beside it. Prints
one line "v vt vn f groups usemtl" of counts, then, when meshio imports, "meshio POINTS CELLS"
(its point count and the total of its cells, from the points and faces alone), then every error found, one a line; exits 1 when
there is an error.
"""

import os
import sys


def check(path):
    errors = []
    counts = {"v": 0, "vt": 0, "vn": 0, "f": 0, "g": 0, "usemtl": 0}
    folder = os.path.dirname(os.path.abspath(path))
    materials = None
    used = []
    with open(path, "rb") as handle:
        lines = handle.read().decode("utf-8").splitlines()
    for number, line in enumerate(lines, 1):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        key = words[0]
        if key in ("v", "vt", "vn"):
            width = 2 if key == "vt" else 3
            if len(words) != width + 1:
                errors.append("line %d: %s with %d numbers" % (number, key, len(words) - 1))
            for word in words[1:]:
                float(word)
            counts[key] += 1
        elif key == "f":
            counts["f"] += 1
            if len(words) < 4:
                errors.append("line %d: a face of %d corners" % (number, len(words) - 1))
            shapes = set()
            for corner in words[1:]:
                parts = corner.split("/")
                shapes.add(tuple(bool(p) for p in parts))
                for part, kind in zip(parts, ("v", "vt", "vn")):
                    if not part:
                        continue
                    index = int(part)
                    if index < 1 or index > counts[kind]:
                        errors.append("line %d: %s index %d of %d written" % (number, kind, index, counts[kind]))
            if len(shapes) != 1:
                errors.append("line %d: corners of different kinds" % number)
        elif key == "g":
            counts["g"] += 1
        elif key == "mtllib":
            name = line[len("mtllib"):].strip()
            library = os.path.join(folder, name)
            if not os.path.isfile(library):
                errors.append("line %d: mtllib %s does not exist" % (number, name))
                materials = set()
                continue
            materials = set()
            with open(library, "rb") as handle:
                for entry in handle.read().decode("utf-8").splitlines():
                    parts = entry.split(None, 1)
                    if len(parts) == 2 and parts[0] == "newmtl":
                        materials.add(parts[1].strip())
                    elif len(parts) == 2 and parts[0] == "map_Kd":
                        if not os.path.isfile(os.path.join(folder, parts[1].strip())):
                            errors.append("map_Kd %s is not beside the file" % parts[1].strip())
        elif key == "usemtl":
            counts["usemtl"] += 1
            used.append((number, line[len("usemtl"):].strip()))
    for number, name in used:
        if materials is None or name not in materials:
            errors.append("line %d: usemtl %s names no library entry" % (number, name))
    print("%d %d %d %d %d %d" % (counts["v"], counts["vt"], counts["vn"], counts["f"], counts["g"], counts["usemtl"]))
    try:
        import meshio
    except ImportError:
        meshio = None
    if meshio is not None:
        # meshio takes "vt" and "vn" as point data, one per point, which the format does not
        # ask: it reads the points and the faces' point numbers alone.
        import tempfile
        kept = []
        for line in lines:
            words = line.split()
            if words and words[0] == "v":
                kept.append(line)
            elif words and words[0] == "f":
                kept.append("f " + " ".join(corner.split("/")[0] for corner in words[1:]))
        with tempfile.NamedTemporaryFile("w", suffix=".obj") as handle:
            handle.write("\n".join(kept) + "\n")
            handle.flush()
            mesh = meshio.read(handle.name, file_format="obj")
        print("meshio %d %d" % (len(mesh.points), sum(len(block.data) for block in mesh.cells)))
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(check(sys.argv[1]))
