// Normals made from the polygon geometry: per control point or per corner, with the smoothing
// elements choosing which corners take the average over their control point.

#include <algorithm>
#include <cmath>

#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_mesh_corner_map.h"
#include "sdk/geometry/znx_pair_key_map.h"
#include "sdk/scene/znx_layer.h"

namespace {

struct Accumulation {
  ZnxVector4 mSum;
  int32_t mCount;
};

void NormalizeXYZ(ZnxVector4& v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0) return;
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
}

ZnxVector4 FinalNormal(const Accumulation& record) {
  if (record.mCount <= 0) return ZnxVector4(0.0, 0.0, 0.0, 1.0);
  ZnxVector4 v = record.mSum / double(record.mCount);
  NormalizeXYZ(v);
  return v;
}

ZnxVector4 Cross(const ZnxVector4& a, const ZnxVector4& b) {
  return ZnxVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                    a[0] * b[1] - a[1] * b[0], 1.0);
}

}  // namespace

ZnxVector4 ZnxMesh::CornerVector(int32_t polygon, int32_t corner, bool clockwise) const {
  const PolygonRecord& r = mPolygons[polygon];
  const int32_t points = GetControlPointsCount();
  const int32_t* pv = mPolygonVertices.GetData() + r.mStart;
  const int32_t p = pv[corner];
  const int32_t a = pv[corner == 0 ? r.mSize - 1 : corner - 1];
  const int32_t b = pv[corner + 1 == r.mSize ? 0 : corner + 1];
  if (p < 0 || p >= points || a < 0 || a >= points || b < 0 || b >= points)
    return ZnxVector4(0.0, 0.0, 0.0, 1.0);
  const ZnxVector4 P = GetControlPointAt(p);
  const ZnxVector4 toA = GetControlPointAt(a) - P;
  const ZnxVector4 toB = GetControlPointAt(b) - P;
  return clockwise ? Cross(toA, toB) : Cross(toB, toA);
}

namespace {

// One record per control point: the sum of the raw corner vectors of its corners.
void ControlPointSums(const ZnxMesh& mesh, bool clockwise, ZnxArray<Accumulation>& sums,
                      ZnxVector4 (ZnxMesh::*corner)(int32_t, int32_t, bool) const) {
  const int32_t points = mesh.GetControlPointsCount();
  sums.Clear();
  sums.Resize(points);
  for (int32_t p = 0; p < mesh.GetPolygonCount(); ++p) {
    const int32_t size = mesh.GetPolygonSize(p);
    for (int32_t c = 0; c < size; ++c) {
      const int32_t point = mesh.GetPolygonVertex(p, c);
      if (point < 0 || point >= points) continue;
      sums[point].mSum += (mesh.*corner)(p, c, clockwise);
      sums[point].mCount += 1;
    }
  }
}

// The smoothing value at a position of an element's data, through its index array when it
// has one; 0 outside the data.
int32_t SmoothingValue(ZnxLayerElementSmoothing* element, int32_t position) {
  if (element->GetReferenceMode() != ZnxLayerElement::eDirect) {
    ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
    if (position < 0 || position >= indices.GetCount()) return 0;
    position = indices.GetAt(position);
  }
  ZnxLayerElementArrayTemplate<int32_t>& values = element->GetDirectArray();
  if (position < 0 || position >= values.GetCount()) return 0;
  return values.GetAt(position);
}

}  // namespace

bool ZnxMesh::GenerateNormals(bool overwrite, bool byControlPoint, bool clockwise) {
  ZnxLayer* layer = GetLayer(0);
  if (!layer) return false;
  if (ZnxLayerElementNormal* existing = layer->GetNormals()) {
    if (!overwrite) return true;
    existing->Clear();
  }
  ZnxArray<Accumulation> records;
  if (byControlPoint) {
    ControlPointSums(*this, clockwise, records, &ZnxMesh::CornerVector);
    InitNormals(0);
    ZnxLayerElementNormal* normals = layer->GetNormals();
    if (!normals) return false;
    ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
    const int32_t count = std::min(records.GetCount(), direct.GetCount());
    if (count == 0) return true;
    ZnxVector4* values = direct.GetLocked(ZnxLayerElementArray::eWriteLock);
    if (!values) return false;
    for (int32_t i = 0; i < count; ++i)
      values[i] = FinalNormal(records[i]);
    direct.Release(&values);
    return true;
  }

  const int32_t cornerCount = GetPolygonVertexCount();
  ZnxArray<ZnxVector4> result;
  result.Resize(cornerCount);
  for (int32_t p = 0; p < GetPolygonCount(); ++p) {
    const PolygonRecord& r = mPolygons[p];
    for (int32_t c = 0; c < r.mSize; ++c) {
      ZnxVector4 v = CornerVector(p, c, clockwise);
      NormalizeXYZ(v);
      result[r.mStart + c] = v;
    }
  }

  if (GetElementSmoothingCount() != 0) {
    ZnxArray<Accumulation> sums;
    ControlPointSums(*this, clockwise, sums, &ZnxMesh::CornerVector);
    ZnxArray<ZnxVector4> averaged;
    averaged.Resize(sums.GetCount());
    for (int32_t i = 0; i < sums.GetCount(); ++i) averaged[i] = FinalNormal(sums[i]);
    // Edge of every side, found once through its point pair instead of a scan per corner.
    ZnxPairKeyMap edgeOfPair;
    BeginEdgeEndCache();
    for (int32_t e = 0; e < GetMeshEdgeCount(); ++e) {
      int32_t a = -1;
      int32_t b = -1;
      GetMeshEdgeEnds(e, a, b);
      if (a >= 0) edgeOfPair.Insert(EdgeKey(a, b), e);
    }
    ZnxArray<uint8_t> marked;
    marked.Resize(cornerCount);
    const int32_t points = GetControlPointsCount();
    for (int32_t k = 0; k < GetElementSmoothingCount(); ++k) {
      ZnxLayerElementSmoothing* smoothing = GetElementSmoothing(k);
      if (!smoothing) continue;
      const int32_t mapping = smoothing->GetMappingMode();
      for (int32_t p = 0; p < GetPolygonCount(); ++p) {
        const PolygonRecord& r = mPolygons[p];
        if (mapping == ZnxLayerElement::eByPolygon) {
          if (SmoothingValue(smoothing, p) > 0)
            for (int32_t c = 0; c < r.mSize; ++c) marked[r.mStart + c] = 1;
          continue;
        }
        if (mapping != ZnxLayerElement::eByEdge) break;
        ZnxLayerElementArrayTemplate<int32_t>& values = smoothing->GetDirectArray();
        for (int32_t c = 0; c < r.mSize; ++c) {
          const int32_t corner = r.mStart + c;
          const int32_t e = edgeOfPair.Find(
              EdgeKey(mPolygonVertices[corner], mPolygonVertices[NextCornerIndex(p, corner)]));
          if (e < 0 || e >= values.GetCount() || values.GetAt(e) <= 0) continue;
          int32_t a = -1;
          int32_t b = -1;
          GetMeshEdgeEnds(e, a, b);
          for (int32_t d = 0; d < r.mSize; ++d) {
            const int32_t point = mPolygonVertices[r.mStart + d];
            if (point == a || point == b) marked[r.mStart + d] = 1;
          }
        }
      }
    }
    EndEdgeEndCache();
    for (int32_t j = 0; j < cornerCount; ++j) {
      const int32_t point = mPolygonVertices[j];
      if (marked[j] && point >= 0 && point < points) result[j] = averaged[point];
    }
  }

  InitNormals(cornerCount);
  ZnxLayerElementNormal* normals = layer->GetNormals();
  if (!normals) return false;
  // Corner normals stay mapped by corner even when there are as many corners as points:
  // mapped by point they would be read back at the wrong corners.
  normals->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
  direct.Clear();
  direct.SetCount(cornerCount);
  if (cornerCount == 0) return true;
  ZnxVector4* values = direct.GetLocked(ZnxLayerElementArray::eWriteLock);
  if (!values) return false;
  for (int32_t j = 0; j < cornerCount; ++j) values[j] = result[j];
  direct.Release(&values);
  return true;
}

bool ZnxMesh::AreNormalsCounterClockwise() const {
  ZnxLayer* layer = GetLayer(0);
  ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
  if (!normals) return false;
  ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
  const int32_t valueCount = direct.GetCount();
  if (valueCount == 0) return false;
  const int32_t points = GetControlPointsCount();
  const bool indexed = normals->GetReferenceMode() != ZnxLayerElement::eDirect;
  ZnxLayerElementArrayTemplate<int32_t>& indices = normals->GetIndexArray();
  if (indexed && indices.GetCount() != points) return false;
  ZnxArray<Accumulation> sums;
  ControlPointSums(*this, false, sums, &ZnxMesh::CornerVector);
  for (int32_t i = 0; i < points; ++i) {
    const int32_t at = indexed ? indices.GetAt(i) : i;
    // A short normal array ends the comparison instead of being read past.
    if (at < 0 || at >= valueCount) continue;
    const ZnxVector4 stored = direct.GetAt(at);
    const ZnxVector4 expected = FinalNormal(sums[i]);
    const double dx = stored[0] - expected[0];
    const double dy = stored[1] - expected[1];
    const double dz = stored[2] - expected[2];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.01) return true;
  }
  return false;
}

bool ZnxMesh::AverageSharedNormals(const ZnxMesh* reference) {
  if (!reference || reference->GetControlPointsCount() != GetControlPointsCount() ||
      reference->GetPolygonCount() != GetPolygonCount() ||
      reference->GetPolygonVertexCount() != GetPolygonVertexCount())
    return false;
  for (int32_t p = 0; p < GetPolygonCount(); ++p) {
    const PolygonRecord& mine = mPolygons[p];
    const PolygonRecord& theirs = reference->mPolygons[p];
    if (mine.mSize != theirs.mSize) return false;
    for (int32_t c = 0; c < mine.mSize; ++c)
      if (mPolygonVertices[mine.mStart + c] != reference->mPolygonVertices[theirs.mStart + c])
        return false;
  }
  const int32_t elementCount = GetElementNormalCount();
  if (elementCount != reference->GetElementNormalCount()) return false;
  for (int32_t j = 0; j < elementCount; ++j) {
    const ZnxLayerElementNormal* a = GetElementNormal(j);
    const ZnxLayerElementNormal* b = reference->GetElementNormal(j);
    if (!a || !b || a->GetMappingMode() != b->GetMappingMode() ||
        a->GetReferenceMode() != b->GetReferenceMode() ||
        a->GetDirectArray().GetCount() != b->GetDirectArray().GetCount())
      return false;
    if (a->GetReferenceMode() != ZnxLayerElement::eDirect &&
        a->GetIndexArray().GetCount() != b->GetIndexArray().GetCount())
      return false;
  }
  ZnxControlPointCornerMap map;
  map.Build(this);
  if (!map.HasEntries()) return false;

  ZnxArray<int32_t> shared;
  for (int32_t j = 0; j < elementCount; ++j) {
    ZnxLayerElementNormal* element = GetElementNormal(j);
    const ZnxLayerElementNormal* model = reference->GetElementNormal(j);
    ZnxLayerElementArrayTemplate<ZnxVector4>& direct = element->GetDirectArray();
    ZnxLayerElementArrayTemplate<ZnxVector4>& modelDirect = model->GetDirectArray();
    const int32_t count = direct.GetCount();
    const bool indexed = element->GetReferenceMode() != ZnxLayerElement::eDirect;
    ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
    const int32_t indexCount = indexed ? indices.GetCount() : 0;
    // A corner's position in the direct values, -1 when it has none.
    auto resolve = [&](int32_t corner) {
      if (indexed) corner = corner < indexCount ? indices.GetAt(corner) : -1;
      return corner >= 0 && corner < count ? corner : -1;
    };
    for (int32_t point = 0; point < map.GetCount(); ++point) {
      const ZnxArray<int32_t>* corners = map.GetList(point);
      if (!corners || corners->GetCount() <= 2) continue;
      shared.Clear();
      auto addOnce = [&](int32_t h) {
        for (int32_t seen : shared)
          if (seen == h) return;
        shared.Add(h);
      };
      for (int32_t l1 = 0; l1 < corners->GetCount(); ++l1) {
        const int32_t h1 = resolve((*corners)[l1]);
        if (h1 < 0) continue;
        const ZnxVector4 n1 = modelDirect.GetAt(h1);
        for (int32_t l2 = l1 + 1; l2 < corners->GetCount(); ++l2) {
          const int32_t h2 = resolve((*corners)[l2]);
          if (h2 < 0) continue;
          const ZnxVector4 n2 = modelDirect.GetAt(h2);
          bool same = true;
          for (int k = 0; k < 4 && same; ++k) same = std::fabs(n1[k] - n2[k]) <= 1e-6;
          if (!same) continue;
          addOnce(h1);
          addOnce(h2);
        }
      }
      if (shared.GetCount() == 0) continue;
      ZnxVector4 sum;
      for (int32_t h : shared) sum += direct.GetAt(h);
      sum = sum / double(shared.GetCount());
      NormalizeXYZ(sum);
      for (int32_t h : shared) direct.SetAt(h, sum);
    }
  }
  return true;
}
