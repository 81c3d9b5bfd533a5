/*
 * Builds small meshes from point lists and corner lists, attaches layer-0 UVs or polygon materials
 * whose values reveal their origin, and measures polygon areas so a triangulation can be compared
 * with its source. MakeMesh has to come first: it makes sure layer 0 exists, and AddCornerUVs and
 * AddPolygonMaterials write into that layer. Cross and Norm serve PolygonArea, and TotalArea sums
 * it over every polygon.
 */
#pragma once
// Small meshes and measures shared by the geometry converter's tests.

#include <cmath>
#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"

namespace converter_test {

using Polygons = std::vector<std::vector<int32_t>>;

// Corner indices are not checked here, so tests can give polygons of one or two corners or corners
// naming no point, such as 99.
inline ZnxMesh* MakeMesh(ZnxManager* manager, const char* name, const std::vector<ZnxVector4>& points,
                         const Polygons& polygons) {
  ZnxMesh* mesh = ZnxMesh::Create(manager, name);
  mesh->InitControlPoints(static_cast<int32_t>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) mesh->GetControlPoints()[i] = points[i];
  // The attach helpers below write to GetLayer(0), which must exist.
  if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
  for (const auto& polygon : polygons) {
    mesh->BeginPolygon(-1, -1, -1, false);
    for (int32_t c : polygon) mesh->AddPolygon(c);
    mesh->EndPolygon();
  }
  return mesh;
}

// UVs by polygon vertex, direct, each corner's value (control point, position) so that a
// carried value tells where it came from.
inline ZnxLayerElementUV* AddCornerUVs(ZnxMesh* mesh) {
  ZnxLayerElementUV* uvs = ZnxLayerElementUV::Create(mesh, "uv");
  mesh->GetLayer(0)->SetUVs(uvs);
  uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  uvs->SetReferenceMode(ZnxLayerElement::eDirect);
  for (int32_t i = 0; i < mesh->GetPolygonVertexCount(); ++i) {
    // A corner at position 5 naming point 7 gets UV (7, 5).
    uvs->GetDirectArray().Add(ZnxVector2(mesh->GetPolygonVertices()[i], i));
  }
  return uvs;
}

// One index per polygon, index-to-direct, with an empty direct array; the tests compare only the
// indices.
inline ZnxLayerElementMaterial* AddPolygonMaterials(ZnxMesh* mesh, const std::vector<int32_t>& indices) {
  ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(mesh, "");
  mesh->GetLayer(0)->SetMaterials(materials);
  materials->SetMappingMode(ZnxLayerElement::eByPolygon);
  materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  for (int32_t m : indices) materials->GetIndexArray().Add(m);
  return materials;
}

inline ZnxVector4 Cross(const ZnxVector4& a, const ZnxVector4& b) {
  return ZnxVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0);
}
inline ZnxVector4 Minus(const ZnxVector4& a, const ZnxVector4& b) {
  return ZnxVector4(a[0] - b[0], a[1] - b[1], a[2] - b[2], 0);
}
inline double Norm(const ZnxVector4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Area of polygon p from its Newell vector (planar polygons, any shape).
inline double PolygonArea(ZnxMesh* mesh, int32_t p) {
  // Adds the cross products of consecutive corners; for the unit square in z = 0 these are 0, (0,
  // 0, 1), (0, 0, 1) and 0, summing to (0, 0, 2), whose half length is the area 1. The length
  // ignores winding, so a reversed polygon gives the same positive area.
  ZnxVector4 sum(0, 0, 0, 0);
  const int32_t n = mesh->GetPolygonSize(p);
  for (int32_t k = 0; k < n; ++k) {
    const ZnxVector4 a = mesh->GetControlPoints()[mesh->GetPolygonVertex(p, k)];
    const ZnxVector4 b = mesh->GetControlPoints()[mesh->GetPolygonVertex(p, (k + 1) % n)];
    const ZnxVector4 c = Cross(a, b);
    for (int i = 0; i < 3; ++i) sum[i] += c[i];
  }
  return Norm(sum) / 2;
}

inline double TotalArea(ZnxMesh* mesh) {
  double total = 0;
  for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) total += PolygonArea(mesh, p);
  return total;
}

}  // namespace converter_test
