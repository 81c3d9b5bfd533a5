// Tangents and binormals per corner from the positions, normals and one UV set of a mesh.
// Corners that share a control point, a normal, a UV index and a handedness share one averaged
// frame; any difference (a UV seam, a hard edge, a mirrored UV) keeps them apart.

#include <cmath>

#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer.h"

namespace {

// Per-corner state filled by the keep lambda and read by the grouping pass. mActive marks a corner
// that got a frame and has not yet been folded into an earlier corner's group. mGroup stays -1
// until the grouping pass numbers it within its control point's list, so group numbers are unique
// only per point.
struct CornerRecord {
  bool mActive = false;
  int32_t mGroup = -1;
  int32_t mPolygon = -1;
  int32_t mCorner = -1;  // polygon-vertex index
  int32_t mUVIndex = -1;
  int32_t mPoint = -1;
  ZnxVector4 mNormal;
  ZnxVector4 mTangent;
  ZnxVector4 mBinormal;
};

// Only x, y and z take part; the three-component helpers here ignore w.
double Dot3(const ZnxVector4& a, const ZnxVector4& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The result's w is always 1.0, whatever the inputs hold, so every binormal built with it ends
// with w of 1.
ZnxVector4 Cross3(const ZnxVector4& a, const ZnxVector4& b) {
  return ZnxVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                    a[0] * b[1] - a[1] * b[0], 1.0);
}

// A zero vector is left as it is rather than divided by zero, and w is never touched.
void Normalize3(ZnxVector4& v) {
  const double length = std::sqrt(Dot3(v, v));
  if (length == 0.0) return;
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
}

// One tangent and one binormal per corner of a triangle, from the change of u and v along
// its sides.
void TriangleFrame(const ZnxVector4 (&p)[3], const ZnxVector4 (&n)[3], const ZnxVector2 (&uv)[3],
                   ZnxVector4 (&t)[3], ZnxVector4 (&b)[3]) {
  ZnxVector4 tangent(0.0, 0.0, 0.0, 0.0);
  ZnxVector4 binormal(0.0, 0.0, 0.0, 0.0);
  // For each axis a, the triangle is a plane in (position a, u, v) space whose normal c gives
  // c0·dp + c1·du + c2·dv = 0, so dp/du = -c1/c0 is the tangent's a component and dp/dv = -c2/c0
  // the binormal's. Example: corners (0,0), (1,0), (1,1) with equal UVs give, for x, e1 = (1,1,0)
  // and e2 = (1,1,1), so c ∝ (1,-1,0), tangent x = 1 and binormal x = 0.
  for (int a = 0; a < 3; ++a) {
    const ZnxVector4 e1(p[1][a] - p[0][a], uv[1][0] - uv[0][0], uv[1][1] - uv[0][1], 0.0);
    const ZnxVector4 e2(p[2][a] - p[0][a], uv[2][0] - uv[0][0], uv[2][1] - uv[0][1], 0.0);
    ZnxVector4 c = Cross3(e1, e2);
    Normalize3(c);
    // c0 comes only from the UV differences, so it is near zero when the UVs collapse to a line or
    // a point; forcing it to 1 keeps the division finite, and the component is then arbitrary.
    if (std::fabs(c[0]) <= 1e-6) c[0] = 1.0;
    tangent[a] = -c[1] / c[0];
    binormal[a] = -c[2] / c[0];
  }
  // Each corner's tangent is the triangle tangent with its own normal's component removed, then
  // renormalised. The (t × binormal) · n of all three corners are summed so the triangle gets one
  // handedness: t = (1,0,0), binormal (0,1,0) and n = (0,0,1) give +1 per corner.
  double handedness = 0.0;
  for (int k = 0; k < 3; ++k) {
    t[k] = tangent - n[k] * Dot3(n[k], tangent);
    Normalize3(t[k]);
    handedness += Dot3(Cross3(t[k], binormal), n[k]);
  }
  // Tangent w holds the handedness as ±1, with zero counted as +1. The output binormal is rebuilt
  // as n × t rather than taken from the UVs, and it is negated for negative handedness. For a
  // mirrored quad, t = (-1,0,0) gives n × t = (0,-1,0), which the flip turns into (0,1,0).
  for (int k = 0; k < 3; ++k) {
    t[k][3] = handedness >= 0.0 ? 1.0 : -1.0;
    b[k] = Cross3(n[k], t[k]);
    Normalize3(b[k]);
    if (handedness < 0.0) {
      b[k][0] = -b[k][0];
      b[k][1] = -b[k][1];
      b[k][2] = -b[k][2];
    }
  }
}

// All four components, w included, must agree within 1e-6. Corners whose normals differ by more
// never share a frame.
bool SameNormal(const ZnxVector4& a, const ZnxVector4& b) {
  for (int k = 0; k < 4; ++k)
    if (std::fabs(a[k] - b[k]) > 1e-6) return false;
  return true;
}

// Zero maps to +1, as the handedness does in TriangleFrame.
double Sign(double value) { return value >= 0.0 ? 1.0 : -1.0; }

}  // namespace

// Builds one frame per fan-triangle corner into records, groups each control point's records, then
// writes the averaged frames, mapped by corner, into the target layer's tangent and binormal
// elements. Returns false on a null uvs, when layer 0 has no normals, when no layer can be made,
// or when the output arrays cannot be locked.
bool ZnxMesh::GenerateTangents(ZnxLayerElementUV* uvs, int32_t layerIndex, bool overwrite) {
  ZnxLayer* layer0 = GetLayer(0);
  if (!uvs || !layer0 || !layer0->GetNormals()) return false;
  // The check looks at layer 0's tangents, not those of the target layer. Without overwrite, once
  // layer 0 has tangents, every call returns true at once and writes nothing.
  if (!overwrite && layer0->GetTangents()) return true;

  const int32_t points = GetControlPointsCount();
  const int32_t corners = GetPolygonVertexCount();
  const char* uvName = uvs->GetName();
  // One record per corner, at its polygon-vertex index; corners naming no point get none.
  ZnxArray<CornerRecord> records;
  if (!records.Resize(corners)) return false;
  // Every record starts inactive with -1 indices, so corners that keep never reaches are skipped
  // by the counting and grouping passes.
  for (CornerRecord& record : records) record = CornerRecord();

  // Reads one fan corner. A UV that fails to resolve, or is unmapped, becomes (0,0), so such
  // corners still get a frame instead of failing the call.
  auto read = [&](int32_t polygon, int32_t corner, ZnxVector4& point, ZnxVector4& normal,
                  ZnxVector2& uv, int32_t& uvIndex) {
    point = GetControlPointAt(GetPolygonVertex(polygon, corner));
    normal = ZnxVector4(0.0, 0.0, 0.0, 0.0);
    GetCornerNormal(polygon, corner, normal);
    bool unmapped = false;
    uv = ZnxVector2(0.0, 0.0);
    if (!GetCornerUV(polygon, corner, uvName, uv, unmapped) || unmapped) uv = ZnxVector2(0.0, 0.0);
    // The UV element index, not the UV value, is what keeps corners at a seam apart in the
    // grouping pass.
    GetCornerElementIndex(uvs, polygon, corner, uvIndex);
  };
  auto keep = [&](int32_t polygon, int32_t corner, const ZnxVector4& normal, int32_t uvIndex,
                  const ZnxVector4& tangent, const ZnxVector4& binormal) {
    // k is the flat polygon-vertex index, so records line up with the output arrays. A corner
    // naming no valid control point gets no record, and its output entries stay as SetCount left
    // them.
    const int32_t k = mPolygons[polygon].mStart + corner;
    const int32_t point = mPolygonVertices[k];
    if (point < 0 || point >= points) return;
    CornerRecord& record = records[k];
    record.mActive = true;
    record.mPolygon = polygon;
    record.mCorner = k;
    record.mUVIndex = uvIndex;
    record.mPoint = point;
    record.mNormal = normal;
    record.mTangent = tangent;
    record.mBinormal = binormal;
  };

  const bool triangles = HasOnlyTriangles();
  for (int32_t p = 0; p < GetPolygonCount(); ++p) {
    const int32_t size = mPolygons[p].mSize;
    // Polygons with fewer than three corners form no triangle and get no record.
    if (size < 3 || (triangles && size != 3)) continue;
    // Fan triangles (0, j + 1, j + 2); a triangle is its own single fan.
    for (int32_t j = 0; j + 2 < size; ++j) {
      const int32_t fan[3] = {0, j + 1, j + 2};
      ZnxVector4 position[3];
      ZnxVector4 normal[3];
      ZnxVector2 uv[3];
      int32_t uvIndex[3];
      for (int k = 0; k < 3; ++k) read(p, fan[k], position[k], normal[k], uv[k], uvIndex[k]);
      ZnxVector4 tangent[3];
      ZnxVector4 binormal[3];
      TriangleFrame(position, normal, uv, tangent, binormal);
      // After the first fan triangle, each one stores only its last corner, so every corner is
      // recorded once. In a quad, fans (0,1,2) and (0,2,3) record corners 0, 1 and 2 from the
      // first and corner 3 from the second, so corners 0 and 2 keep the first triangle's frame.
      const int first = j == 0 ? 0 : 2;
      for (int k = first; k < 3; ++k)
        keep(p, fan[k], normal[k], uvIndex[k], tangent[k], binormal[k]);
    }
  }

  // Output elements, mapped by corner even when there are as many corners as points: mapped
  // by point they would be read back at the wrong corners.
  int32_t target = layerIndex;
  // A layerIndex with no layer makes a new layer, so the output can land on another index than the
  // one asked for.
  if (!GetLayer(target)) target = CreateLayer();
  if (target < 0) return false;
  InitTangents(corners, target, uvName);
  InitBinormals(corners, target, uvName);
  ZnxLayer* out = GetLayer(target);
  ZnxLayerElementTangent* tangentElement = out ? out->GetTangents() : nullptr;
  ZnxLayerElementBinormal* binormalElement = out ? out->GetBinormals() : nullptr;
  if (!tangentElement || !binormalElement) return false;
  tangentElement->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  binormalElement->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  ZnxLayerElementArrayTemplate<ZnxVector4>& tangentArray = tangentElement->GetDirectArray();
  ZnxLayerElementArrayTemplate<ZnxVector4>& binormalArray = binormalElement->GetDirectArray();
  // Clearing first drops earlier values, so each array holds exactly one entry per corner, however
  // it was sized before.
  tangentArray.Clear();
  tangentArray.SetCount(corners);
  binormalArray.Clear();
  binormalArray.SetCount(corners);
  // With no corners, the empty elements are still made and the call succeeds.
  if (corners == 0) return true;

  // The records of each control point, in the order they were made (corner order).
  ZnxArray<int32_t> offsets;
  offsets.Resize(points + 1);
  // Counting sort of the active records by control point: offsets[v+1] first counts point v's
  // records, and the prefix sum turns the counts into start positions. For 3 points with records
  // at points 0, 2 and 0, the counts [0,2,0,1] become [0,2,2,3], so point 0 owns order[0..2) and
  // point 2 owns order[2..3).
  for (const CornerRecord& record : records)
    if (record.mActive) offsets[record.mPoint + 1] += 1;
  for (int32_t v = 0; v < points; ++v) offsets[v + 1] += offsets[v];
  ZnxArray<int32_t> order;
  order.Resize(offsets[points]);
  // fill is a moving write cursor per point. Scanning k upward keeps each point's list in corner
  // order.
  ZnxArray<int32_t> fill(offsets);
  for (int32_t k = 0; k < corners; ++k)
    if (records[k].mActive) order[fill[records[k].mPoint]++] = k;

  ZnxVector4* tangents = tangentArray.GetLocked(ZnxLayerElementArray::eReadWriteLock);
  ZnxVector4* binormals = binormalArray.GetLocked(ZnxLayerElementArray::eReadWriteLock);
  // If only one lock succeeded, it is released before failing, so neither array stays locked.
  if (!tangents || !binormals) {
    if (tangents) tangentArray.Release(&tangents);
    if (binormals) binormalArray.Release(&binormals);
    return false;
  }
  // Grouping stays within one control point's records, so corners at different points never share
  // a frame.
  for (int32_t v = 0; v < points; ++v) {
    const int32_t begin = offsets[v];
    const int32_t end = offsets[v + 1];
    int32_t nextGroup = 0;
    // Greedy grouping: the first record without a group opens a new one. Each later record that
    // matches it (normal within tolerance, same UV index, same handedness in tangent w) joins that
    // group, replacing any group an earlier record gave it.
    for (int32_t j = begin; j < end; ++j) {
      CornerRecord& first = records[order[j]];
      if (first.mGroup == -1) first.mGroup = nextGroup++;
      for (int32_t k = j + 1; k < end; ++k) {
        CornerRecord& other = records[order[k]];
        if (SameNormal(other.mNormal, first.mNormal) && other.mUVIndex == first.mUVIndex &&
            other.mTangent[3] == first.mTangent[3])
          other.mGroup = first.mGroup;
      }
    }
    // The first still-active member of a group sums the frames of the later members and
    // deactivates them so they open no group of their own. The normalised sum is then written to
    // every member's corner.
    for (int32_t j = begin; j < end; ++j) {
      CornerRecord& first = records[order[j]];
      if (!first.mActive) continue;
      ZnxVector4 tangent = first.mTangent;
      ZnxVector4 binormal = first.mBinormal;
      for (int32_t k = j + 1; k < end; ++k) {
        CornerRecord& other = records[order[k]];
        if (!other.mActive || other.mGroup != first.mGroup) continue;
        tangent += other.mTangent;
        binormal += other.mBinormal;
        other.mActive = false;
      }
      Normalize3(tangent);
      Normalize3(binormal);
      // Tangent w sums ±1 values of one sign within a group, so its sign restores the handedness.
      // Binormal w sums Cross3's 1.0 values and ends at 1.
      tangent[3] = Sign(tangent[3]);
      binormal[3] = Sign(binormal[3]);
      tangents[first.mCorner] = tangent;
      binormals[first.mCorner] = binormal;
      for (int32_t k = j + 1; k < end; ++k) {
        const CornerRecord& other = records[order[k]];
        if (other.mGroup != first.mGroup) continue;
        tangents[other.mCorner] = tangent;
        binormals[other.mCorner] = binormal;
      }
    }
  }
  tangentArray.Release(&tangents);
  binormalArray.Release(&binormals);
  return true;
}

bool ZnxMesh::GenerateTangents(const char* uvSetName, bool overwrite) {
  if (!uvSetName) return false;
  for (int32_t l = 0; l < GetLayerCount(); ++l) {
    ZnxLayer* layer = GetLayer(l);
    for (int32_t type = ZnxLayerElement::kFirstTextureType;
         type <= ZnxLayerElement::kLastTextureType; ++type) {
      ZnxLayerElementUV* uvs = layer->GetUVs(type);
      if (uvs && ZnxString(uvs->GetName()).Compare(uvSetName) == 0)
        return GenerateTangents(uvs, l, overwrite);
    }
  }
  return false;
}

bool ZnxMesh::GenerateTangents(int32_t layerIndex, bool overwrite) {
  ZnxLayer* layer = GetLayer(layerIndex);
  if (!layer) return false;
  return GenerateTangents(layer->GetUVs(ZnxLayerElement::eTextureDiffuse), layerIndex, overwrite);
}

bool ZnxMesh::GenerateTangentsForAllUVSets(bool overwrite) {
  if (GetLayerCount() == 0) return false;
  bool result = true;
  for (int32_t l = 0; l < GetLayerCount(); ++l) {
    ZnxLayer* layer = GetLayer(l);
    for (int32_t type = ZnxLayerElement::kFirstTextureType;
         type <= ZnxLayerElement::kLastTextureType; ++type) {
      ZnxLayerElementUV* uvs = layer->GetUVs(type);
      if (!uvs) continue;
      result = GenerateTangents(uvs, l, overwrite);
      if (!result) break;
    }
  }
  return result;
}
