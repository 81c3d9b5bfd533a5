#!/usr/bin/python3
"""Reads a DXF file with ezdxf and audits it, for the DXF writer's tests:

    ERRORS <n>                                  what ezdxf's audit found and could not fix
    POLYFACE <layer> <m> <n> <vertices> <faces> each polyface mesh: its counts 71 and 72, its
                                                vertex records and its face records

A file ezdxf cannot read at all ends the script with status 1.
"""
import sys

import ezdxf


def main():
    try:
        doc = ezdxf.readfile(sys.argv[1])
    except (IOError, ezdxf.DXFStructureError) as error:
        print("UNREADABLE", error)
        return 1
    auditor = doc.audit()
    print("ERRORS", len(auditor.errors))
    for entity in doc.modelspace():
        if entity.dxftype() != "POLYLINE" or not entity.is_poly_face_mesh:
            continue
        vertices = [v for v in entity.vertices if v.is_poly_face_mesh_vertex]
        faces = [v for v in entity.vertices if v.is_face_record]
        print("POLYFACE", entity.dxf.layer, entity.dxf.m_count, entity.dxf.n_count, len(vertices), len(faces))
    return 0


if __name__ == "__main__":
    sys.exit(main())
