#pragma once
// The poly-mesh part of the Alembic importer: turns a poly-mesh object into a ZnxMesh with
// control points, polygons, normals and UVs, and reads positions, normals or UVs at a time into
// a caller's buffer for the point-cache channels. Times are seconds; counts that decide sizes
// are taken at 0 s.
//
// Alembic stores faces clockwise: a face whose first corner is a real corner is added with its
// corners reversed, and the normals and UVs given per face corner follow their corners, so each
// value stays on the corner it was written for. Face lists that count past their indices, name
// a point that does not exist or give a negative count make no mesh.

#include <cstdint>
#include <vector>

#include "sdk/formats/alembic/archive/abc_geom.h"
#include "sdk/formats/alembic/archive/abc_object.h"

class ZnxMesh;
class ZnxObject;

class ZnxAlembicMeshConverter {
 public:
  ZnxAlembicMeshConverter() = default;
  ~ZnxAlembicMeshConverter();
  ZnxAlembicMeshConverter(const ZnxAlembicMeshConverter&) = delete;
  ZnxAlembicMeshConverter& operator=(const ZnxAlembicMeshConverter&) = delete;

  // A new mesh in the container, or null (leaving nothing behind) when the object is no poly
  // mesh or its positions or faces cannot be read.
  ZnxMesh* ConvertPolyMesh(const Abc::IObject& object, ZnxObject* container, double seconds);

  bool GetPointCount(const Abc::IObject& object, uint32_t& count) const;
  // Normals of a varying, vertex or face-varying scope only, one per index when indexed.
  bool GetNormalCount(const Abc::IObject& object, uint32_t& count) const;
  // The number of UV values (not of their indices).
  bool GetUVCount(const Abc::IObject& object, uint32_t& count) const;

  // The values at a time into the buffer (three floats a position or normal, two a UV); false,
  // leaving the buffer untouched, when the count differs from the object's at that time.
  bool ReadPointSample(const Abc::IObject& object, float* buffer, uint32_t count, double seconds) const;
  bool ReadNormalSample(const Abc::IObject& object, float* buffer, uint32_t count, double seconds) const;
  bool ReadUVSample(const Abc::IObject& object, float* buffer, uint32_t count, double seconds) const;

  // Grows the scratch buffer to that many floats; false when it cannot be had.
  bool Reserve(uint64_t floats);

  // The steps of a conversion, for a mesh whose polygons are built. `reversed` tells, per
  // polygon, whether its corners run against the file's order; a polygon's file face is given
  // by `faces` (polygons of no corners are not built).
  struct Winding {
    std::vector<uint8_t> reversed;
    std::vector<int32_t> faces;
  };
  void SetNormals(double seconds, ZnxMesh* mesh, const Abc::IGeomParam& normals, uint32_t count,
                  const Winding& winding);
  void SetUVs(double seconds, ZnxMesh* mesh, const Abc::IGeomParam& uvs, uint32_t count, const Winding& winding);

 private:
  bool BuildPolygons(ZnxMesh* mesh, const Abc::IPolyMeshSchema::Sample& sample, Winding& winding) const;

  float* mBuffer = nullptr;
  uint64_t mCapacity = 0;
};
