#pragma once
// The transform schema (".xform"): a list of operations (scale, translate, rotate about an axis
// or about X, Y or Z, or a whole matrix) and, per sample, the values of all their channels. A
// sample's local matrix is the operations applied in order to row vectors; translation, the
// rotation angles (XYZ order, degrees) and the scale come from the decomposition of that matrix.

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include <cstdint>
#include <vector>

#include "sdk/formats/alembic/archive/abc_object.h"
#include "sdk/formats/alembic/archive/abc_property.h"
#include "sdk/formats/alembic/archive/abc_time_sampling.h"

namespace Abc {

class XformSample {
 public:
  // The identity.
  XformSample() = default;
  // Operation bytes (type in the high nibble) and all their channels in order. Operations of
  // an unknown type, or channels that do not match them, give the identity.
  XformSample(const uint8_t* ops, size_t opCount, std::vector<double> channels);

  const Imath::M44d& getMatrix() const { return mMatrix; }
  Imath::V3d getTranslation() const { return mTranslation; }
  double getXRotation() const { return mRotation.x; }
  double getYRotation() const { return mRotation.y; }
  double getZRotation() const { return mRotation.z; }
  Imath::V3d getScale() const { return mScale; }

 private:
  void Decompose();

  Imath::M44d mMatrix;
  Imath::V3d mTranslation{0.0, 0.0, 0.0};
  Imath::V3d mRotation{0.0, 0.0, 0.0};
  Imath::V3d mScale{1.0, 1.0, 1.0};
};

class IXformSchema : public ICompoundProperty {
 public:
  static constexpr const char* kTitle = "AbcGeom_Xform_v3";
  static constexpr const char* kDefaultName = ".xform";

  IXformSchema() = default;
  explicit IXformSchema(const ICompoundProperty& compound);

  // No channel value and no inheritance flag changes from sample to sample.
  bool isConstant() const;
  // The samples and the sampling of the inheritance flag (of the values when it is missing).
  uint32_t getNumSamples() const;
  TimeSamplingPtr getTimeSampling() const;
  // The identity when the sample cannot be read.
  XformSample getValue(const ISampleSelector& selector) const;

 private:
  const ISampledProperty& SamplingSource() const;

  IScalarProperty mInherits;
  IScalarProperty mOps;
  IScalarProperty mScalarValues;
  IArrayProperty mArrayValues;
};

using IXform = ISchemaObject<IXformSchema>;

}  // namespace Abc
