// Splitting a mesh whose polygons use several materials into one mesh per material, each
// with only the control points and values its polygons use, and with the skin and blend
// shapes renumbered for it.

#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_layer_element_user_data.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

// Kinds a part receives besides materials: normals, colours and user data, then the UVs of
// texture types 14 to 29.
template <typename F>
void ForEachPartSlot(F&& f) {
  // Materials and user data are not visited here; callers handle them on their own.
  f(ZnxLayerElement::eNormal, false);
  f(ZnxLayerElement::eVertexColor, false);
  // kLastTextureType is exclusive; every texture type gets its UV element (isUV true).
  for (int32_t type = ZnxLayerElement::kFirstTextureType; type < ZnxLayerElement::kLastTextureType; ++type) {
    f(type, true);
  }
}

// The direct-array position of a value: through the index array when index-to-direct.
int32_t DirectPosition(ZnxLayerElement* element, int32_t position) {
  // Direct and plain index references both return the position unchanged.
  if (element->GetReferenceMode() != ZnxLayerElement::eIndexToDirect) return position;
  return element->GetIndexArray()->GetAt(position);
}

// Appends the value at `position` of one source array to the destination array; returns
// the new value's position. A read outside the source appends zero.
int32_t AppendValue(ZnxLayerElementArray* to, ZnxLayerElementArray* from, int32_t position) {
  // -1 on a missing array or mismatched data types; callers add an index entry only for a result
  // of 0 or more.
  if (!to || !from || to->GetDataType() != from->GetDataType()) return -1;
  // One value is staged through a zeroed 64-byte buffer, so any data type whose value is larger is
  // refused.
  alignas(16) unsigned char bytes[64] = {};
  if (ZnxLayerElementArray::ValueSize(from->GetDataType()) > 64) return -1;
  from->GetAt(position, bytes, from->GetDataType());
  return to->Add(bytes, to->GetDataType());
}

// The position a pass reads, or -1 when the pass copies nothing for this element.
int32_t PassPosition(int32_t mapping, bool byPolygon, bool reused, int32_t polygon, int32_t controlPoint,
                     int32_t polygonVertex) {
  // The polygon pass copies only by-polygon elements, one value per source polygon.
  if (byPolygon) return mapping == ZnxLayerElement::eByPolygon ? polygon : -1;
  // A point already in the part is skipped, so by-vertex values are appended once per part point
  // in order of first use, matching the part's local numbering.
  if (mapping == ZnxLayerElement::eByVertice) return reused ? -1 : controlPoint;
  // polygonVertex is the source's running corner index, used directly as the by-corner position.
  if (mapping == ZnxLayerElement::eByPolygonVertex) return polygonVertex;
  // Other mappings, such as all-same or by-edge, get no values from either pass.
  return -1;
}

void AppendElementValue(ZnxLayerElement* to, ZnxLayerElement* from, int32_t position) {
  if (from->GetKind() == ZnxLayerElement::eUserData) {
    auto* target = static_cast<ZnxLayerElementUserData*>(to);
    auto* source = static_cast<ZnxLayerElementUserData*>(from);
    const int32_t at = DirectPosition(from, position);
    // Only channels present in both elements are copied, up to the smaller channel count.
    for (int32_t c = 0, n = source->GetChannelCount(); c < n && c < target->GetChannelCount(); ++c) {
      const int32_t added = AppendValue(target->GetChannelArray(c), source->GetChannelArray(c), at);
      const int32_t reference = to->GetReferenceMode();
      if (added >= 0 && (reference == ZnxLayerElement::eIndex || reference == ZnxLayerElement::eIndexToDirect)) {
        to->GetIndexArray()->Add(added);
      }
    }
    return;
  }
  // The source value is read through its index array when index-to-direct, then appended to the
  // part's direct array.
  const int32_t added = AppendValue(to->GetDirectArray(), from->GetDirectArray(), DirectPosition(from, position));
  const int32_t reference = to->GetReferenceMode();
  // For indexed parts, each appended value gets its own index entry pointing at it, so the part's
  // index array runs 0, 1, 2, ... in append order.
  if (added >= 0 && (reference == ZnxLayerElement::eIndex || reference == ZnxLayerElement::eIndexToDirect)) {
    to->GetIndexArray()->Add(added);
  }
}

// One part corner's origin: source polygon, source control point, source corner index, and whether
// the point had already been added to the part.
struct Record {
  int32_t polygon;
  int32_t controlPoint;
  int32_t polygonVertex;
  bool reused;
};

// Source control point -> the part's. With few parts a plain table per part is smaller than
// a hash map and needs no allocation per point; indices outside the table go to the map.
class ForwardMap {
 public:
  void Init(bool dense, int32_t sourceCount) {
    // In dense mode the table covers every source point, starting at -1 (absent); otherwise it
    // stays empty and every lookup falls to the map.
    if (dense) mDense.assign(static_cast<size_t>(sourceCount), -1);
  }
  int32_t Find(int32_t c) const {
    if (c >= 0 && static_cast<size_t>(c) < mDense.size()) return mDense[static_cast<size_t>(c)];
    auto found = mSparse.find(c);
    return found == mSparse.end() ? -1 : found->second;
  }
  void Insert(int32_t c, int32_t local) {
    if (c >= 0 && static_cast<size_t>(c) < mDense.size()) {
      mDense[static_cast<size_t>(c)] = local;
    } else {
      // emplace leaves an existing key untouched; the split inserts a point only after Find
      // reports it absent.
      mSparse.emplace(c, local);
    }
  }

 private:
  std::vector<int32_t> mDense;
  std::unordered_map<int32_t, int32_t> mSparse;
};

struct Part {
  // Null when mesh creation failed or the part has no polygons; passes skip such parts.
  ZnxMesh* mesh = nullptr;
  ForwardMap forward;
  // Part-local point index to source control point, filled in order of first use.
  ZnxArray<int32_t> reverse;
  // Kept only when blend shapes need each corner's origin.
  std::vector<Record> records;
  // Polygon and corner counts are tallied before the part's mesh exists, to size its arrays.
  int32_t polygons = 0;
  int32_t corners = 0;
};

// Storage for the values the part will receive, so that appending never moves them.
void ReserveArray(ZnxLayerElementArray* array, int32_t count) {
  if (!array || count <= 0) return;
  // Grows capacity to count, then empties the array, leaving room without values.
  array->Resize(count);
  array->SetCount(0);
}

void ReservePartElements(ZnxMesh* part, int32_t polygons, int32_t corners) {
  for (int32_t i = 0, n = part->GetLayerCount(); i < n; ++i) {
    ZnxLayer* layer = part->GetLayer(i);
    if (!layer) continue;
    ForEachPartSlot([&](int32_t type, bool isUV) {
      ZnxLayerElement* element = layer->GetLayerElementOfType(type, isUV);
      if (!element) return;
      int32_t count = 0;
      // By-vertex elements are not reserved: the part's point count is known only after its
      // polygons are placed.
      if (element->GetMappingMode() == ZnxLayerElement::eByPolygonVertex) count = corners;
      if (element->GetMappingMode() == ZnxLayerElement::eByPolygon) count = polygons;
      ReserveArray(element->GetDirectArray(), count);
      // Index arrays exist only for non-direct references and get the same capacity as the values.
      if (element->GetReferenceMode() != ZnxLayerElement::eDirect) ReserveArray(element->GetIndexArray(), count);
    });
  }
}

}  // namespace

// Mirrors the source's layers on the part: same element kinds, mapping, reference and names, but
// no values; false if a layer cannot be created or fetched.
bool ZnxGeometryConverter::CopyLayerElementSetup(ZnxMesh* part, ZnxMesh* source) {
  if (!part || !source) return false;
  for (int32_t i = 0, n = source->GetLayerCount(); i < n; ++i) {
    ZnxLayer* from = source->GetLayer(i);
    if (!from) continue;
    while (part->GetLayerCount() <= i) {
      // Layers are created until the part has at least i + 1, so layer numbers match the source's.
      if (part->CreateLayer() < 0) return false;
    }
    ZnxLayer* to = part->GetLayer(i);
    if (!to) return false;
    ForEachPartSlot([&](int32_t type, bool isUV) {
      ZnxLayerElement* element = from->GetLayerElementOfType(type, isUV);
      if (!element) return;
      ZnxLayerElement* made = to->CreateLayerElementOfType(type, isUV);
      // A failed element creation leaves that kind out silently; the function still returns true.
      if (!made) return;
      made->SetMappingMode(element->GetMappingMode());
      made->SetReferenceMode(element->GetReferenceMode());
      made->SetName(element->GetName());
    });
    if (ZnxLayerElementMaterial* materials = from->GetMaterials()) {
      ZnxLayerElementMaterial* made = ZnxLayerElementMaterial::Create(part, "");
      if (made) {
        made->SetName(materials->GetName());
        // The part's materials become one all-same index; it is set to 0 here and overwritten with
        // the part's material number by the split.
        made->SetMappingMode(ZnxLayerElement::eAllSame);
        made->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
        made->GetIndexArray().Clear();
        made->GetIndexArray().Add(0);
        to->SetMaterials(made);
      }
    }
    if (ZnxLayerElementUserData* data = from->GetUserData()) {
      // User data is cloned to keep its channel layout, then emptied: index array cleared and each
      // channel resized to 0.
      ZnxLayerElementUserData* made = ZnxLayerElementUserData::Clone(part, data);
      if (made) {
        made->SetName(data->GetName());
        made->SetMappingMode(data->GetMappingMode());
        made->SetReferenceMode(data->GetReferenceMode());
        made->GetIndexArray().Clear();
        for (int32_t c = 0; c < made->GetChannelCount(); ++c) {
          if (ZnxLayerElementArray* values = made->GetChannelArray(c)) values->Resize(0);
        }
        to->SetUserData(made);
      }
    }
  }
  return true;
}

bool ZnxGeometryConverter::CopyPolygonElementValues(ZnxMesh* part, ZnxMesh* source, int32_t polygon,
                                                    int32_t corner, int32_t position, bool reused, bool byPolygon) {
  if (!part || !source) return false;
  // The control point is read only in the corner pass; the polygon pass passes corner 0 and never
  // uses it.
  const int32_t controlPoint = byPolygon ? -1 : source->GetPolygonVertex(polygon, corner);
  // Only layers present in both meshes are carried.
  const int32_t layers = part->GetLayerCount() < source->GetLayerCount() ? part->GetLayerCount()
                                                                         : source->GetLayerCount();
  for (int32_t i = 0; i < layers; ++i) {
    ZnxLayer* to = part->GetLayer(i);
    ZnxLayer* from = source->GetLayer(i);
    if (!to || !from) continue;
    auto carry = [&](int32_t type, bool isUV) {
      // Normals travel through layer 0 only.
      if (type == ZnxLayerElement::eNormal && !isUV && i != 0) return;
      ZnxLayerElement* d = to->GetLayerElementOfType(type, isUV);
      ZnxLayerElement* s = from->GetLayerElementOfType(type, isUV);
      // An element is carried only when both meshes have it with the same mapping mode.
      if (!d || !s || d->GetMappingMode() != s->GetMappingMode()) return;
      const int32_t at = PassPosition(s->GetMappingMode(), byPolygon, reused, polygon, controlPoint, position);
      if (at >= 0) AppendElementValue(d, s, at);
    };
    ForEachPartSlot(carry);
    // User data is carried after the slot kinds, on every layer both meshes share.
    carry(ZnxLayerElement::eUserData, false);
  }
  return true;
}

bool ZnxGeometryConverter::SplitMeshesPerMaterial(ZnxScene* scene, bool replace) {
  if (!scene) return false;
  // Meshes are gathered before any split, so the walk covers only those present at the start, not
  // parts created or sources destroyed along the way.
  ZnxArray<ZnxMesh*> meshes;
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxMesh>(); i < n; ++i) {
    if (ZnxMesh* mesh = scene->GetSourceObject<ZnxMesh>(i)) meshes.Add(mesh);
  }
  bool result = true;
  for (ZnxMesh* mesh : meshes) {
    // A failed mesh makes the result false but the remaining meshes are still split.
    if (!SplitMeshPerMaterial(mesh, replace)) result = false;
  }
  return result;
}

namespace {

// The part's skin: the skin's own blend weights, then each cluster's weights; entries of the
// part's points stay, renumbered, in their order.
void SplitSkinToPart(ZnxSkin* skin, ZnxSkin* partSkin, Part& part) {
  {
    const int32_t* fromIndices = skin->GetControlPointIndices();
    const double* fromWeights = skin->GetControlPointBlendWeights();
    int32_t kept = 0;
    const int32_t count = skin->GetControlPointIndicesCount();
    // Sized to the source's entry count as an upper bound, then shrunk to the entries kept.
    partSkin->ResizeControlPointArrays(count);
    for (int32_t i = 0; i < count; ++i) {
      // Entries for points outside the part are dropped; kept ones take the local index. Example:
      // indices 5, 9, 2 with 9 to 0 and 2 to 3 in the part become 0, 3, with the weights of 9 and
      // 2.
      const int32_t local = part.forward.Find(fromIndices[i]);
      if (local < 0) continue;
      partSkin->GetControlPointIndices()[kept] = local;
      partSkin->GetControlPointBlendWeights()[kept] = fromWeights[i];
      ++kept;
    }
    partSkin->ResizeControlPointArrays(kept);
  }
  for (int32_t c = 0, clusters = skin->GetClusterCount(); c < clusters; ++c) {
    ZnxCluster* from = skin->GetCluster(c);
    // Clusters are paired by position, relying on the clone holding the source's clusters in the
    // same order.
    ZnxCluster* to = partSkin->GetCluster(c);
    if (!from || !to) continue;
    const int32_t* fromIndices = from->GetControlPointIndices();
    const double* fromWeights = from->GetControlPointWeights();
    const int32_t count = from->GetControlPointIndicesCount();
    to->ResizeControlPointArrays(count);
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t local = part.forward.Find(fromIndices[i]);
      if (local < 0) continue;
      to->GetControlPointIndices()[kept] = local;
      to->GetControlPointWeights()[kept] = fromWeights[i];
      ++kept;
    }
    to->ResizeControlPointArrays(kept);
  }
}

// The part's blend shape: each channel's animation on new curve nodes sharing the source's
// curves, and its target shapes renumbered to the part's points.
void SplitBlendShapeToPart(ZnxScene* scene, ZnxBlendShape* blend, ZnxBlendShape* partBlend, Part& part) {
  for (int32_t c = 0, channels = blend->GetBlendShapeChannelCount(); c < channels; ++c) {
    ZnxBlendShapeChannel* from = blend->GetBlendShapeChannel(c);
    ZnxBlendShapeChannel* to = partBlend->GetBlendShapeChannel(c);
    if (!from || !to) continue;
    // The channel's animation: new curve nodes sharing the source's curves.
    for (int32_t s = 0, stacks = scene ? scene->GetSourceObjectCount<ZnxAnimStack>() : 0; s < stacks; ++s) {
      ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(s);
      for (int32_t l = 0, layers = stack ? stack->GetSourceObjectCount<ZnxAnimLayer>() : 0; l < layers; ++l) {
        ZnxAnimLayer* animLayer = stack->GetSourceObject<ZnxAnimLayer>(l);
        ZnxAnimCurveNode* fromNode = from->DeformPercent.GetCurveNodeInLayer(animLayer, false);
        if (!fromNode) continue;
        // Passing true fetches or creates the channel's curve node in that animation layer.
        ZnxAnimCurveNode* toNode = to->DeformPercent.GetCurveNodeInLayer(animLayer, true);
        if (!toNode) continue;
        // The node's values are copied first; curves are connected only when the source node is
        // animated.
        toNode->Copy(*fromNode);
        if (!fromNode->IsAnimated()) continue;
        for (int32_t k = 0, count = fromNode->GetChannelCount(); k < count; ++k) {
          for (int32_t i = 0, curves = fromNode->GetCurveCount(k); i < curves; ++i) {
            // The source's curve objects are connected, not copied, so both channels share them.
            if (ZnxAnimCurve* curve = fromNode->GetCurve(k, i)) toNode->ConnectToChannel(curve, k);
          }
        }
      }
    }
    // Target shapes renumbered to the part's points.
    for (int32_t t = 0, shapes = from->GetTargetShapeCount(); t < shapes; ++t) {
      ZnxShape* p = from->GetTargetShape(t);
      ZnxShape* q = to->GetTargetShape(t);
      if (!p || !q) continue;
      // The target starts with no indices and is detached then attached to the part's channel.
      q->SetControlPointIndicesCount(0);
      q->SetBlendShapeChannel(nullptr);
      q->SetBlendShapeChannel(to);
      const int32_t count = part.reverse.GetCount();
      // One shape point per part point, looked up through reverse so shape point L matches part
      // point L.
      q->InitControlPoints(count);
      const ZnxVector4* pPoints = p->GetControlPoints();
      const int32_t pCount = p->GetControlPointsCount();
      ZnxVector4* qPoints = q->GetControlPoints();
      for (int32_t L = 0; L < count; ++L) {
        // A shape holding fewer points than the mesh is read only within its size.
        const int32_t c = part.reverse[L];
        qPoints[L] = c >= 0 && c < pCount ? pPoints[c] : ZnxVector4(0, 0, 0, 1);
      }
      ZnxLayer* pLayer = p->GetLayer(0);
      ZnxLayer* qLayer = q->GetLayer(0);
      ZnxLayerElementNormal* pNormals = pLayer ? pLayer->GetNormals() : nullptr;
      ZnxLayerElementNormal* qNormals = qLayer ? qLayer->GetNormals() : nullptr;
      // Shape normals are replayed corner by corner from the records with the same rules as the
      // mesh's corner pass, so by-polygon shape normals are not carried.
      if (pNormals && qNormals) {
        qNormals->GetDirectArray().Clear();
        if (qNormals->GetReferenceMode() == ZnxLayerElement::eIndexToDirect) qNormals->GetIndexArray().Clear();
        for (const Record& record : part.records) {
          const int32_t at = PassPosition(pNormals->GetMappingMode(), false, record.reused, record.polygon,
                                          record.controlPoint, record.polygonVertex);
          if (at >= 0) AppendElementValue(qNormals, pNormals, at);
        }
      }
      const int32_t* pIndices = p->GetControlPointIndices();
      // The shape's own index list keeps only points in the part, renumbered to local indices.
      for (int32_t i = 0, n2 = p->GetControlPointIndicesCount(); i < n2 && pIndices; ++i) {
        const int32_t local = part.forward.Find(pIndices[i]);
        if (local >= 0) q->AddControlPointIndex(local);
      }
    }
  }
}

}  // namespace

bool ZnxGeometryConverter::SplitMeshPerMaterial(ZnxMesh* mesh, bool replace) {
  // False on a missing mesh, manager, node or geometry, or on more than one material layer.
  if (!mesh || !mManager) return false;
  ZnxNode* node = mesh->GetNode(0);
  ZnxGeometry* geometry = node ? node->GetGeometry() : nullptr;
  if (!geometry) return false;
  if (geometry->GetLayerCount(ZnxLayerElement::eMaterial) > 1) return false;
  ZnxLayer* materialLayer = geometry->GetLayer(0, ZnxLayerElement::eMaterial, false);
  ZnxLayerElementMaterial* element = materialLayer ? materialLayer->GetMaterials() : nullptr;
  // A mesh without per-polygon materials is left as it is and counts as success.
  if (!element || element->GetMappingMode() != ZnxLayerElement::eByPolygon) return true;

  // Material numbers are judged against the first node's material count.
  const int32_t materialCount = node->GetMaterialCount();
  const int32_t polygons = mesh->GetPolygonCount();
  // Material of each polygon, the extra index M for one outside the node's materials.
  ZnxArray<int32_t> polygonMaterial;
  polygonMaterial.Resize(polygons);
  {
    ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
    // A direct-referenced element reads no indices, so every polygon lands in the extra index.
    const bool indexed = element->GetReferenceMode() != ZnxLayerElement::eDirect;
    const int32_t count = indexed ? indices.GetCount() : 0;
    int32_t* values = count > 0 ? indices.GetLocked(ZnxLayerElementArray::eReadLock) : nullptr;
    for (int32_t j = 0; j < polygons; ++j) {
      const int32_t m = values && j < count ? values[j] : -1;
      // Example: 3 materials and polygon indices 0, 2, 7 give 0, 2, 3, since 7 is out of range and
      // goes to index 3.
      polygonMaterial[j] = m >= 0 && m < materialCount ? m : materialCount;
    }
    // The read lock taken above is released once all polygons are mapped.
    if (values) indices.Release(&values);
  }
  std::vector<bool> used(static_cast<size_t>(materialCount) + 1, false);
  for (int32_t j = 0; j < polygons; ++j) used[static_cast<size_t>(polygonMaterial[j])] = true;
  // partCount counts the node's materials, plus one when any polygon used the extra index;
  // materials without polygons still count.
  const int32_t partCount = used[static_cast<size_t>(materialCount)] ? materialCount + 1 : materialCount;
  // With at most one possible part there is nothing to split.
  if (partCount <= 1) return true;

  ZnxLayer* first = geometry->GetLayer(0);
  // Tangents are not carried per value; they are regenerated on each part after its points are
  // set.
  const bool hadTangents = first && first->GetTangents();

  // Every node using the source mesh receives every part.
  ZnxArray<ZnxNode*> users;
  for (int32_t i = 0, n = mesh->GetNodeCount(); i < n; ++i) {
    if (ZnxNode* user = mesh->GetNode(i)) users.Add(user);
  }
  std::vector<Part> parts(static_cast<size_t>(partCount));
  for (int32_t j = 0; j < polygons; ++j) {
    Part& part = parts[static_cast<size_t>(polygonMaterial[j])];
    ++part.polygons;
    // Tallied first so each part's arrays and records can be reserved before filling.
    part.corners += mesh->GetPolygonSize(j);
  }
  const int32_t sourcePointCount = mesh->GetControlPointsCount();
  // Dense tables cost partCount times sourcePointCount entries. Example: 1000 points, 4000 corners
  // and 10 parts give 10000 <= 20000, so dense; 100 parts give 100000 and switch to the map.
  const bool denseMaps = static_cast<int64_t>(partCount) * sourcePointCount <=
                         4 * (static_cast<int64_t>(sourcePointCount) + mesh->GetPolygonVertexCount());
  bool keepRecords = false;
  // Records are kept only if a blend shape exists, since only its shape normals replay them.
  for (int32_t d = 0, n = geometry->GetDeformerCount(ZnxDeformer::eBlendShape); d < n && !keepRecords; ++d) {
    keepRecords = ZnxObjectCast<ZnxBlendShape>(geometry->GetDeformer(d, ZnxDeformer::eBlendShape)) != nullptr;
  }
  for (int32_t m = 0; m < partCount; ++m) {
    if (!used[static_cast<size_t>(m)]) continue;
    // Example: node "Body" and m = 2 give "Body_Material2"; the extra part takes the number
    // materialCount.
    const std::string name = std::string(node->GetName()) + "_Material" + std::to_string(m);
    ZnxMesh* made = ZnxMesh::Create(mManager, name.c_str());
    if (!made) continue;
    parts[static_cast<size_t>(m)].mesh = made;
    for (ZnxNode* user : users) user->AddNodeAttribute(made);
    CopyLayerElementSetup(made, mesh);
    Part& part = parts[static_cast<size_t>(m)];
    part.forward.Init(denseMaps, sourcePointCount);
    ReservePartElements(made, part.polygons, part.corners);
    if (keepRecords) part.records.reserve(static_cast<size_t>(part.corners));
    ZnxLayer* layer = made->GetLayer(0);
    if (ZnxLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr) {
      // The part's single material index is its source material number.
      materials->GetIndexArray().SetAt(0, m);
    }
  }

  // The polygons, each to its part, in source order.
  const ZnxVector4* sourcePoints = mesh->GetControlPoints();
  // Running source corner index over all polygons, including skipped ones, so it stays equal to
  // the source's by-corner position.
  int32_t h = 0;
  for (int32_t j = 0; j < polygons; ++j) {
    const int32_t size = mesh->GetPolygonSize(j);
    Part& part = parts[static_cast<size_t>(polygonMaterial[j])];
    // A part whose mesh was not made still advances h by its polygon's size.
    if (!part.mesh) {
      h += size;
      continue;
    }
    part.mesh->BeginPolygon(-1, -1, -1, false);
    bool reused = false;
    for (int32_t k = 0; k < size; ++k, ++h) {
      const int32_t c = mesh->GetPolygonVertex(j, k);
      int32_t local = part.forward.Find(c);
      // New points take the next local index. Example: quads 0,1,4,3 and 1,2,5,4 give 0 to 0, 1 to
      // 1, 4 to 2, 3 to 3, then 2 to 4 and 5 to 5, with points 1 and 4 reused.
      reused = local >= 0;
      if (!reused) {
        local = part.reverse.GetCount();
        part.forward.Insert(c, local);
        part.reverse.Add(c);
      }
      part.mesh->AddPolygon(local);
      // Corner values are copied right after each vertex so by-corner and by-vertex arrays follow
      // the part's corner and point order.
      CopyPolygonElementValues(part.mesh, mesh, j, k, h, reused, false);
      if (keepRecords) part.records.push_back({j, c, h, reused});
    }
    part.mesh->EndPolygon();
    // The polygon pass ignores the corner and reuse flag and appends this polygon's by-polygon
    // values.
    CopyPolygonElementValues(part.mesh, mesh, j, 0, 0, reused, true);
  }
  for (Part& part : parts) {
    if (!part.mesh) continue;
    // Points are set only after all polygons, when the part's point count is known; out-of-range
    // source points become (0, 0, 0, 1).
    part.mesh->InitControlPoints(part.reverse.GetCount());
    ZnxVector4* points = part.mesh->GetControlPoints();
    for (int32_t i = 0; i < part.reverse.GetCount(); ++i) {
      const int32_t c = part.reverse[i];
      points[i] = c >= 0 && c < sourcePointCount ? sourcePoints[c] : ZnxVector4(0, 0, 0, 1);
    }
    if (hadTangents) part.mesh->GenerateTangents(0, false);
  }

  // Deformers: clones renumbered for each part.
  ZnxScene* scene = node->GetScene();
  bool carriedBlendShape = false;
  for (Part& part : parts) {
    if (!part.mesh) continue;
    // Every deformer is cloned for every part; clones other than skins and blend shapes keep their
    // contents unchanged.
    for (int32_t d = 0, n = geometry->GetDeformerCount(); d < n; ++d) {
      ZnxDeformer* deformer = geometry->GetDeformer(d);
      auto* clone = ZnxObjectCast<ZnxDeformer>(deformer ? deformer->Clone(0) : nullptr);
      if (!clone) continue;
      part.mesh->AddDeformer(clone);
      if (auto* skin = ZnxObjectCast<ZnxSkin>(deformer)) {
        auto* partSkin = ZnxObjectCast<ZnxSkin>(clone);
        if (!partSkin) continue;
        // Skin weights are filtered and renumbered through the part's forward map.
        SplitSkinToPart(skin, partSkin, part);
      } else if (auto* blend = ZnxObjectCast<ZnxBlendShape>(deformer)) {
        auto* partBlend = ZnxObjectCast<ZnxBlendShape>(clone);
        if (!partBlend) continue;
        carriedBlendShape = true;
        // Noted so the source's blend shapes are removed in a way that keeps curves the parts now
        // share.
        SplitBlendShapeToPart(scene, blend, partBlend, part);
      }
    }
  }

  if (replace) {
    for (ZnxNode* user : users) {
      // Each user drops the source and defaults to attribute 0; without replace the source stays
      // alongside its parts.
      user->RemoveNodeAttribute(mesh);
      user->SetDefaultNodeAttributeIndex(0);
    }
    // Curves that the parts' curve nodes now share must outlive the source.
    RemoveBlendShapes(mesh, !carriedBlendShape);
    mesh->Destroy();
  }
  return true;
}
