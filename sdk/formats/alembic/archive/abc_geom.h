#pragma once
// The geometry schemas (".geom"): poly meshes with their normals and UV parameters, and the
// curves, subdivision-surface and NURBS-patch schemas as far as their positions and topology
// go. Positions, normals and UVs are 32-bit floats; face indices and counts 32-bit integers.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "sdk/formats/alembic/archive/abc_object.h"
#include "sdk/formats/alembic/archive/abc_property.h"
#include "sdk/formats/alembic/archive/abc_time_sampling.h"

namespace Abc {

enum GeometryScope { kConstantScope = 0, kUniformScope = 1, kVaryingScope = 2, kVertexScope = 3, kFacevaryingScope = 4,
                     kUnknownScope = 127 };
// From the "geoScope" metadata value; a missing one is constant.
GeometryScope GetGeometryScope(const MetaData& metaData);

enum TopologyVariance { kConstantTopology = 0, kHomogenousTopology = 1, kHeterogenousTopology = 2 };

// A geometry parameter: an array property of its own, or a compound of the same name holding
// the values (".vals") and the indices (".indices", 32-bit) that pick a value for each place.
// Valid when its values have the expected type (32-bit floats, `extent` per value).
class IGeomParam {
 public:
  IGeomParam() = default;
  IGeomParam(const ICompoundProperty& parent, std::string_view name, uint8_t extent);

  bool valid() const;
  bool isIndexed() const { return mIndices.valid(); }
  GeometryScope getScope() const;
  // The parameter's property name ("N", "uv").
  const std::string& getName() const { return mCompound.valid() ? mCompound.getName() : mValues.getName(); }
  const IArrayProperty& getValueProperty() const { return mValues; }

  // The values and the indices at a time; an unindexed parameter has no index view (its
  // indices are the identity). False when the indices are not 32-bit or point past the values.
  bool getIndexed(const ISampleSelector& selector, ArraySampleView& values, ArraySampleView& indices) const;
  // The number of expanded values (one per index, or one per value).
  bool getExpandedCount(const ISampleSelector& selector, uint64_t& count) const;
  // The expanded values, `count` of them (extent floats each), into the caller's buffer.
  bool getExpanded(const ISampleSelector& selector, float* out, uint64_t count) const;

 private:
  ICompoundProperty mCompound;
  uint8_t mExtent = 0;
  IArrayProperty mValues;
  IArrayProperty mIndices;
  const MetaData* mMetaData = nullptr;
};

// What the geometry schemas share: positions ("P") and the topology properties whose change
// makes the topology vary.
class IGeomSchemaBase : public ICompoundProperty {
 public:
  IGeomSchemaBase() = default;
  IGeomSchemaBase(const ICompoundProperty& compound, std::initializer_list<std::string_view> topology);

  TopologyVariance getTopologyVariance() const;
  uint32_t getNumSamples() const { return mPositions.getNumSamples(); }
  TimeSamplingPtr getTimeSampling() const { return mPositions.getTimeSampling(); }
  const IArrayProperty& getPositionsProperty() const { return mPositions; }

 protected:
  IArrayProperty mPositions;
  bool mTopologyConstant = true;
};

class IPolyMeshSchema : public IGeomSchemaBase {
 public:
  static constexpr const char* kTitle = "AbcGeom_PolyMesh_v1";
  static constexpr const char* kDefaultName = ".geom";

  struct Sample {
    ArraySampleView positions;
    ArraySampleView faceIndices;
    ArraySampleView faceCounts;
    bool hasPositions = false;
    bool hasFaceIndices = false;
    bool hasFaceCounts = false;
  };

  IPolyMeshSchema() = default;
  explicit IPolyMeshSchema(const ICompoundProperty& compound);

  // Each part of the sample is there only when its property has the expected type (V3f
  // positions, 32-bit signed indices and counts) and its sample can be read.
  void get(Sample& sample, const ISampleSelector& selector) const;
  const IGeomParam& getNormalsParam() const { return mNormals; }
  const IGeomParam& getUVsParam() const { return mUVs; }

 private:
  IArrayProperty mFaceIndices;
  IArrayProperty mFaceCounts;
  IGeomParam mNormals;
  IGeomParam mUVs;
};

class ICurvesSchema : public IGeomSchemaBase {
 public:
  static constexpr const char* kTitle = "AbcGeom_Curve_v2";
  static constexpr const char* kDefaultName = ".geom";
  ICurvesSchema() = default;
  explicit ICurvesSchema(const ICompoundProperty& compound);
};

class ISubDSchema : public IGeomSchemaBase {
 public:
  static constexpr const char* kTitle = "AbcGeom_SubD_v1";
  static constexpr const char* kDefaultName = ".geom";
  ISubDSchema() = default;
  explicit ISubDSchema(const ICompoundProperty& compound);
};

class INuPatchSchema : public IGeomSchemaBase {
 public:
  static constexpr const char* kTitle = "AbcGeom_NuPatch_v2";
  static constexpr const char* kDefaultName = ".geom";
  INuPatchSchema() = default;
  explicit INuPatchSchema(const ICompoundProperty& compound);
};

using IPolyMesh = ISchemaObject<IPolyMeshSchema>;
using ICurves = ISchemaObject<ICurvesSchema>;
using ISubD = ISchemaObject<ISubDSchema>;
using INuPatch = ISchemaObject<INuPatchSchema>;

}  // namespace Abc
