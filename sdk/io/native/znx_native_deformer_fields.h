#pragma once
// The skin and shape fields every native layout writes the same way: a cluster's weighted
// points and matrices, the legacy "Link" field of a geometry, and the legacy "Shape" field
// whose offsets move a copy of its geometry's points. Each reads the current block and leaves
// every field it opens closed.

#include <cstdint>

class ZnxCluster;
class ZnxFieldStream;
class ZnxGeometry;
class ZnxLayerElement;
class ZnxShape;

// Fills `target` (count entries) from as many values as the field gives; the rest are 0. An
// absent field leaves the target as it was.
void ReadNativeDoublesInto(ZnxFieldStream* stream, const char* name, double* target, int32_t count);

// Link mode ("Mode", case-blind), user data, and the weighted points: "Indexes" sizes them,
// "Weights" fills as many weights (missing ones 0; none without indices).
void ReadNativeClusterPoints(ZnxFieldStream* stream, ZnxCluster* cluster);
// "Transform" T, "TransformLink" L (identity when absent): the transform becomes L·T, the
// link L, an "AssociateModel" block's "Transform" A becomes L·A; then "TransformParent".
void ReadNativeClusterMatrices(ZnxFieldStream* stream, ZnxCluster* cluster);
// A legacy "Link" field, open: the linked model's name (without its type prefix when asked),
// then, when the block enters, the points and the matrices taken as affine, the associate
// model's name and matrix and the parent matrix. True.
bool ReadNativeLinkCluster(ZnxFieldStream* stream, ZnxCluster* cluster, bool stripTypePrefix);

// The shape's layer-0 normal element (layer and element made when missing), by control point,
// direct; null when it cannot be made.
ZnxLayerElement* NativeShapeNormalElement(ZnxShape* shape);
// A legacy shape's entered block: the shape starts as a copy of the base geometry's points
// (and, for a mesh, its layer-0 normals) and each offset moves the point its index names. An
// index outside the points, or an offset without an index, is ignored.
void ReadNativeLegacyShape(ZnxFieldStream* stream, ZnxShape* shape, ZnxGeometry* base);
