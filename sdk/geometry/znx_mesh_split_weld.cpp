// Rewriting a mesh's control points: giving every corner a point of its own (so that per-corner
// normals and UVs become per-point data), finding points at the same place, and folding them
// back together. Skin weights and blend-shape targets follow the points.

#include <algorithm>
#include <cmath>

#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_mesh_element_removal.h"
#include "sdk/geometry/znx_pair_key_map.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/shading/znx_deformer.h"

namespace {

using Element = ZnxLayerElement;

struct SplitRecord {
  int32_t mCorner = -1;
  int32_t mNewIndex = -1;
  ZnxVector4 mNormal;
  ZnxVector2 mUV;
  int32_t mEdge = -1;
  bool mStartsEdge = false;
};

// The value an element holds for control point v (through its index array when it has one);
// zero outside the values.
template <typename T>
T ValueAtPoint(ZnxLayerElementTemplate<T>* element, int32_t v) {
  if (element->GetReferenceMode() != Element::eDirect) {
    ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
    v = v >= 0 && v < indices.GetCount() ? indices.GetAt(v) : -1;
  }
  return element->GetDirectArray().GetAt(v);
}

ZnxSkin* FirstSkin(const ZnxGeometry& geometry) {
  return static_cast<ZnxSkin*>(geometry.GetDeformer(0, ZnxDeformer::eSkin));
}

// Cells of the duplicate search are twice the tolerance wide, so the points within the
// tolerance of a point lie in at most two cells per axis. The key is a hash; a collision only
// adds candidates.
constexpr double kWeldTolerance = 1e-4;
constexpr double kCellSize = 2 * kWeldTolerance;

int64_t CellOf(double value) {
  const double cell = std::floor(value / kCellSize);
  if (!(cell > -1e15)) return INT64_MIN / 4;  // NaN and far out
  if (cell > 1e15) return INT64_MAX / 4;
  return int64_t(cell);
}

uint64_t CellKey(int64_t x, int64_t y, int64_t z) {
  uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull;
  h ^= uint64_t(y) + 0xBF58476D1CE4E5B9ull + (h << 6) + (h >> 2);
  h ^= uint64_t(z) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
  return h;
}

// The weights of the skin's clusters at every point a split made from a weighted one.
void CopyWeightsToSplitPoints(ZnxSkin* skin, int32_t n, const ZnxArray<int32_t>& offsets, const ZnxArray<int32_t>& order,
                              const ZnxArray<SplitRecord>& records) {
  for (int32_t i = 0; i < skin->GetClusterCount(); ++i) {
    ZnxCluster* cluster = skin->GetCluster(i);
    if (!cluster) continue;
    const int32_t entries = cluster->GetControlPointIndicesCount();
    for (int32_t j = 0; j < entries; ++j) {
      const int32_t index = cluster->GetControlPointIndices()[j];
      const double weight = cluster->GetControlPointWeights()[j];
      if (index < 0 || index >= n) continue;
      for (int32_t q = offsets[index] + 1; q < offsets[index + 1]; ++q)
        cluster->AddControlPointIndex(records[order[q]].mNewIndex, weight);
    }
  }
}

// A target shape's points, normals and UVs again at every point a split made from its point.
void SpreadShapeToSplitPoints(ZnxShape* shape, int32_t newCount, int32_t n, const ZnxArray<int32_t>& offsets,
                              const ZnxArray<int32_t>& order, const ZnxArray<SplitRecord>& records) {
  ZnxArray<ZnxVector4> points;
  for (int32_t j = 0; j < shape->GetControlPointsCount(); ++j) points.Add(shape->GetControlPointAt(j));
  ZnxArray<ZnxVector4> shapeNormals;
  ZnxArray<ZnxVector2> shapeUVs;
  ZnxLayer* shapeLayer = shape->GetLayer(0);
  if (ZnxLayerElementNormal* element = shapeLayer ? shapeLayer->GetNormals() : nullptr)
    for (int32_t j = 0; j < points.GetCount(); ++j) shapeNormals.Add(ValueAtPoint(element, j));
  ZnxLayerElementUV* shapeUVElement = shapeLayer ? shapeLayer->GetUVs(Element::eTextureDiffuse) : nullptr;
  if (shapeUVElement)
    for (int32_t j = 0; j < points.GetCount(); ++j) shapeUVs.Add(ValueAtPoint(shapeUVElement, j));
  shape->InitControlPoints(newCount);
  shape->InitNormals(newCount);
  ZnxLayerElementNormal* shapeNormalElement = shape->GetLayer(0)->GetNormals();
  if (shapeUVElement) {
    shape->GetLayer(0)->SetUVs(nullptr, Element::eTextureDiffuse);
    shapeUVElement->Destroy();
    shapeUVElement = shape->CreateElementUV("", Element::eTextureDiffuse);
    if (shapeUVElement) {
      shapeUVElement->SetMappingMode(Element::eByVertice);
      shapeUVElement->GetDirectArray().SetCount(newCount);
    }
  }
  auto put = [&](int32_t from, int32_t to) {
    if (to < 0 || to >= newCount) return;
    shape->SetControlPointAt(points[from], to);
    if (shapeNormalElement && from < shapeNormals.GetCount())
      shapeNormalElement->GetDirectArray().SetAt(to, shapeNormals[from]);
    if (shapeUVElement && from < shapeUVs.GetCount())
      shapeUVElement->GetDirectArray().SetAt(to, shapeUVs[from]);
  };
  for (int32_t j = 0; j < points.GetCount(); ++j) {
    put(j, j);
    if (j >= n) continue;
    for (int32_t q = offsets[j] + 1; q < offsets[j + 1]; ++q) put(j, records[order[q]].mNewIndex);
  }
}

// Every cluster weight moves to its point's representative, renumbered; a point weighted twice
// by one cluster (the copies a split made) keeps its first weight. The cluster keeps its link,
// user data and matrices.
void MoveWeightsToRepresentatives(ZnxSkin* skin, int32_t count, const ZnxArray<int32_t>& representative,
                                  const ZnxArray<int32_t>& newIndex) {
  for (int32_t i = 0; i < skin->GetClusterCount(); ++i) {
    ZnxCluster* cluster = skin->GetCluster(i);
    if (!cluster) continue;
    ZnxArray<int32_t> indices;
    ZnxArray<double> weights;
    ZnxPairKeyMap taken;
    for (int32_t j = 0; j < cluster->GetControlPointIndicesCount(); ++j) {
      const int32_t index = cluster->GetControlPointIndices()[j];
      if (index < 0 || index >= count) continue;
      const int32_t target = newIndex[representative[index]];
      if (!taken.Insert(uint64_t(uint32_t(target)))) continue;
      indices.Add(target);
      weights.Add(cluster->GetControlPointWeights()[j]);
    }
    ZnxNode* link = cluster->GetLink();
    const int32_t linkMode = cluster->GetLinkMode();
    const ZnxString userDataId = cluster->GetUserDataID();
    const ZnxString userData = cluster->GetUserData();
    const ZnxAffineMatrix transform = cluster->GetTransformMatrix();
    const ZnxAffineMatrix transformLink = cluster->GetTransformLinkMatrix();
    const ZnxAffineMatrix associate = cluster->GetTransformAssociateModelMatrix();
    const ZnxAffineMatrix parent = cluster->GetTransformParentMatrix();
    cluster->Reset();
    cluster->SetLink(link);
    cluster->SetLinkMode(linkMode);
    cluster->SetUserData(userDataId.CStr(), userData.CStr());
    cluster->SetTransformMatrix(transform);
    cluster->SetTransformLinkMatrix(transformLink);
    cluster->SetTransformAssociateModelMatrix(associate);
    cluster->SetTransformParentMatrix(parent);
    for (int32_t j = 0; j < indices.GetCount(); ++j)
      cluster->AddControlPointIndex(indices[j], weights[j]);
  }
}

}  // namespace

bool ZnxMesh::SplitPoints(int32_t textureType) {
  ZnxLayer* layer = GetLayer(0);
  if (!layer) return false;
  const int32_t n = GetControlPointsCount();
  const int32_t corners = GetPolygonVertexCount();
  int32_t nextFree = n;

  ZnxLayerElementNormal* normals = layer->GetNormals();
  const int32_t normalMapping = normals ? normals->GetMappingMode() : Element::eNoMappingInformation;
  ZnxLayerElementUV* uvs = Element::IsTextureType(textureType) ? layer->GetUVs(textureType) : nullptr;
  const int32_t uvMapping = uvs ? uvs->GetMappingMode() : Element::eNoMappingInformation;

  // The edge of every side by its two points, as FindMeshEdge would give it, and the edge that
  // starts at each corner.
  ZnxPairKeyMap edgeOfPair;
  ZnxArray<int32_t> startedEdge;
  startedEdge.Resize(corners);
  for (int32_t& e : startedEdge) e = -1;
  BeginEdgeEndCache();
  for (int32_t e = 0; e < GetMeshEdgeCount(); ++e) {
    int32_t a = -1;
    int32_t b = -1;
    GetMeshEdgeEnds(e, a, b);
    if (a < 0) continue;
    edgeOfPair.Insert(EdgeKey(a, b), e);
    if (startedEdge[mEdges[e]] == -1) startedEdge[mEdges[e]] = e;
  }
  EndEdgeEndCache();

  // One record per corner that names a point; per point, its records in corner order.
  ZnxArray<SplitRecord> records;
  records.Resize(corners);
  for (SplitRecord& record : records) record = SplitRecord();
  ZnxArray<int32_t> listSize;
  listSize.Resize(n);
  ZnxVector4 normal(0.0, 0.0, 0.0, 0.0);
  ZnxVector2 uv(0.0, 0.0);
  for (int32_t p = 0; p < GetPolygonCount(); ++p) {
    const PolygonRecord& r = mPolygons[p];
    for (int32_t c = 0; c < r.mSize; ++c) {
      const int32_t k = r.mStart + c;
      const int32_t v = mPolygonVertices[k];
      if (v < 0 || v >= n) continue;
      if (!normals) {
        normal = ZnxVector4(0.0, 0.0, 0.0, 0.0);
      } else if (normalMapping == Element::eByPolygonVertex) {
        normal = ZnxVector4(0.0, 0.0, 0.0, 0.0);
        GetCornerNormal(p, c, normal);
      } else if (normalMapping == Element::eByVertice) {
        normal = ValueAtPoint(normals, v);
      }
      if (uvs && (uvMapping == Element::eByPolygonVertex || uvMapping == Element::eByVertice)) {
        int32_t at = -1;
        GetCornerElementIndex(uvs, p, c, at);
        uv = uvs->GetDirectArray().GetAt(at);
      }
      SplitRecord& record = records[k];
      record.mCorner = k;
      record.mNewIndex = listSize[v]++ == 0 ? v : nextFree++;
      record.mNormal = normal;
      record.mUV = uv;
      record.mStartsEdge = startedEdge[k] != -1;
      record.mEdge = record.mStartsEdge
                         ? startedEdge[k]
                         : edgeOfPair.Find(EdgeKey(v, mPolygonVertices[NextCornerIndex(p, k)]));
    }
  }
  ZnxArray<int32_t> offsets;
  offsets.Resize(n + 1);
  for (int32_t v = 0; v < n; ++v) offsets[v + 1] = offsets[v] + listSize[v];
  ZnxArray<int32_t> order;
  order.Resize(offsets[n]);
  ZnxArray<int32_t> fill(offsets);
  for (int32_t k = 0; k < corners; ++k) {
    const int32_t v = records[k].mCorner >= 0 ? mPolygonVertices[k] : -1;
    if (v >= 0) order[fill[v]++] = k;
  }

  // Skin weights go to every point made from a weighted one.
  if (ZnxSkin* skin = FirstSkin(*this)) CopyWeightsToSplitPoints(skin, n, offsets, order, records);

  SetControlPointCount(nextFree);
  InitTextureUV(nextFree, textureType);
  uvs = Element::IsTextureType(textureType) ? layer->GetUVs(textureType) : nullptr;
  if (uvs) uvs->GetIndexArray().Clear();

  for (int32_t v = 0; v < n; ++v) {
    if (offsets[v] == offsets[v + 1]) continue;
    const SplitRecord& first = records[order[offsets[v]]];
    if (normals) {
      ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
      const bool indexed = normals->GetReferenceMode() != Element::eDirect;
      ZnxLayerElementArrayTemplate<int32_t>& indices = normals->GetIndexArray();
      if (normalMapping == Element::eByVertice) {
        const int32_t at = indexed ? (v < indices.GetCount() ? indices.GetAt(v) : -1) : v;
        if (at >= 0 && at < direct.GetCount()) direct.SetAt(at, first.mNormal);
      } else if (normalMapping == Element::eByPolygonVertex) {
        if (indexed) {
          if (direct.GetCount() < n) direct.SetCount(n);
          if (indices.GetCount() <= v) indices.SetCount(v + 1);
          indices.SetAt(v, v);
        } else if (direct.GetCount() <= v) {
          direct.SetCount(v + 1);
        }
        direct.SetAt(v, first.mNormal);
      }
    }
    if (uvs) uvs->GetDirectArray().SetAt(v, first.mUV);
    const ZnxVector4 point = GetControlPointAt(v);
    for (int32_t q = offsets[v] + 1; q < offsets[v + 1]; ++q) {
      const SplitRecord& record = records[order[q]];
      if (normalMapping == Element::eByPolygon) SetControlPointAt(point, record.mNewIndex);
      else SetControlPointAt(point, record.mNormal, record.mNewIndex);
      if (uvs) uvs->GetDirectArray().SetAt(record.mNewIndex, record.mUV);
      mPolygonVertices[record.mCorner] = record.mNewIndex;
    }
  }

  if (corners > 0) {
    // Every side now joins points of its own: the corners that did not start an edge get one.
    int32_t write = GetMeshEdgeCount();
    mEdges.Resize(corners);
    for (int32_t k = 0; k < corners && write < corners; ++k) {
      if (records[k].mCorner >= 0 && records[k].mStartsEdge) continue;
      mEdges[write++] = k;
    }
    for (int32_t l = 0; l < GetLayerCount(); ++l) {
      ZnxLayer* holder = GetLayer(l);
      if (ZnxLayerElementSmoothing* smoothing = holder->GetSmoothing()) {
        holder->SetSmoothing(nullptr);
        smoothing->Destroy();
        break;
      }
    }
  }

  // Target shapes: each value again at every point made from its point.
  const int32_t newCount = GetControlPointsCount();
  for (int32_t i = 0, shapes = GetShapeCount(); i < shapes; ++i) {
    if (ZnxShape* shape = GetShapeAt(i)) SpreadShapeToSplitPoints(shape, newCount, n, offsets, order, records);
  }

  if (normals && normals->GetMappingMode() != Element::eByPolygon)
    normals->SetMappingMode(Element::eByVertice);
  if (uvs) {
    uvs->SetMappingMode(Element::eByVertice);
    uvs->SetReferenceMode(Element::eDirect);
  }
  return n > 0;
}

bool ZnxMesh::FindDuplicatePoints(ZnxArray<int32_t>& duplicates) const {
  const int32_t count = GetControlPointsCount();
  duplicates.Clear();
  duplicates.Resize(count);
  // Points sorted by cell; each point takes the representative of the last earlier point
  // within the tolerance, the same answer as comparing every pair in order.
  struct Entry {
    uint64_t mKey;
    int32_t mPoint;
  };
  ZnxArray<Entry> entries;
  entries.Resize(count);
  for (int32_t i = 0; i < count; ++i) {
    const ZnxVector4 p = GetControlPointAt(i);
    entries[i] = {CellKey(CellOf(p[0]), CellOf(p[1]), CellOf(p[2])), i};
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    return x.mKey != y.mKey ? x.mKey < y.mKey : x.mPoint < y.mPoint;
  });
  // Where each cell's run of entries starts.
  ZnxPairKeyMap runStart;
  for (int32_t i = 0; i < count; ++i) runStart.Insert(entries[i].mKey, i);
  bool found = false;
  for (int32_t k = 0; k < count; ++k) {
    const ZnxVector4 pk = GetControlPointAt(k);
    int32_t best = -1;
    int64_t low[3];
    int64_t high[3];
    for (int a = 0; a < 3; ++a) {
      low[a] = CellOf(pk[a] - kWeldTolerance);
      high[a] = std::max(low[a], std::min(low[a] + 2, CellOf(pk[a] + kWeldTolerance)));
    }
    for (int64_t x = low[0]; x <= high[0]; ++x)
      for (int64_t y = low[1]; y <= high[1]; ++y)
        for (int64_t z = low[2]; z <= high[2]; ++z) {
          const uint64_t key = CellKey(x, y, z);
          const int32_t start = runStart.Find(key);
          if (start < 0) continue;
          for (const Entry* at = entries.begin() + start; at != entries.end() && at->mKey == key && at->mPoint < k; ++at) {
            if (at->mPoint <= best) continue;
            const ZnxVector4 pj = GetControlPointAt(at->mPoint);
            const double x = pj[0] - pk[0];
            const double y = pj[1] - pk[1];
            const double z = pj[2] - pk[2];
            if (std::sqrt(x * x + y * y + z * z) <= kWeldTolerance) best = at->mPoint;
          }
        }
    duplicates[k] = best >= 0 ? duplicates[best] : k;
    if (best >= 0) found = true;
  }
  return found;
}

void ZnxMesh::MergePoints(const ZnxArray<int32_t>& duplicates) {
  const int32_t count = GetControlPointsCount();
  // A map from elsewhere is used only when every point stands for itself or an earlier one.
  if (duplicates.GetCount() != count) return;
  for (int32_t i = 0; i < count; ++i)
    if (duplicates[i] < 0 || duplicates[i] > i) return;
  ZnxArray<int32_t> representative;
  representative.Resize(count);
  ZnxArray<int32_t> newIndex;
  newIndex.Resize(count);
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    representative[i] = duplicates[i] == i ? i : representative[duplicates[i]];
    newIndex[i] = duplicates[i] == i ? kept++ : -1;
  }
  const int32_t corners = GetPolygonVertexCount();

  // Normals: each corner gets the normal of the point it used, and the element becomes one
  // value per corner.
  ZnxLayer* layer = GetLayer(0);
  ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
  if (normals) {
    ZnxArray<ZnxVector4> byCorner;
    byCorner.Resize(corners);
    for (int32_t k = 0; k < corners; ++k) {
      const int32_t v = mPolygonVertices[k];
      if (v >= 0 && v < count) byCorner[k] = ValueAtPoint(normals, v);
    }
    normals->GetIndexArray().Clear();
    normals->SetReferenceMode(Element::eDirect);
    ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
    direct.Clear();
    direct.SetCount(corners);
    if (corners > 0) {
      ZnxVector4* values = direct.GetLocked(ZnxLayerElementArray::eReadWriteLock);
      if (values) {
        for (int32_t k = 0; k < corners; ++k) values[k] = byCorner[k];
        direct.Release(&values);
      }
    }
    // Mapped by point, these values would be read at the wrong corners.
    normals->SetMappingMode(Element::eByPolygonVertex);
  }
  for (int32_t k = 0; k < corners; ++k) {
    const int32_t v = mPolygonVertices[k];
    if (v >= 0 && v < count) mPolygonVertices[k] = representative[v];
  }

  // Edges: the first of every pair of points stays.
  {
    ZnxPairKeyMap seen;
    ZnxArray<int32_t> keptEdges;
    BeginEdgeEndCache();
    for (int32_t e = 0; e < GetMeshEdgeCount(); ++e) {
      int32_t a = -1;
      int32_t b = -1;
      GetMeshEdgeEnds(e, a, b);
      const bool first = a >= 0 && b >= 0 && seen.Insert(EdgeKey(a, b));
      if (e == 0 || first) keptEdges.Add(mEdges[e]);
    }
    EndEdgeEndCache();
    mEdges = keptEdges;
  }

  // Skin: every weight moves to its point's representative.
  if (ZnxSkin* skin = FirstSkin(*this)) MoveWeightsToRepresentatives(skin, count, representative, newIndex);

  // Control points: the duplicates go and the corners follow, and so do the values of the
  // elements mapped by point (the UVs a split left per point).
  if (kept != count) {
    ZnxArray<int32_t> gone;  // descending
    for (int32_t i = count - 1; i >= 0; --i)
      if (newIndex[i] < 0) gone.Add(i);
    for (int32_t l = 0; l < GetLayerCount(); ++l) {
      ZnxLayer* holder = GetLayer(l);
      for (int32_t type = 1; type <= Element::kLastTextureType; ++type) {
        for (bool isUV : {false, true}) {
          if (isUV && !Element::IsTextureType(type)) continue;
          Element* element = holder->GetLayerElementOfType(type, isUV);
          if (!element || element->GetMappingMode() != Element::eByVertice) continue;
          if (type == Element::eUV || type == Element::eUserData) continue;  // seen as 14 / no plain values
          if (element->GetReferenceMode() == Element::eDirect)
            ZnxRemoveArrayPositions(element->GetDirectArray(), gone);
          else
            ZnxRemoveArrayPositions(element->GetIndexArray(), gone);
        }
      }
    }
    ZnxVector4* points = GetControlPoints();
    for (int32_t i = 0; i < count; ++i)
      if (newIndex[i] >= 0) points[newIndex[i]] = points[i];
    SetControlPointCount(kept);
    for (int32_t k = 0; k < corners; ++k) {
      const int32_t v = mPolygonVertices[k];
      if (v >= 0 && v < count) mPolygonVertices[k] = newIndex[v];
    }
  }

  // Target shapes keep their first points and normals.
  for (int32_t i = 0, shapes = GetShapeCount(); i < shapes; ++i) {
    ZnxShape* shape = GetShapeAt(i);
    if (!shape) continue;
    ZnxArray<ZnxVector4> points;
    ZnxArray<ZnxVector4> shapeNormals;
    ZnxLayer* shapeLayer = shape->GetLayer(0);
    ZnxLayerElementNormal* element = shapeLayer ? shapeLayer->GetNormals() : nullptr;
    for (int32_t j = 0; j < kept && j < shape->GetControlPointsCount(); ++j) {
      points.Add(shape->GetControlPointAt(j));
      if (element) shapeNormals.Add(ValueAtPoint(element, j));
    }
    shape->InitControlPoints(kept);
    shape->InitNormals(kept);
    ZnxLayerElementNormal* fresh = shape->GetLayer(0)->GetNormals();
    for (int32_t j = 0; j < points.GetCount(); ++j) {
      shape->SetControlPointAt(points[j], j);
      if (fresh && j < shapeNormals.GetCount()) fresh->GetDirectArray().SetAt(j, shapeNormals[j]);
    }
  }
}

ZnxMesh* ZnxMesh::CreateTestMesh(ZnxManager* manager) {
  ZnxMesh* mesh = Create(manager, "TestMesh");
  if (!mesh) return nullptr;
  mesh->InitControlPoints(8);
  static const int32_t kQuads[6][4] = {{0, 1, 3, 2}, {2, 3, 5, 4}, {4, 5, 7, 6},
                                       {6, 7, 1, 0}, {1, 7, 5, 3}, {6, 0, 2, 4}};
  for (const auto& quad : kQuads) {
    mesh->BeginPolygon(-1, -1, -1, true);
    for (int32_t corner : quad) mesh->AddPolygon(corner, -1);
    mesh->EndPolygon();
  }
  return mesh;
}

int32_t ZnxMesh::GetSmoothingIndexCount() const {
  ZnxLayer* layer = GetLayer(0);
  ZnxLayerElementSmoothing* smoothing = layer ? layer->GetSmoothing() : nullptr;
  return smoothing ? smoothing->GetIndexArray().GetCount() : 0;
}
