// Normals made from the polygon geometry: per control point or per corner, with the smoothing
// elements choosing which corners take the average over their control point.

#include <algorithm>
#include <cmath>

#include "sdk/geometry/znx_bit_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_mesh_corner_map.h"
#include "sdk/geometry/znx_point_pair_index.h"
#include "sdk/scene/znx_layer.h"

namespace {

// The sum of the raw corner vectors of a control point's corners. Every corner vector has a w
// of 1, so w counts the corners: a count of its own would make each record 40 bytes instead of
// 32, and the records are one per point.
using Accumulation = ZnxVector4;

void NormalizeXYZ(ZnxVector4& v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0) return;
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
}

ZnxVector4 FinalNormal(const Accumulation& record) {
  if (record[3] <= 0.0) return ZnxVector4(0.0, 0.0, 0.0, 1.0);
  ZnxVector4 v = record / record[3];
  NormalizeXYZ(v);
  return v;
}

ZnxVector4 Cross(const ZnxVector4& a, const ZnxVector4& b) {
  return ZnxVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                    a[0] * b[1] - a[1] * b[0], 1.0);
}

}  // namespace

namespace {

// The raw arrays of a mesh that the normal loops read, taken once instead of through the
// checked per-corner accessors.
struct NormalSource {
  const ZnxMesh::PolygonRecord* mPolygons;
  int32_t mPolygonCount;
  const int32_t* mCorners;
  const ZnxVector4* mPoints;
  int32_t mPointCount;
};

NormalSource NormalSourceOf(const ZnxMesh& mesh) {
  const ZnxArray<ZnxMesh::PolygonRecord>& polygons = mesh.GetPolygonRecords();
  // The point array is only read here; the accessor is not const because callers may write.
  const ZnxVector4* points = const_cast<ZnxMesh&>(mesh).GetControlPoints();
  return {polygons.GetData(), polygons.GetCount(), mesh.GetPolygonVertices(), points,
          mesh.GetControlPointsCount()};
}

// Corner vector of the side pair at corner c of polygon r, (0, 0, 0, 1) for corners naming no
// point.
ZnxVector4 CornerVectorOf(const NormalSource& mesh, const ZnxMesh::PolygonRecord& r, int32_t c,
                          bool clockwise) {
  const int32_t* pv = mesh.mCorners + r.mStart;
  const int32_t points = mesh.mPointCount;
  const int32_t p = pv[c];
  const int32_t a = pv[c == 0 ? r.mSize - 1 : c - 1];
  const int32_t b = pv[c + 1 == r.mSize ? 0 : c + 1];
  if (p < 0 || p >= points || a < 0 || a >= points || b < 0 || b >= points)
    return ZnxVector4(0.0, 0.0, 0.0, 1.0);
  const ZnxVector4& P = mesh.mPoints[p];
  const ZnxVector4 toA = mesh.mPoints[a] - P;
  const ZnxVector4 toB = mesh.mPoints[b] - P;
  return clockwise ? Cross(toA, toB) : Cross(toB, toA);
}

// One record per control point: the sum of the raw corner vectors of its corners, added in
// polygon and corner order.
void ControlPointSums(const NormalSource& mesh, bool clockwise, ZnxArray<Accumulation>& sums) {
  const int32_t points = mesh.mPointCount;
  sums.Clear();
  sums.Resize(points);
  for (int32_t p = 0; p < mesh.mPolygonCount; ++p) {
    const ZnxMesh::PolygonRecord& r = mesh.mPolygons[p];
    for (int32_t c = 0; c < r.mSize; ++c) {
      const int32_t point = mesh.mCorners[r.mStart + c];
      if (point < 0 || point >= points) continue;
      sums[point] += CornerVectorOf(mesh, r, c, clockwise);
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

// The values of an element's direct array, read under one lock instead of one per value.
class SmoothingEdgeValues {
 public:
  explicit SmoothingEdgeValues(ZnxLayerElementArrayTemplate<int32_t>& values)
      : mArray(values), mCount(values.GetCount()) {
    if (mCount > 0) mValues = values.GetLocked(ZnxLayerElementArray::eReadLock);
  }
  ~SmoothingEdgeValues() {
    if (mValues) mArray.Release(&mValues);
  }
  SmoothingEdgeValues(const SmoothingEdgeValues&) = delete;
  SmoothingEdgeValues& operator=(const SmoothingEdgeValues&) = delete;

  // True when edge e has a value above 0; edges past the values are not smooth.
  bool IsSmooth(int32_t e) {
    if (e < 0 || e >= mCount) return false;
    return (mValues ? mValues[e] : mArray.GetAt(e)) > 0;
  }

 private:
  ZnxLayerElementArrayTemplate<int32_t>& mArray;
  int32_t mCount;
  int32_t* mValues = nullptr;
};

}  // namespace

void ZnxMesh::IndexEdgesByPoints(ZnxPointPairIndex& edgeOfPair) const {
  const int32_t points = GetControlPointsCount();
  const int32_t corners = GetPolygonVertexCount();
  const int32_t edges = GetMeshEdgeCount();
  const int32_t* pv = mPolygonVertices.GetData();
  // An edge's ends as GetMeshEdgeEnds gives them, without a search for the polygon of every
  // edge: only an edge at the last corner of its polygon needs it, to wrap to corner 0.
  ZnxBitArray polygonStarts(corners + 1);
  for (const PolygonRecord& r : mPolygons) polygonStarts.SetBit(r.mStart);
  polygonStarts.SetBit(corners);
  auto ends = [&](int32_t e, int32_t& a, int32_t& b) {
    a = -1;
    b = -1;
    const int32_t corner = mEdges[e];
    if (corner < 0 || corner >= corners) return;
    a = pv[corner];
    if (!polygonStarts.GetBit(corner + 1)) {
      b = pv[corner + 1];
      return;
    }
    const int32_t p = PolygonOfCorner(corner);
    if (p >= 0) b = pv[NextCornerIndex(p, corner)];
  };
  edgeOfPair.BeginCounting(points);
  for (int32_t e = 0; e < edges; ++e) {
    int32_t a, b;
    ends(e, a, b);
    if (a >= 0) edgeOfPair.Count(a, b);
  }
  edgeOfPair.EndCounting(true);
  for (int32_t e = 0; e < edges; ++e) {
    int32_t a, b;
    ends(e, a, b);
    if (a >= 0) edgeOfPair.Insert(a, b, e);
  }
}

void ZnxMesh::MarkEdgeSmoothCorners(ZnxLayerElementSmoothing* smoothing,
                                    const ZnxPointPairIndex& edgeOfPair,
                                    ZnxArray<uint8_t>& marked) const {
  const int32_t points = GetControlPointsCount();
  const int32_t* pv = mPolygonVertices.GetData();
  // A smooth edge marks the corners of its polygon that use either of its points. Only corners
  // on a control point take the average, so the points are stamped with the polygon instead of
  // comparing every corner of the polygon with every smooth side.
  ZnxArray<int32_t> stamp;
  stamp.Resize(points);
  for (int32_t& value : stamp) value = -1;
  SmoothingEdgeValues values(smoothing->GetDirectArray());
  for (int32_t p = 0; p < GetPolygonCount(); ++p) {
    const PolygonRecord& r = mPolygons[p];
    bool any = false;
    for (int32_t c = 0; c < r.mSize; ++c) {
      // The side's edge joins the same two points, so they stand for the edge's ends.
      const int32_t a = pv[r.mStart + c];
      const int32_t b = pv[r.mStart + (c + 1 == r.mSize ? 0 : c + 1)];
      if (!values.IsSmooth(edgeOfPair.Find(a, b))) continue;
      if (a >= 0 && a < points) stamp[a] = p;
      if (b >= 0 && b < points) stamp[b] = p;
      any = true;
    }
    if (!any) continue;
    for (int32_t c = 0; c < r.mSize; ++c) {
      const int32_t point = pv[r.mStart + c];
      if (point >= 0 && point < points && stamp[point] == p) marked[r.mStart + c] = 1;
    }
  }
}

bool ZnxMesh::GenerateNormals(bool overwrite, bool byControlPoint, bool clockwise) {
  ZnxLayer* layer = GetLayer(0);
  if (!layer) return false;
  ZnxLayerElementNormal* existing = layer->GetNormals();
  if (existing && !overwrite) return true;
  const NormalSource mesh = NormalSourceOf(*this);
  ZnxArray<Accumulation> records;
  if (byControlPoint) {
    if (existing) existing->Clear();
    ControlPointSums(mesh, clockwise, records);
    InitNormals(0);
    ZnxLayerElementNormal* normals = layer->GetNormals();
    if (!normals) return false;
    ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
    const int32_t count = std::min(records.GetCount(), direct.GetCount());
    if (count == 0) return true;
    ZnxVector4* values = direct.GetLocked(ZnxLayerElementArray::eReadWriteLock);
    if (!values) return false;
    for (int32_t i = 0; i < count; ++i)
      values[i] = FinalNormal(records[i]);
    direct.Release(&values);
    return true;
  }

  const int32_t cornerCount = GetPolygonVertexCount();
  const int32_t points = GetControlPointsCount();
  // Smooth corners take their control point's average; every other corner keeps its own
  // corner normal.
  ZnxArray<uint8_t> marked;
  // Each control point's record becomes its final normal in place: a second array of a vector
  // per point would be fresh memory to fault in on large meshes.
  ZnxArray<Accumulation> averaged;
  if (GetElementSmoothingCount() != 0) {
    ControlPointSums(mesh, clockwise, averaged);
    for (Accumulation& record : averaged) record = FinalNormal(record);
    marked.Resize(cornerCount);
    // The first edge of every point pair, made when an element mapped by edge needs it.
    ZnxPointPairIndex edgeOfPair;
    bool edgesIndexed = false;
    for (int32_t k = 0; k < GetElementSmoothingCount(); ++k) {
      ZnxLayerElementSmoothing* smoothing = GetElementSmoothing(k);
      if (!smoothing) continue;
      const int32_t mapping = smoothing->GetMappingMode();
      if (mapping == ZnxLayerElement::eByEdge) {
        if (!edgesIndexed) IndexEdgesByPoints(edgeOfPair);
        edgesIndexed = true;
        MarkEdgeSmoothCorners(smoothing, edgeOfPair, marked);
      } else if (mapping == ZnxLayerElement::eByPolygon) {
        for (int32_t p = 0; p < GetPolygonCount(); ++p) {
          const PolygonRecord& r = mPolygons[p];
          if (SmoothingValue(smoothing, p) > 0)
            for (int32_t c = 0; c < r.mSize; ++c) marked[r.mStart + c] = 1;
        }
      }
    }
    // The smoothing step ends the edge-end cache, also one its caller had begun.
    EndEdgeEndCache();
  }

  ZnxLayerElementNormal* normals = existing;
  if (normals) {
    // Normals made again over as many earlier ones keep their storage: freeing it and making a
    // fresh array of the same size would fault in and zero new pages on every call for a large
    // mesh. Every value is written below, so the values kept are not cleared first. Storage of
    // another size is given back and made anew below, as a cleared element would be.
    normals->GetIndexArray().Clear();
    normals->SetReferenceMode(ZnxLayerElement::eDirect);
  } else {
    InitNormals(cornerCount);
    normals = layer->GetNormals();
    if (!normals) return false;
  }
  // Corner normals stay mapped by corner even when there are as many corners as points:
  // mapped by point they would be read back at the wrong corners.
  normals->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
  if (direct.GetCount() != cornerCount) {
    direct.Clear();
    direct.SetCount(cornerCount);
  }
  if (cornerCount == 0) return true;
  // A read-write access keeps the values just made: a write-only access would free them and
  // zero a fresh buffer, and the normals are written straight into the element instead of
  // through a staging copy. Both spare a pass over fresh memory on large meshes.
  ZnxVector4* values = direct.GetLocked(ZnxLayerElementArray::eReadWriteLock);
  if (!values) return false;
  for (int32_t p = 0; p < mesh.mPolygonCount; ++p) {
    const PolygonRecord& r = mPolygons[p];
    for (int32_t c = 0; c < r.mSize; ++c) {
      const int32_t j = r.mStart + c;
      const int32_t point = mPolygonVertices[j];
      if (marked.GetCount() != 0 && marked[j] && point >= 0 && point < points) {
        values[j] = averaged[point];
        continue;
      }
      ZnxVector4 v = CornerVectorOf(mesh, r, c, clockwise);
      NormalizeXYZ(v);
      values[j] = v;
    }
  }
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
  const NormalSource mesh = NormalSourceOf(*this);
  ControlPointSums(mesh, false, sums);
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
