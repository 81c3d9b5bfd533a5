#!/usr/bin/python3
"""Writes the DXF fixtures of the DXF reader's tests with ezdxf (Debian's python3-ezdxf).

    /usr/bin/python3 make_dxf_fixtures.py [folder]

The outputs are small and committed beside this script; run it again only to change them.
"""
import os
import sys

import ezdxf


def layers(path):
    # 3DFACEs on three layers: a 3 x 3 grid of quads sharing their corners, triangles of
    # several colours, and a layer that is turned off.
    doc = ezdxf.new("R2000")
    doc.layers.add("WALLS", color=3)
    doc.layers.add("ROOF", color=1)
    doc.layers.add("HIDDEN", color=5).off()
    msp = doc.modelspace()
    for j in range(3):
        for i in range(3):
            msp.add_3dface([(i, j, 0), (i + 1, j, 0), (i + 1, j + 1, 0.5), (i, j + 1, 0.5)],
                           dxfattribs={"layer": "WALLS"})
    roof = [(0, 0, 3), (3, 0, 3), (1.5, 1.5, 4.25), (0, 3, 3), (3, 3, 3)]
    msp.add_3dface([roof[0], roof[1], roof[2]], dxfattribs={"layer": "ROOF", "color": 2})
    msp.add_3dface([roof[1], roof[4], roof[2]], dxfattribs={"layer": "ROOF"})
    msp.add_3dface([roof[4], roof[3], roof[2]], dxfattribs={"layer": "ROOF", "color": 130})
    msp.add_3dface([roof[3], roof[0], roof[2]], dxfattribs={"layer": "ROOF", "color": 0})
    msp.add_3dface([(-1, -1, -1), (-2, -1, -1), (-2, -2, -1)], dxfattribs={"layer": "HIDDEN", "color": 0})
    doc.saveas(path)


def polyfaces(path):
    # Polyface meshes: a cube of quads, and a pyramid with its own face colours.
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    cube = msp.add_polyface(dxfattribs={"layer": "CUBE", "color": 4})
    c = [(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0), (0, 0, 2), (2, 0, 2), (2, 2, 2), (0, 2, 2)]
    for f in [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]:
        cube.append_face([c[i] for i in f])
    cube.optimize()
    pyramid = msp.add_polyface(dxfattribs={"layer": "PYRAMID"})
    p = [(5, 0, 0), (7, 0, 0), (7, 2, 0), (5, 2, 0), (6, 1, 1.5)]
    pyramid.append_face([p[0], p[3], p[2], p[1]], dxfattribs={"color": 8})
    for k in range(4):
        pyramid.append_face([p[k], p[(k + 1) % 4], p[4]], dxfattribs={"color": 10 + 20 * k})
    pyramid.optimize()
    doc.saveas(path)


def blocks(path):
    # Blocks with a base point, a block inserting another twice, and inserts with scale and
    # rotation.
    doc = ezdxf.new("R12")
    part = doc.blocks.new(name="PART", base_point=(1, 0, 0))
    part.add_3dface([(1, 0, 0), (2, 0, 0), (1, 1, 0)], dxfattribs={"color": 1})
    mesh = part.add_polyface(dxfattribs={"color": 3})
    mesh.append_face([(1, 0, 1), (2, 0, 1), (2, 1, 1), (1, 1, 1)])
    mesh.optimize()
    assembly = doc.blocks.new(name="ASSEMBLY")
    assembly.add_blockref("PART", (0, 0, 0))
    assembly.add_blockref("PART", (3, 0, 0), dxfattribs={"rotation": 90})
    assembly.add_3dface([(0, 0, 0), (5, 0, 0), (5, 5, 0), (0, 5, 0)], dxfattribs={"color": 5})
    msp = doc.modelspace()
    msp.add_blockref("ASSEMBLY", (10, 20, 0), dxfattribs={"xscale": 2, "yscale": 3, "zscale": 4, "rotation": 30})
    msp.add_blockref("PART", (-5, 0, 0))
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (0, 1, 0)], dxfattribs={"layer": "PLAN", "color": 7})
    doc.saveas(path)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    layers(os.path.join(folder, "layers.dxf"))
    polyfaces(os.path.join(folder, "polyface.dxf"))
    blocks(os.path.join(folder, "blocks.dxf"))


if __name__ == "__main__":
    main()
