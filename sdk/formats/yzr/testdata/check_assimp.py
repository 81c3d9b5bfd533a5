#!/usr/bin/env python3
"""Reads the XML dump that assimp writes of a file (`assimp dump FILE out.assxml`) and prints,
in assimp's own frame (its root node turns the file's Z-up into Y-up):

    node <name>                      every node below assimp's root
    material <name> <r> <g> <b>      every material's diffuse colour
    point <node> <x> <y> <z>         every vertex of a node's meshes, through the node matrices

    check_assimp.py out.assxml
"""

import sys
import xml.etree.ElementTree as ET

import numpy as np


def matrix(node):
    return np.array([float(v) for v in node.find("Matrix4").text.split()]).reshape(4, 4)


def main(path):
    scene = ET.parse(path).getroot().find("Scene")
    meshes = scene.find("MeshList").findall("Mesh") if scene.find("MeshList") is not None else []
    for material in scene.find("MaterialList").findall("Material"):
        properties = {p.get("key"): p.text.strip() for p in material.iter("MatProperty")}
        name = properties["?mat.name"].strip('"')
        print("material %s %s" % (name, properties["$clr.diffuse"]))
    root = scene.find("Node")
    pending = [(root, matrix(root), True)]
    while pending:
        node, world, is_root = pending.pop()
        if not is_root:
            print("node %s" % node.get("name"))
        refs = node.find("MeshRefs")
        for index in (refs.text.split() if refs is not None else []):
            positions = meshes[int(index)].find("Positions").text.split()
            points = np.array([float(v) for v in positions]).reshape(-1, 3)
            placed = (world @ np.hstack([points, np.ones((len(points), 1))]).T).T
            for p in placed:
                print("point %s %.9g %.9g %.9g" % (node.get("name"), p[0], p[1], p[2]))
        children = node.find("NodeList")
        for child in (children.findall("Node") if children is not None else []):
            pending.append((child, world @ matrix(child), False))


if __name__ == "__main__":
    main(sys.argv[1])
