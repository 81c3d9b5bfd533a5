// Joining the meshes of several nodes into one world-space mesh on a new node.

#include <cstring>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

// The largest value in bytes any merged element may hold; it sizes the stack buffers used by
// MergeReadValue and MergeByRule.
constexpr int32_t kMergeMaxValueSize = 64;

// Mapping bits of the merge table.
constexpr uint32_t MergeBit(int32_t mapping) { return 1u << mapping; }

// How many values a mesh has under a mapping; all-same and any other mapping give zero, so such
// elements add no values to the merge.
int32_t MergeItemCount(ZnxMesh* mesh, int32_t mapping) {
  switch (mapping) {
    case ZnxLayerElement::eByVertice: return mesh->GetControlPointsCount();
    case ZnxLayerElement::eByPolygonVertex: return mesh->GetPolygonVertexCount();
    case ZnxLayerElement::eByPolygon: return mesh->GetPolygonCount();
    case ZnxLayerElement::eByEdge: return mesh->GetMeshEdgeCount();
    default: return 0;
  }
}

// The value at position k (through the index array unless direct) into bytes; zero bytes
// for a position the arrays do not hold.
void MergeReadValue(ZnxLayerElement* element, int32_t k, unsigned char* value, int32_t size) {
  // The whole buffer is cleared, not just size bytes, so a refused read yields zeros.
  std::memset(value, 0, kMergeMaxValueSize);
  ZnxLayerElementArray* direct = element->GetDirectArray();
  int32_t position = k;
  // For any indexed mode, k goes through the index array first; a k past the index array becomes
  // -1 and yields zeros.
  if (element->GetReferenceMode() != ZnxLayerElement::eDirect) {
    ZnxLayerElementArrayTemplate<int32_t>* indices = element->GetIndexArray();
    position = (indices && k < indices->GetCount()) ? indices->GetAt(k) : -1;
  }
  if (!direct || position < 0 || position >= direct->GetCount() || size > kMergeMaxValueSize) return;
  direct->GetAt(position, value, direct->GetDataType());
}

// One element kind's merge settings, read only by MergeByRule.
struct MergeRule {
  int32_t mKind;
  uint32_t mAccepted;     // mappings that carry values
  bool mEveryMesh;        // every mesh must have the element (else: any mesh may)
  bool mTurnVectors;      // four doubles turned by the normal transform
  const void* mDefault;   // the value a mesh without the element adds per item
};

// Only each mesh's first element of the kind is merged; the first pass collects them and checks
// that they all share one mapping, returning before anything is created if they do not.
void MergeByRule(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged, const MergeRule& rule) {
  if (!merged || meshes.GetCount() == 0) return;
  ZnxArray<ZnxLayerElement*> elements;
  int32_t mapping = -1;
  int32_t dataType = -1;
  for (ZnxMesh* mesh : meshes) {
    ZnxLayerElement* element = mesh ? mesh->GetElement(rule.mKind, 0) : nullptr;
    elements.Add(element);
    if (!element) {
      // A required kind missing on any mesh means the merged mesh gets no element of that kind.
      if (rule.mEveryMesh) return;
      continue;
    }
    if (mapping >= 0 && element->GetMappingMode() != mapping) return;
    mapping = element->GetMappingMode();
    // The data type is taken from the last mesh whose element has a direct array.
    if (element->GetDirectArray()) dataType = element->GetDirectArray()->GetDataType();
  }
  // No mesh has the element, so nothing is created.
  if (mapping < 0) return;
  const bool accepted = (rule.mAccepted & MergeBit(mapping)) != 0;
  if (rule.mEveryMesh && !accepted) return;
  // The merged element is always direct: values reached through indices are resolved while
  // reading, so indexed and direct sources can be joined.
  ZnxLayerElement* made = merged->CreateElement(rule.mKind);
  if (!made) return;
  made->SetMappingMode(mapping);
  made->SetReferenceMode(ZnxLayerElement::eDirect);
  ZnxLayerElementArray* out = made->GetDirectArray();
  // For an optional kind under an unaccepted mapping, the element is created with its modes set
  // but holds no values.
  if (!accepted || !out) return;
  // When no source element had a direct array, the new array's own data type is used.
  if (dataType < 0) dataType = out->GetDataType();
  const int32_t size = ZnxLayerElementArray::ValueSize(dataType);
  if (size <= 0 || size > kMergeMaxValueSize) return;
  unsigned char value[kMergeMaxValueSize];
  // Values are appended mesh by mesh in input order, matching the order polygons, edges and points
  // were appended; by-polygon normals for meshes of 3 and 5 polygons give 8 values, the first
  // mesh's first.
  for (int32_t m = 0; m < meshes.GetCount(); ++m) {
    ZnxMesh* mesh = meshes[m];
    const int32_t count = MergeItemCount(mesh, mapping);
    ZnxLayerElement* element = elements[m];
    ZnxAffineMatrix turn;
    if (rule.mTurnVectors) {
      // The transform of the first node that uses the mesh, whichever node this copy came from.
      ZnxNode* user = mesh->GetNode(0);
      // Vectors are turned by the inverse transpose of the node transform; a mesh with no node
      // uses the identity.
      turn = user ? ZnxGeometryConverter::ComputeNodeTransform(user).Inverse().Transpose() : ZnxAffineMatrix();
    }
    for (int32_t k = 0; k < count; ++k) {
      if (element) {
        MergeReadValue(element, k, value, size);
      } else {
        std::memset(value, 0, kMergeMaxValueSize);
        if (rule.mDefault) std::memcpy(value, rule.mDefault, size);
      }
      // Only values exactly the size of a ZnxVector4 are turned; other sizes are appended as read.
      if (rule.mTurnVectors && size == sizeof(ZnxVector4)) {
        ZnxVector4 vector;
        std::memcpy(static_cast<void*>(&vector), value, sizeof vector);
        vector = turn.MultiplyPoint(vector);
        std::memcpy(value, static_cast<const void*>(&vector), sizeof vector);
      }
      out->Add(value, dataType);
    }
  }
}

}  // namespace

// ---- the whole merge --------------------------------------------------------------------------

ZnxNode* ZnxGeometryConverter::MergeMeshes(const ZnxArray<ZnxNode*>& nodes, const char* name, ZnxObject* container) {
  // No nodes or no container gives no merged node.
  if (nodes.GetCount() == 0 || !container) return nullptr;
  ZnxNode* node = ZnxNode::Create(container, name ? name : "");
  ZnxMesh* merged = ZnxMesh::Create(container, "");
  // The node and mesh are created before the inputs are checked, and the mesh is attached to the
  // node right away.
  if (!node || !merged) return nullptr;
  node->AddNodeAttribute(merged);
  ZnxArray<ZnxMesh*> meshes;
  int64_t total = 0;
  for (ZnxNode* source : nodes) {
    ZnxMesh* mesh = source ? source->GetMesh() : nullptr;
    // Any node without a mesh ends the whole merge with a null result.
    if (!mesh) return nullptr;
    meshes.Add(mesh);
    total += mesh->GetControlPointsCount();
  }
  // The joined points must fit one mesh.
  if (total > INT32_MAX) return nullptr;
  merged->InitControlPoints(static_cast<int32_t>(total));
  // Each mesh's points start after all earlier meshes' points; for meshes of 8 and 4 points, the
  // second mesh's point 0 becomes merged point 8.
  int32_t offset = 0;
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    ZnxMesh* mesh = meshes[i];
    AppendTransformedControlPoints(nodes[i], merged, offset);
    AppendPolygons(mesh, merged, offset);
    AppendEdges(mesh, merged, offset);
    // A skin is merged only for meshes that have one; their cluster indices are shifted by the
    // same offset.
    if (mesh->GetDeformerCount(ZnxDeformer::eSkin) > 0) MergeSkin(mesh, merged, offset, container);
    offset += mesh->GetControlPointsCount();
  }
  // The element merges run after all geometry is appended, and count their items on the source
  // meshes, so each value list lines up with the merged polygons, vertices and edges.
  MergeMaterials(nodes, node);
  MergeNormals(meshes, merged);
  MergeSmoothing(meshes, merged);
  MergeUVSets(meshes, merged);
  MergeVertexColors(meshes, merged);
  MergeTangents(meshes, merged);
  MergeBinormals(meshes, merged);
  MergePolygonGroups(meshes, merged);
  MergeEdgeCrease(meshes, merged);
  MergeHoles(meshes, merged);
  MergeVisibility(meshes, merged);
  return node;
}

// The node's geometric translation, rotation and scaling are composed with its global transform
// evaluated at ZnxTime::kInfinite, giving the matrix that takes the mesh's points into world
// space.
ZnxAffineMatrix ZnxGeometryConverter::ComputeNodeTransform(ZnxNode* node) {
  if (!node) return ZnxAffineMatrix();
  ZnxAffineMatrix geometric;
  geometric.SetTranslation(node->GetGeometricTranslation(0));
  geometric.SetRotation(node->GetGeometricRotation(0));
  geometric.SetScaling(node->GetGeometricScaling(0));
  const ZnxAffineMatrix world = node->EvaluateGlobalTransform(ZnxTime(ZnxTime::kInfinite), 0);
  return world * geometric;
}

// ---- geometry ---------------------------------------------------------------------------------

void ZnxGeometryConverter::AppendTransformedControlPoints(ZnxNode* node, ZnxMesh* merged, int32_t offset) {
  ZnxMesh* mesh = node ? node->GetMesh() : nullptr;
  if (!mesh || !merged) return;
  const ZnxAffineMatrix transform = ComputeNodeTransform(node);
  for (int32_t i = 0, n = mesh->GetControlPointsCount(); i < n; ++i) {
    // Point i of this mesh becomes merged point offset+i.
    merged->SetControlPointAt(transform.MultiplyPoint(mesh->GetControlPoints()[i]), offset + i);
  }
}

void ZnxGeometryConverter::AppendPolygons(ZnxMesh* mesh, ZnxMesh* merged, int32_t offset) {
  if (!mesh || !merged) return;
  for (int32_t p = 0, polygons = mesh->GetPolygonCount(); p < polygons; ++p) {
    merged->BeginPolygon(-1, -1, -1, true);
    for (int32_t c = 0, size = mesh->GetPolygonSize(p); c < size; ++c) {
      // Each corner's control point is shifted by the offset so it names the mesh's own points in
      // the merged array.
      merged->AddPolygon(offset + mesh->GetPolygonVertex(p, c));
    }
    merged->EndPolygon();
  }
}

// Returns how many edges were appended, each with both ends shifted by the offset.
int32_t ZnxGeometryConverter::AppendEdges(ZnxMesh* mesh, ZnxMesh* merged, int32_t offset) {
  if (!mesh || !merged) return 0;
  const int32_t edges = mesh->GetMeshEdgeCount();
  for (int32_t e = 0; e < edges; ++e) {
    int32_t start = -1, end = -1;
    mesh->GetMeshEdgeEnds(e, start, end);
    merged->AddMeshEdge(offset + start, offset + end, false);
  }
  return edges;
}

void ZnxGeometryConverter::MergeSkin(ZnxMesh* mesh, ZnxMesh* merged, int32_t offset, ZnxObject* container) {
  ZnxSkin* skin = mesh ? ZnxObjectCast<ZnxSkin>(mesh->GetDeformer(0, ZnxDeformer::eSkin)) : nullptr;
  if (!skin || !merged || !container) return;
  // The merged mesh has at most one skin, made by the first skinned mesh and reused by every later
  // one.
  ZnxSkin* joined = ZnxObjectCast<ZnxSkin>(merged->GetDeformer(0, ZnxDeformer::eSkin));
  if (!joined) {
    joined = ZnxSkin::Create(container, "");
    if (!joined || merged->AddDeformer(joined) < 0) return;
  }
  ZnxArray<ZnxCluster*> clusters;
  // Clusters are matched by their link, so weights for one link from several meshes end in a
  // single cluster.
  for (int32_t c = 0; c < joined->GetClusterCount(); ++c) clusters.Add(joined->GetCluster(c));
  for (int32_t c = 0, n = skin->GetClusterCount(); c < n; ++c) {
    ZnxCluster* cluster = skin->GetCluster(c);
    if (!cluster) continue;
    ZnxCluster* found = nullptr;
    for (ZnxCluster* candidate : clusters) {
      if (candidate && candidate->GetLink() == cluster->GetLink()) {
        found = candidate;
        break;
      }
    }
    if (!found) {
      ZnxCluster* copy = ZnxCluster::Create(container, "");
      if (!copy) continue;
      copy->Copy(*cluster);
      // A new copy's transform matrix is set to identity, while a matched cluster keeps its own.
      copy->SetTransformMatrix(ZnxAffineMatrix());
      int32_t* indices = copy->GetControlPointIndices();
      // The copied indices are shifted so they name this mesh's points in the merged array.
      for (int32_t i = 0, count = copy->GetControlPointIndicesCount(); indices && i < count; ++i) indices[i] += offset;
      joined->AddCluster(copy);
      clusters.Add(copy);
    } else {
      const int32_t* indices = cluster->GetControlPointIndices();
      const double* weights = cluster->GetControlPointWeights();
      for (int32_t i = 0, count = cluster->GetControlPointIndicesCount(); indices && weights && i < count; ++i) {
        // Each index of this mesh is added to the matched cluster, shifted by the offset, with its
        // weight unchanged.
        found->AddControlPointIndex(indices[i] + offset, weights[i]);
      }
    }
  }
}

void ZnxGeometryConverter::MergeMaterials(const ZnxArray<ZnxNode*>& nodes, ZnxNode* merged) {
  ZnxMesh* mesh = merged ? merged->GetMesh() : nullptr;
  if (!mesh) return;
  for (ZnxNode* node : nodes) {
    // If any node has no material, the merged mesh gets no material element at all.
    if (!node || node->GetMaterialCount() == 0) return;
  }
  ZnxArray<ZnxSurfaceMaterial*> all;
  // The position of a material in the joined list, or -1; a linear search, so the first entry
  // wins.
  auto find = [&all](ZnxSurfaceMaterial* material) {
    for (int32_t i = 0; i < all.GetCount(); ++i) {
      if (all[i] == material) return i;
    }
    return -1;
  };
  // The joined list holds each distinct material once, in first-seen order: nodes with {m1,m2} and
  // {m2,m3} give {m1,m2,m3}, so the second node's local index 0 becomes 1.
  for (ZnxNode* node : nodes) {
    for (int32_t k = 0; k < node->GetMaterialCount(); ++k) {
      ZnxSurfaceMaterial* material = node->GetMaterial(k);
      if (find(material) < 0) all.Add(material);
    }
  }
  auto* element = static_cast<ZnxLayerElementMaterial*>(mesh->CreateElement(ZnxLayerElement::eMaterial));
  if (!element) return;
  element->SetMappingMode(ZnxLayerElement::eByPolygon);
  element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  ZnxLayerElementArrayTemplate<int32_t>* out = &element->GetIndexArray();
  for (ZnxNode* node : nodes) {
    ZnxMesh* source = node->GetMesh();
    const int32_t materials = node->GetMaterialCount();
    ZnxArray<int32_t> position;
    for (int32_t k = 0; k < materials; ++k) position.Add(find(node->GetMaterial(k)));
    // An index that names none of the node's materials becomes -1 (no material).
    auto mapped = [&](int32_t index) { return index >= 0 && index < materials ? position[index] : -1; };
    const int32_t polygons = source ? source->GetPolygonCount() : 0;
    ZnxLayerElement* own = source ? source->GetElement(ZnxLayerElement::eMaterial, 0) : nullptr;
    ZnxLayerElementArrayTemplate<int32_t>* indices = own ? own->GetIndexArray() : nullptr;
    // A material element under any other mapping adds no entries for this mesh.
    if (!own) {
      // A mesh without a material element shows its node's first material everywhere.
      for (int32_t p = 0; p < polygons; ++p) out->Add(mapped(0));
    } else if (own->GetMappingMode() == ZnxLayerElement::eByPolygon) {
      // One entry per polygon, so that the meshes after this one stay in step.
      for (int32_t p = 0; p < polygons; ++p) out->Add(indices && p < indices->GetCount() ? mapped(indices->GetAt(p)) : -1);
    } else if (own->GetMappingMode() == ZnxLayerElement::eAllSame) {
      const int32_t value = indices && indices->GetCount() > 0 ? mapped(indices->GetAt(0)) : -1;
      for (int32_t p = 0; p < polygons; ++p) out->Add(value);
    }
  }
  // Materials are added to the merged node in joined-list order, so merged index i names all[i].
  for (ZnxSurfaceMaterial* material : all) merged->AddMaterial(material);
}

// ---- layer elements ---------------------------------------------------------------------------

void ZnxGeometryConverter::MergeNormals(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged) {
  // Normals are required on every mesh and turned into world space.
  MergeByRule(meshes, merged,
              {ZnxLayerElement::eNormal,
               MergeBit(ZnxLayerElement::eByVertice) | MergeBit(ZnxLayerElement::eByPolygonVertex) |
                   MergeBit(ZnxLayerElement::eByPolygon),
               true, true, nullptr});
}

void ZnxGeometryConverter::MergeBinormals(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged) {
  MergeByRule(meshes, merged,
              {ZnxLayerElement::eBinormal,
               MergeBit(ZnxLayerElement::eByPolygonVertex) | MergeBit(ZnxLayerElement::eByPolygon), true, true,
               nullptr});
}

void ZnxGeometryConverter::MergeTangents(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged) {
  MergeByRule(meshes, merged,
              {ZnxLayerElement::eTangent,
               MergeBit(ZnxLayerElement::eByPolygonVertex) | MergeBit(ZnxLayerElement::eByPolygon), true, true,
               nullptr});
}

void ZnxGeometryConverter::MergePolygonGroups(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged) {
  MergeByRule(meshes, merged,
              {ZnxLayerElement::ePolygonGroup,
               MergeBit(ZnxLayerElement::eByPolygonVertex) | MergeBit(ZnxLayerElement::eByPolygon), true, false,
               nullptr});
}

void ZnxGeometryConverter::MergeVertexColors(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged) {
  MergeByRule(meshes, merged,
              {ZnxLayerElement::eVertexColor,
               MergeBit(ZnxLayerElement::eByVertice) | MergeBit(ZnxLayerElement::eByPolygonVertex), true, false,
               nullptr});
}

void ZnxGeometryConverter::MergeSmoothing(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged) {
  MergeByRule(meshes, merged,
              {ZnxLayerElement::eSmoothing,
               MergeBit(ZnxLayerElement::eByPolygon) | MergeBit(ZnxLayerElement::eByEdge), true, false, nullptr});
}

void ZnxGeometryConverter::MergeEdgeCrease(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged) {
  // Edge creases are optional: a mesh without them adds kNoCrease for each of its edges.
  static const double kNoCrease = 0.0;
  MergeByRule(meshes, merged,
              {ZnxLayerElement::eEdgeCrease, MergeBit(ZnxLayerElement::eByEdge), false, false, &kNoCrease});
}

void ZnxGeometryConverter::MergeHoles(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged) {
  // Holes are optional: a mesh without them adds kNoHole for each polygon.
  static const bool kNoHole = false;
  MergeByRule(meshes, merged,
              {ZnxLayerElement::eHole, MergeBit(ZnxLayerElement::eByPolygon), false, false, &kNoHole});
}

void ZnxGeometryConverter::MergeVisibility(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged) {
  // Visibility is optional: a mesh without it adds kVisible for each item of the shared mapping.
  static const bool kVisible = true;
  MergeByRule(meshes, merged,
              {ZnxLayerElement::eVisibility,
               MergeBit(ZnxLayerElement::eByPolygonVertex) | MergeBit(ZnxLayerElement::eByPolygon) |
                   MergeBit(ZnxLayerElement::eByEdge),
               false, false, &kVisible});
}

// Only the first UV set of each mesh is merged; every mesh must have one that is index-to-direct
// and mapped by control point or by polygon vertex, all with the same mapping, or no merged UV set
// is made.
void ZnxGeometryConverter::MergeUVSets(const ZnxArray<ZnxMesh*>& meshes, ZnxMesh* merged) {
  if (!merged || meshes.GetCount() == 0) return;
  ZnxArray<ZnxLayerElementUV*> sets;
  int32_t mapping = -1;
  for (ZnxMesh* mesh : meshes) {
    ZnxLayerElementUV* uvs = mesh ? mesh->GetElementUV(0, 0) : nullptr;
    if (!uvs || uvs->GetReferenceMode() != ZnxLayerElement::eIndexToDirect) return;
    const int32_t own = uvs->GetMappingMode();
    if (own != ZnxLayerElement::eByVertice && own != ZnxLayerElement::eByPolygonVertex) return;
    if (mapping >= 0 && own != mapping) return;
    mapping = own;
    sets.Add(uvs);
  }
  ZnxLayerElementUV* made = merged->CreateElementUV("MergedUVSet0", ZnxLayerElement::eTextureDiffuse);
  if (!made) return;
  made->SetMappingMode(mapping);
  made->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  ZnxLayerElementArrayTemplate<ZnxVector2>& direct = made->GetDirectArray();
  ZnxLayerElementArrayTemplate<int32_t>& indices = made->GetIndexArray();
  for (int32_t m = 0; m < meshes.GetCount(); ++m) {
    // Each mesh's UV indices are shifted by the number of UVs already joined; if mesh 0 brought 10
    // UVs, mesh 1's index 3 becomes 13.
    const int32_t before = direct.GetCount();
    ZnxLayerElementArrayTemplate<ZnxVector2>& from = sets[m]->GetDirectArray();
    for (int32_t i = 0, n = from.GetCount(); i < n; ++i) direct.Add(from.GetAt(i));
    ZnxLayerElementArrayTemplate<int32_t>& fromIndices = sets[m]->GetIndexArray();
    const int32_t items = MergeItemCount(meshes[m], mapping);
    for (int32_t k = 0; k < items; ++k) {
      // An item past the mesh's index array, or a negative index, becomes -1.
      const int32_t index = k < fromIndices.GetCount() ? fromIndices.GetAt(k) : -1;
      indices.Add(index >= 0 ? index + before : -1);
    }
  }
}
