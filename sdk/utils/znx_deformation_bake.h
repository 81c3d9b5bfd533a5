#pragma once
// Bakes a mesh's blend shapes and skin, as they stand at no particular time, into the mesh:
// its control points move, and its normals with them (each normal's tip, the control point plus
// the normal, is deformed beside the point). Writers of formats that know no deformers run it on
// their copy of the scene. A scene without any take gets one, which the deformers need to
// read their weights and links in.

class ZnxMesh;
class ZnxNode;

// False when the mesh has neither target shapes nor a skin, or they could not be applied.
bool ZnxBakeMeshDeformations(ZnxNode* node, ZnxMesh* mesh);
