/*
 * Reads poly-mesh, curve, subdivision and NURBS-patch schemas from a ".geom" compound, along with
 * float parameters such as normals and UVs. IGeomParam resolves a parameter once, at construction,
 * into either a plain value array or a compound of values plus indices. getIndexed checks every
 * index against the values, and getExpandedCount and getExpanded build on it, so a caller sizes a
 * buffer from the count and then fills it. IGeomSchemaBase decides topology variance once, from
 * the sample counts of the topology properties each schema names, plus the positions property.
 */
#include "sdk/formats/alembic/archive/abc_geom.h"

#include <cstring>

namespace Abc {

namespace {

// True only when both pod and extent match; V3f positions, for example, need kFloat32POD with
// extent 3.
bool HasType(const ArraySampleView& sample, PlainOldDataType pod, uint8_t extent) {
  return sample.dataType.getPod() == pod && sample.dataType.getExtent() == extent;
}

}  // namespace

GeometryScope GetGeometryScope(const MetaData& metaData) {
  const std::string_view scope = metaData.get("geoScope");
  // A missing key reads as an empty view, so absent metadata and "con" both give constant scope;
  // any code not listed here gives kUnknownScope.
  if (scope.empty() || scope == "con") return kConstantScope;
  if (scope == "uni") return kUniformScope;
  if (scope == "var") return kVaryingScope;
  if (scope == "vtx") return kVertexScope;
  if (scope == "fvr") return kFacevaryingScope;
  return kUnknownScope;
}

IGeomParam::IGeomParam(const ICompoundProperty& parent, std::string_view name, uint8_t extent) : mExtent(extent) {
  const PropertyReader* reader = parent.getPropertyReader(name);
  // No property, or any other property type, leaves every member invalid and mMetaData null, so
  // valid() is false and getScope reports constant.
  if (!reader) return;
  if (reader->type == kArrayProperty) {
    mValues = IArrayProperty(parent, name);
    mMetaData = &mValues.getMetaData();
  } else if (reader->type == kCompoundProperty) {
    mCompound = ICompoundProperty(parent, name);
    // In the compound form the indices are optional: a compound without ".indices" leaves mIndices
    // invalid and the parameter unindexed.
    mValues = IArrayProperty(mCompound, ".vals");
    mIndices = IArrayProperty(mCompound, ".indices");
    mMetaData = &mCompound.getMetaData();
  }
}

bool IGeomParam::valid() const {
  const DataType type = mValues.getDataType();
  return mValues.valid() && type.getPod() == kFloat32POD && type.getExtent() == mExtent;
}

GeometryScope IGeomParam::getScope() const { return mMetaData ? GetGeometryScope(*mMetaData) : kConstantScope; }

bool IGeomParam::getIndexed(const ISampleSelector& selector, ArraySampleView& values, ArraySampleView& indices) const {
  values = {};
  indices = {};
  // Both views are reset first, so a false return never leaves a stale view behind.
  if (!valid() || !mValues.get(selector, values)) return false;
  if (!isIndexed()) return true;
  if (!mIndices.get(selector, indices)) return false;
  const PlainOldDataType pod = indices.dataType.getPod();
  // Only 4-byte indices are accepted, which the loop below relies on when it steps 4 bytes per
  // index.
  if ((pod != kUint32POD && pod != kInt32POD) || indices.dataType.getExtent() != 1) return false;
  for (uint64_t i = 0; i < indices.size; ++i) {
    uint32_t index;
    // Each index is compared unsigned, so an int32 index of -1 reads as 4294967295 and fails like
    // any index past the end; with 5 values, index 5 is rejected.
    std::memcpy(&index, indices.data + 4 * i, 4);
    if (index >= values.size) return false;
  }
  return true;
}

bool IGeomParam::getExpandedCount(const ISampleSelector& selector, uint64_t& count) const {
  count = 0;
  ArraySampleView values, indices;
  if (!getIndexed(selector, values, indices)) return false;
  // For example, 4 values with 6 indices expand to 6 entries; an unindexed parameter's count is
  // its value count.
  count = isIndexed() ? indices.size : values.size;
  return true;
}

bool IGeomParam::getExpanded(const ISampleSelector& selector, float* out, uint64_t count) const {
  ArraySampleView values, indices;
  if (!out || !getIndexed(selector, values, indices)) return false;
  // Each value is mExtent floats of 4 bytes: 12 bytes for normals (extent 3) and 8 for UVs (extent
  // 2).
  const size_t valueBytes = size_t(4) * mExtent;
  if (!isIndexed()) {
    // count must equal the expanded count, so the caller sizes out from getExpandedCount at the
    // same selector; a mismatch writes nothing.
    if (values.size != count) return false;
    if (count) std::memcpy(out, values.data, size_t(count) * valueBytes);
    return true;
  }
  if (indices.size != count) return false;
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t index;
    std::memcpy(&index, indices.data + 4 * i, 4);
    // getIndexed has already range-checked every index, so each source value lies inside the
    // values sample.
    std::memcpy(out + i * mExtent, values.data + uint64_t(index) * valueBytes, valueBytes);
  }
  return true;
}

IGeomSchemaBase::IGeomSchemaBase(const ICompoundProperty& compound, std::initializer_list<std::string_view> topology)
    : ICompoundProperty(compound), mPositions(compound, "P") {
  for (const std::string_view name : topology) {
    const PropertyReader* reader = compound.getPropertyReader(name);
    // Compound topology properties are skipped; a property that is missing, constant or has at
    // most one sample keeps the topology constant.
    if (reader && reader->type != kCompoundProperty && !reader->constant && reader->numSamples > 1) {
      mTopologyConstant = false;
    }
  }
}

TopologyVariance IGeomSchemaBase::getTopologyVariance() const {
  if (!mTopologyConstant) return kHeterogenousTopology;
  // With fixed topology, unchanging positions give constant topology and moving positions give
  // homogeneous; a deforming mesh with fixed face lists, for example, is homogeneous.
  return mPositions.isConstant() ? kConstantTopology : kHomogenousTopology;
}

IPolyMeshSchema::IPolyMeshSchema(const ICompoundProperty& compound)
    : IGeomSchemaBase(compound, {".faceIndices", ".faceCounts"}),
      mFaceIndices(compound, ".faceIndices"),
      mFaceCounts(compound, ".faceCounts"),
      mNormals(compound, "N", 3),
      mUVs(compound, "uv", 2) {}

void IPolyMeshSchema::get(Sample& sample, const ISampleSelector& selector) const {
  sample = {};
  // Each part is flagged only when both the read succeeds and the stored type matches; a wrong
  // type leaves the view filled but its flag false.
  sample.hasPositions =
      mPositions.get(selector, sample.positions) && HasType(sample.positions, kFloat32POD, 3);
  sample.hasFaceIndices =
      mFaceIndices.get(selector, sample.faceIndices) && HasType(sample.faceIndices, kInt32POD, 1);
  sample.hasFaceCounts = mFaceCounts.get(selector, sample.faceCounts) && HasType(sample.faceCounts, kInt32POD, 1);
}

ICurvesSchema::ICurvesSchema(const ICompoundProperty& compound)
    : IGeomSchemaBase(compound, {"nVertices", "curveBasisAndType", ".orders", ".knots"}) {}

ISubDSchema::ISubDSchema(const ICompoundProperty& compound)
    : IGeomSchemaBase(compound, {".faceIndices", ".faceCounts"}) {}

INuPatchSchema::INuPatchSchema(const ICompoundProperty& compound)
    : IGeomSchemaBase(compound, {"nu", "nv", "uOrder", "vOrder", "uKnot", "vKnot"}) {}

}  // namespace Abc
