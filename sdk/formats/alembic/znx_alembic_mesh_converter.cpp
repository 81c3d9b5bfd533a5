/*
 * Turns an Alembic poly mesh into an SDK mesh and reads single samples of its points, normals and
 * UVs for point-cache channels. Counts are always taken at time 0 and values at the requested
 * time; a read whose value count differs from the count given fails. ConvertPolyMesh reads points,
 * then checks and builds the polygons, recording per built polygon whether its corners were
 * reversed and which file face it came from. Per-corner normals and UVs are then mapped back to
 * file corners through that record. All reads share one float buffer that Reserve only grows, and
 * each step overwrites it.
 */
#include "sdk/formats/alembic/znx_alembic_mesh_converter.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer_element.h"

namespace {

const Abc::ISampleSelector kAtZero = Abc::ISampleSelector::nearTime(0.0);

// memcpy lets the raw sample be unaligned; callers keep index within the sample's size.
int32_t LoadInt32(const uint8_t* bytes, uint64_t index) {
  int32_t value;
  std::memcpy(&value, bytes + 4 * index, 4);
  return value;
}

// Counts that decide sizes must fit the SDK's 32-bit arrays.
bool FitsCount(uint64_t count) { return count <= uint64_t(INT32_MAX); }

// The schema of a poly-mesh object, opened anew as the child of its parent by name.
Abc::IPolyMesh OpenPolyMesh(const Abc::IObject& object) {
  if (!Abc::IPolyMesh::matches(object.getMetaData())) return Abc::IPolyMesh();
  return Abc::IPolyMesh(object.getParent(), object.getName());
}

// Only float32 points of three components are accepted, and their count must fit the SDK's 32-bit
// arrays.
bool PositionsAt(const Abc::IPolyMesh& mesh, const Abc::ISampleSelector& selector, Abc::ArraySampleView& positions) {
  const Abc::IArrayProperty& property = mesh.getSchema().getPositionsProperty();
  const Abc::DataType type = property.getDataType();
  return type.getPod() == Abc::kFloat32POD && type.getExtent() == 3 && property.get(selector, positions) &&
         FitsCount(positions.size);
}

// Normals are read only in the scopes that give one per point or per face corner.
bool AcceptedNormals(const Abc::IGeomParam& normals) {
  const Abc::GeometryScope scope = normals.getScope();
  return normals.valid() &&
         (scope == Abc::kVaryingScope || scope == Abc::kVertexScope || scope == Abc::kFacevaryingScope);
}

// count must equal the sample's point count at that time; 12 bytes (three floats) are copied per
// point.
bool ReadPoints(const Abc::IPolyMesh& mesh, float* target, uint32_t count, double seconds) {
  Abc::ArraySampleView positions;
  if (!target || !PositionsAt(mesh, Abc::ISampleSelector::nearTime(seconds), positions) || positions.size != count) {
    return false;
  }
  if (count) std::memcpy(target, positions.data, size_t(count) * 12);
  return true;
}

// The expanded count (values per point or corner once indices are applied) must be non-zero and
// equal count.
bool ReadNormals(const Abc::IPolyMesh& mesh, float* target, uint32_t count, double seconds) {
  const Abc::IGeomParam& normals = mesh.getSchema().getNormalsParam();
  const Abc::ISampleSelector selector = Abc::ISampleSelector::nearTime(seconds);
  uint64_t available = 0;
  if (!target || !AcceptedNormals(normals) || !normals.getExpandedCount(selector, available) || available == 0 ||
      available != count) {
    return false;
  }
  return normals.getExpanded(selector, target, count);
}

// Copies the value table, not per-corner values: count is the number of distinct UVs, 8 bytes (two
// floats) each.
bool ReadUVs(const Abc::IGeomParam& uvs, float* target, uint32_t count, double seconds) {
  Abc::ArraySampleView values, indices;
  if (!target || !uvs.getIndexed(Abc::ISampleSelector::nearTime(seconds), values, indices) || values.size != count) {
    return false;
  }
  if (count) std::memcpy(target, values.data, size_t(count) * 8);
  return true;
}

// Sizes a layer-element array to n values and hands their storage to `fill`; nothing is
// written when the array cannot grow that far.
template <typename T, typename Fill>
bool FillArray(ZnxLayerElementArrayTemplate<T>& array, uint32_t n, Fill fill) {
  array.Clear();
  array.SetCountToFill(int32_t(n));
  // SetCountToFill may stop short of n, which is checked before writing.
  if (array.GetCount() != int32_t(n)) return false;
  if (n == 0) return true;
  // Values are written under a read-write lock and released afterwards; a failed lock writes
  // nothing.
  T* values = array.GetLocked(ZnxLayerElementArray::eReadWriteLock);
  if (!values) return false;
  fill(values);
  array.Release(&values);
  return true;
}

// The file corner that a polygon-vertex takes its per-corner value from: the polygon's own
// corner in file order, or mirrored when the polygon was built reversed.
template <typename Visit>
void ForEachCorner(ZnxMesh* mesh, const ZnxAlembicMeshConverter::Winding& winding, Visit visit) {
  const int32_t polygons = mesh->GetPolygonCount();
  for (int32_t p = 0; p < polygons; ++p) {
    const int32_t start = mesh->GetPolygonVertexIndex(p);
    const int32_t size = mesh->GetPolygonSize(p);
    // A polygon with no recorded flag counts as not reversed. For a reversed triangle, built
    // corners 0, 1, 2 take file corners 2, 1, 0.
    const bool reversed = size_t(p) < winding.reversed.size() && winding.reversed[size_t(p)];
    for (int32_t j = 0; j < size; ++j) visit(start + j, start + (reversed ? size - 1 - j : j));
  }
}

// Normals per face corner from the polygons as built. Turned round, the faces run
// counter-clockwise seen from outside, whatever the file's winding: the normals then leave the
// solid.
void GenerateNormals(ZnxMesh* mesh, bool overwrite) { mesh->GenerateNormals(overwrite, false, false); }

}  // namespace

ZnxAlembicMeshConverter::~ZnxAlembicMeshConverter() { ZnxFree(mBuffer); }

// floats counts floats, not bytes: ten points need Reserve(30), 120 bytes. The buffer never
// shrinks, so a smaller request returns at once.
bool ZnxAlembicMeshConverter::Reserve(uint64_t floats) {
  if (floats <= mCapacity) return true;
  // A count whose byte size would overflow size_t is refused before allocating.
  if (floats > SIZE_MAX / sizeof(float)) return false;
  float* grown = static_cast<float*>(ZnxRealloc(mBuffer, size_t(floats) * sizeof(float)));
  // On failure mBuffer and mCapacity keep their old values.
  if (!grown) return false;
  mBuffer = grown;
  mCapacity = floats;
  return true;
}

bool ZnxAlembicMeshConverter::GetPointCount(const Abc::IObject& object, uint32_t& count) const {
  count = 0;
  const Abc::IPolyMesh mesh = OpenPolyMesh(object);
  Abc::ArraySampleView positions;
  if (!mesh.valid() || !PositionsAt(mesh, kAtZero, positions)) return false;
  count = uint32_t(positions.size);
  return true;
}

bool ZnxAlembicMeshConverter::GetNormalCount(const Abc::IObject& object, uint32_t& count) const {
  count = 0;
  const Abc::IPolyMesh mesh = OpenPolyMesh(object);
  const Abc::IGeomParam& normals = mesh.getSchema().getNormalsParam();
  uint64_t expanded = 0;
  if (!mesh.valid() || !AcceptedNormals(normals) || !normals.getExpandedCount(kAtZero, expanded) ||
      !FitsCount(expanded)) {
    return false;
  }
  count = uint32_t(expanded);
  return true;
}

bool ZnxAlembicMeshConverter::GetUVCount(const Abc::IObject& object, uint32_t& count) const {
  count = 0;
  const Abc::IPolyMesh mesh = OpenPolyMesh(object);
  Abc::ArraySampleView values, indices;
  // The count is of the value table, not of the indices; it is what ReadUVs copies.
  if (!mesh.valid() || !mesh.getSchema().getUVsParam().getIndexed(kAtZero, values, indices) || !FitsCount(values.size)) {
    return false;
  }
  count = uint32_t(values.size);
  return true;
}

bool ZnxAlembicMeshConverter::ReadPointSample(const Abc::IObject& object, float* buffer, uint32_t count,
                                              double seconds) const {
  const Abc::IPolyMesh mesh = OpenPolyMesh(object);
  return mesh.valid() && ReadPoints(mesh, buffer, count, seconds);
}

bool ZnxAlembicMeshConverter::ReadNormalSample(const Abc::IObject& object, float* buffer, uint32_t count,
                                               double seconds) const {
  const Abc::IPolyMesh mesh = OpenPolyMesh(object);
  return mesh.valid() && ReadNormals(mesh, buffer, count, seconds);
}

bool ZnxAlembicMeshConverter::ReadUVSample(const Abc::IObject& object, float* buffer, uint32_t count,
                                           double seconds) const {
  const Abc::IPolyMesh mesh = OpenPolyMesh(object);
  return mesh.valid() && ReadUVs(mesh.getSchema().getUVsParam(), buffer, count, seconds);
}

// Any failure up to the polygons destroys the mesh and returns null; trouble with normals or UVs
// does not undo it.
ZnxMesh* ZnxAlembicMeshConverter::ConvertPolyMesh(const Abc::IObject& object, ZnxObject* container, double seconds) {
  const Abc::IPolyMesh schemaObject = OpenPolyMesh(object);
  if (!schemaObject.valid() || !container) return nullptr;
  ZnxMesh* mesh = ZnxMesh::Create(container, "");
  if (!mesh) return nullptr;
  uint32_t count = 0;
  // Three floats per point; the count comes from time 0 while ReadPoints reads at seconds, so a
  // mesh whose point count changes fails here.
  if (!GetPointCount(object, count) || !Reserve(uint64_t(count) * 3) ||
      !ReadPoints(schemaObject, mBuffer, count, seconds)) {
    mesh->Destroy();
    return nullptr;
  }
  const Abc::IPolyMeshSchema& schema = schemaObject.getSchema();
  Abc::IPolyMeshSchema::Sample sample;
  schema.get(sample, Abc::ISampleSelector::nearTime(seconds));

  mesh->InitControlPoints(int32_t(count));
  ZnxVector4* points = mesh->GetControlPoints();
  if (count && (!points || mesh->GetControlPointsCount() != int32_t(count))) {
    mesh->Destroy();
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    points[i] = ZnxVector4(mBuffer[3 * i], mBuffer[3 * i + 1], mBuffer[3 * i + 2], 1.0);
  }

  Winding winding;
  // Both face lists must be present, and the points must already be set: BuildPolygons bounds
  // indices by them and tests winding with them.
  if (!sample.hasFaceIndices || !sample.hasFaceCounts || !BuildPolygons(mesh, sample, winding)) {
    mesh->Destroy();
    return nullptr;
  }

  uint32_t normalCount = 0;
  // Without normals of an accepted scope, normals are generated from the built polygons.
  if (GetNormalCount(object, normalCount)) {
    SetNormals(seconds, mesh, schema.getNormalsParam(), normalCount, winding);
  } else {
    GenerateNormals(mesh, false);
  }
  uint32_t uvCount = 0;
  if (GetUVCount(object, uvCount)) SetUVs(seconds, mesh, schema.getUVsParam(), uvCount, winding);
  return mesh;
}

bool ZnxAlembicMeshConverter::BuildPolygons(ZnxMesh* mesh, const Abc::IPolyMeshSchema::Sample& sample,
                                            Winding& winding) const {
  const uint64_t faceCount = sample.faceCounts.size;
  const uint64_t indexCount = sample.faceIndices.size;
  const uint8_t* counts = sample.faceCounts.data;
  const uint8_t* indices = sample.faceIndices.data;
  const int64_t pointCount = mesh->GetControlPointsCount();
  // The whole face list is checked before anything is built: a negative count, counts past the
  // indices or an index outside the points make no mesh. Faces of no corner are left out.
  uint64_t corners = 0;
  uint64_t polygons = 0;
  for (uint64_t f = 0; f < faceCount; ++f) {
    const int32_t m = LoadInt32(counts, f);
    // indexCount - corners cannot wrap, since corners stays at most indexCount. Counts {3, 0, 4}
    // with 7 indices give corners 3, 3, 7 and two polygons; a further count of 1 fails.
    if (m < 0 || uint64_t(m) > indexCount - corners) return false;
    corners += uint64_t(m);
    if (m > 0) ++polygons;
  }
  // A list whose faces all have zero corners makes no mesh.
  if (polygons == 0 || !FitsCount(corners) || !FitsCount(polygons)) return false;
  // Only the first corners indices are checked and used; any after them are ignored.
  for (uint64_t i = 0; i < corners; ++i) {
    const int32_t index = LoadInt32(indices, i);
    if (index < 0 || index >= pointCount) return false;
  }

  ZnxMesh::PolygonRecord* records = nullptr;
  int32_t* vertices = nullptr;
  if (!mesh->AppendPolygons(int32_t(polygons), int32_t(corners), &records, &vertices)) return false;
  // One entry per built polygon, not per file face.
  winding.reversed.assign(size_t(polygons), 0);
  winding.faces.resize(size_t(polygons));
  const ZnxVector4* points = mesh->GetControlPoints();
  uint64_t offset = 0;
  int32_t polygon = 0;
  for (uint64_t f = 0; f < faceCount; ++f) {
    const int32_t m = LoadInt32(counts, f);
    // Zero-corner faces get no record, so polygon and f diverge from here on.
    if (m == 0) continue;
    // The orientation of the first corner: d = e0 . (e1 x (e1 x e0)) = -|e1 x e0|^2, below 0
    // for every real corner; such faces are stored clockwise and are turned round.
    double d = 0.0;
    // A one-corner face keeps d = 0 and is not reversed, as is a face whose first edges are
    // parallel.
    if (m >= 2) {
      const ZnxVector4& first = points[LoadInt32(indices, offset)];
      const ZnxVector4& second = points[LoadInt32(indices, offset + 1)];
      const ZnxVector4& last = points[LoadInt32(indices, offset + uint64_t(m) - 1)];
      // First (0,0,0), second (1,0,0), last (0,1,0) give e1 = (1,0,0), e0 = (0,-1,0), e1 x e0 =
      // (0,0,-1) and d = -1, so the face is reversed.
      const double e1[3] = {second[0] - first[0], second[1] - first[1], second[2] - first[2]};
      const double e0[3] = {first[0] - last[0], first[1] - last[1], first[2] - last[2]};
      const double c1[3] = {e1[1] * e0[2] - e1[2] * e0[1], e1[2] * e0[0] - e1[0] * e0[2], e1[0] * e0[1] - e1[1] * e0[0]};
      const double c2[3] = {e1[1] * c1[2] - e1[2] * c1[1], e1[2] * c1[0] - e1[0] * c1[2], e1[0] * c1[1] - e1[1] * c1[0]};
      d = e0[0] * c2[0] + e0[1] * c2[1] + e0[2] * c2[2];
    }
    const bool reversed = d < 0.0;
    // The record starts at offset, the face's first corner in the file's index list, since faces
    // of no corner add none; ForEachCorner relies on this to find file corners.
    records[polygon] = {int32_t(offset), m, -1};
    for (int32_t j = 0; j < m; ++j) {
      vertices[offset + uint64_t(j)] = LoadInt32(indices, offset + uint64_t(reversed ? m - 1 - j : j));
    }
    winding.reversed[size_t(polygon)] = reversed;
    // The source face: counts {3, 0, 4} give faces {0, 2}.
    winding.faces[size_t(polygon)] = int32_t(f);
    offset += uint64_t(m);
    ++polygon;
  }
  return true;
}

void ZnxAlembicMeshConverter::SetNormals(double seconds, ZnxMesh* mesh, const Abc::IGeomParam& normals,
                                         uint32_t count, const Winding& winding) {
  // Three floats per normal; a buffer that cannot grow leaves the mesh without normals.
  if (!mesh || !Reserve(uint64_t(count) * 3)) return;
  const Abc::ISampleSelector selector = Abc::ISampleSelector::nearTime(seconds);
  uint64_t available = 0;
  // A sample that cannot be read falls back to generated normals that keep any existing ones.
  if (!AcceptedNormals(normals) || !normals.getExpandedCount(selector, available) || available == 0 ||
      available != count || !normals.getExpanded(selector, mBuffer, count)) {
    GenerateNormals(mesh, false);
    return;
  }
  ZnxLayerElementNormal* element = mesh->CreateElementNormal();
  if (!element) return;
  const Abc::GeometryScope scope = normals.getScope();
  const uint32_t pointCount = uint32_t(mesh->GetControlPointsCount());
  const uint32_t polygonCount = uint32_t(mesh->GetPolygonCount());
  // Per-corner wins over per-point, and per-point over per-polygon. A cube with 8 points, 6 faces
  // and 24 corners gives 24 normals per corner, 8 per point and 6 per polygon.
  const bool perCorner = count == uint32_t(mesh->GetPolygonVertexCount());
  const bool perPoint = !perCorner && count == pointCount;
  const bool perPolygon = !perCorner && !perPoint && count == polygonCount;
  // Defaults; the per-point and per-polygon cases change them below, after the values are written.
  element->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  element->SetReferenceMode(ZnxLayerElement::eDirect);
  const float* values = mBuffer;
  const auto normalAt = [values](uint32_t i) {
    return ZnxVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 1.0);
  };
  FillArray(element->GetDirectArray(), count, [&](ZnxVector4* out) {
    if (perCorner) {
      // Per-corner values follow each reversed polygon's corner order.
      ForEachCorner(mesh, winding, [&](int32_t vertex, int32_t fileCorner) { out[vertex] = normalAt(uint32_t(fileCorner)); });
    } else {
      for (uint32_t i = 0; i < count; ++i) out[i] = normalAt(i);
    }
  });
  if (perPoint) {
    // Only varying or vertex scope switches per-point values to by-vertex mapping.
    if (scope == Abc::kVaryingScope || scope == Abc::kVertexScope) {
      element->SetMappingMode(ZnxLayerElement::eByVertice);
    }
  } else if (perPolygon) {
    if (scope == Abc::kVaryingScope) {
      element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
      // Each corner indexes its polygon's normal: every corner of polygon 2 gets index 2.
      FillArray(element->GetIndexArray(), uint32_t(mesh->GetPolygonVertexCount()), [&](int32_t* out) {
        for (int32_t p = 0; p < int32_t(polygonCount); ++p) {
          const int32_t start = mesh->GetPolygonVertexIndex(p);
          for (int32_t j = 0; j < mesh->GetPolygonSize(p); ++j) out[start + j] = p;
        }
      });
    }
  } else if (!perCorner && count != 0) {
    // A count matching no layout keeps the element, and normals are generated with overwrite set.
    GenerateNormals(mesh, true);
  }
}

void ZnxAlembicMeshConverter::SetUVs(double seconds, ZnxMesh* mesh, const Abc::IGeomParam& uvs, uint32_t count,
                                     const Winding& winding) {
  if (!mesh) return;
  Abc::ArraySampleView values, indices;
  if (!uvs.getIndexed(Abc::ISampleSelector::nearTime(seconds), values, indices)) return;
  // n is the per-corner or per-point length: the indices when indexed, else the values. An indexed
  // cube may have 24 indices but only 14 values.
  const uint64_t n = uvs.isIndexed() ? indices.size : values.size;
  const bool perCorner = n == uint64_t(mesh->GetPolygonVertexCount());
  const bool perPoint = !perCorner && n == uint64_t(mesh->GetControlPointsCount());
  // UVs matching neither layout are dropped before anything is read.
  if (!perCorner && !perPoint) return;
  if (!Reserve(uint64_t(count) * 2) || !ReadUVs(uvs, mBuffer, count, seconds)) return;
  ZnxLayerElementUV* element = mesh->CreateElementUV(uvs.getName().c_str(), ZnxLayerElement::eTextureDiffuse);
  if (!element) return;
  // Unindexed UVs index themselves, so position i refers to value i.
  const auto indexAt = [&](uint64_t i) {
    if (!uvs.isIndexed()) return int32_t(i);
    uint32_t index;
    std::memcpy(&index, indices.data + 4 * i, 4);
    return int32_t(index);
  };
  const float* uv = mBuffer;
  FillArray(element->GetDirectArray(), count, [&](ZnxVector2* out) {
    for (uint32_t i = 0; i < count; ++i) out[i] = ZnxVector2(uv[2 * i], uv[2 * i + 1]);
  });
  if (perCorner) {
    element->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
    element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    // Indices come from file corners, so a reversed polygon's corners keep their own UVs.
    FillArray(element->GetIndexArray(), uint32_t(n), [&](int32_t* out) {
      ForEachCorner(mesh, winding, [&](int32_t vertex, int32_t fileCorner) { out[vertex] = indexAt(uint64_t(fileCorner)); });
    });
    return;
  }
  element->SetMappingMode(ZnxLayerElement::eByVertice);
  // Indexed values per point keep their indices: the values alone are not one per point.
  if (uvs.isIndexed()) {
    element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    FillArray(element->GetIndexArray(), uint32_t(n), [&](int32_t* out) {
      for (uint64_t i = 0; i < n; ++i) out[i] = indexAt(i);
    });
  } else {
    element->SetReferenceMode(ZnxLayerElement::eDirect);
  }
}
