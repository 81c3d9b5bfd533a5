#pragma once
// Test support of the geometry writers' tests: a box mesh node, the world triangles of a
// scene's meshes, and a fingerprint of what a write must leave as it was.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace export_test {

// The corner points of the box from -1 to 1, corner i at (x, y, z) = the bits of i.
inline ZnxVector4 BoxCorner(int32_t i) { return ZnxVector4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1); }
// Its twelve triangles: each face a quadrilateral cut along its first diagonal.
inline const int32_t kBoxTriangles[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                             {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};

// A box mesh node below the scene's root: eight points, twelve triangles and, when asked, a
// normal per point (the corner's direction); moved and scaled as given.
inline ZnxNode* AddBox(ZnxManager* manager, ZnxScene* scene, const char* name, ZnxVector4 translation = ZnxVector4(),
                       double scale = 1.0, bool normals = true) {
  ZnxMesh* mesh = ZnxMesh::Create(manager, (std::string(name) + "Mesh").c_str());
  mesh->InitControlPoints(8);
  for (int32_t i = 0; i < 8; ++i) mesh->SetControlPointAt(BoxCorner(i), i);
  if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
  for (const auto& triangle : kBoxTriangles) {
    mesh->BeginPolygon(-1, -1, -1, false);
    for (int32_t c : triangle) mesh->AddPolygon(c);
    mesh->EndPolygon();
  }
  if (normals) {
    ZnxLayerElementNormal* element = mesh->CreateElementNormal();
    element->SetMappingMode(ZnxLayerElement::eByVertice);
    element->SetReferenceMode(ZnxLayerElement::eDirect);
    const double k = 1.0 / std::sqrt(3.0);
    for (int32_t i = 0; i < 8; ++i) {
      const ZnxVector4 c = BoxCorner(i);
      element->GetDirectArray().Add(ZnxVector4(c[0] * k, c[1] * k, c[2] * k, 0));
    }
  }
  ZnxNode* node = ZnxNode::Create(manager, name);
  node->SetNodeAttribute(mesh);
  node->LclTranslation.Set(ZnxVector3(translation[0], translation[1], translation[2]));
  node->LclScaling.Set(ZnxVector3(scale, scale, scale));
  scene->GetRootNode()->AddChild(node);
  return node;
}

// The world triangles of every mesh of the scene, depth first, each corner's three
// coordinates.
inline std::vector<double> WorldTriangles(ZnxScene* scene) {
  std::vector<double> out;
  std::vector<ZnxNode*> pending{scene->GetRootNode()};
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    if (ZnxMesh* mesh = node->GetMesh()) {
      const ZnxAffineMatrix g = node->EvaluateGlobalTransform();
      for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) {
        for (int32_t c = 0; c < mesh->GetPolygonSize(p); ++c) {
          const ZnxVector4 v = g.MultiplyPoint(mesh->GetControlPointAt(mesh->GetPolygonVertex(p, c)));
          out.insert(out.end(), {v[0], v[1], v[2]});
        }
      }
    }
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
  }
  return out;
}

// What a write must leave as it was: the members by class and name, the nodes' transforms,
// the meshes' points, polygons, normals and elements, and the objects' links.
inline std::string Fingerprint(ZnxScene* scene) {
  std::ostringstream out;
  out.precision(17);
  for (int32_t i = 0; i < scene->GetMemberCount(); ++i) {
    ZnxObject* object = scene->GetMember(i);
    out << object->GetClassId().GetName() << " " << object->GetName() << " " << object->GetSourceObjectCount<ZnxObject>()
        << " " << object->GetDestinationObjectCount<ZnxObject>() << "\n";
    if (ZnxNode* node = ZnxObjectCast<ZnxNode>(object)) {
      for (ZnxProperty* p : {&node->LclTranslation, &node->LclRotation, &node->LclScaling}) {
        const ZnxVector3 v = p->Get<ZnxVector3>();
        out << " " << v[0] << " " << v[1] << " " << v[2];
      }
      out << " " << node->GetMaterialCount() << " " << (node->GetNodeAttribute() ? node->GetNodeAttribute()->GetName() : "-")
          << "\n";
    } else if (ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(object)) {
      for (int32_t k = 0; k < mesh->GetControlPointsCount(); ++k) {
        const ZnxVector4 v = mesh->GetControlPointAt(k);
        out << " " << v[0] << "," << v[1] << "," << v[2];
      }
      out << " | " << mesh->GetPolygonCount() << ":";
      for (int32_t k = 0; k < mesh->GetPolygonVertexCount(); ++k) out << " " << mesh->GetPolygonVertices()[k];
      ZnxLayer* layer = mesh->GetLayer(0);
      ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
      for (int32_t k = 0; normals && k < normals->GetDirectArray().GetCount(); ++k) {
        const ZnxVector4 n = normals->GetDirectArray().GetAt(k);
        out << " n" << n[0] << "," << n[1] << "," << n[2];
      }
      out << " layers " << mesh->GetLayerCount() << " textures " << mesh->GetTextureCount(0, ZnxLayerElement::eTextureDiffuse)
          << "\n";
    }
  }
  return out.str();
}

}  // namespace export_test
