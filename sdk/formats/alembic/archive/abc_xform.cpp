/*
 * Turns transform samples into matrices and reads them from the schema's properties. XformSample
 * checks every operation byte and the channel count before composing anything. It then multiplies
 * one matrix per operation and decomposes the result into translation, rotation in degrees and
 * scale. IXformSchema opens .inherits, .ops and .vals once and takes its sample count and sampling
 * from one source property. Each read fetches the operations from sample 0 and the channels at the
 * source's index.
 */
#include "sdk/formats/alembic/archive/abc_xform.h"

#include <Imath/ImathMatrixAlgo.h>

#include <cmath>
#include <cstring>

namespace Abc {

namespace {

// Channels of each operation type: scale, translate, rotate (axis and angle), matrix, rotate X,
// Y and Z.
constexpr size_t kChannels[7] = {3, 3, 4, 16, 1, 1, 1};

double Radians(double degrees) { return degrees * M_PI / 180.0; }

}  // namespace

XformSample::XformSample(const uint8_t* ops, size_t opCount, std::vector<double> channels) {
  size_t needed = 0;
  for (size_t i = 0; i < opCount; ++i) {
    const uint8_t type = ops[i] >> 4;
    // Leaves every member at its default: the identity matrix, zero translation and rotation, and
    // unit scale.
    if (type >= 7) return;
    needed += kChannels[type];
  }
  // Example: translate then rotate X needs 3 + 1 = 4 channels.
  if (needed != channels.size()) return;
  Imath::M44d matrix;
  const double* c = channels.data();
  for (size_t i = 0; i < opCount; ++i) {
    const uint8_t type = ops[i] >> 4;
    Imath::M44d op;
    switch (type) {
      case 0: op.setScale(Imath::V3d(c[0], c[1], c[2])); break;
      case 1: op.setTranslation(Imath::V3d(c[0], c[1], c[2])); break;
      case 2: op.setAxisAngle(Imath::V3d(c[0], c[1], c[2]), Radians(c[3])); break;
      case 3:
        for (int r = 0; r < 4; ++r) {
          // Sixteen channels fill the matrix row by row.
          for (int k = 0; k < 4; ++k) op[r][k] = c[4 * r + k];
        }
        break;
      case 4: op.setAxisAngle(Imath::V3d(1.0, 0.0, 0.0), Radians(c[0])); break;
      case 5: op.setAxisAngle(Imath::V3d(0.0, 1.0, 0.0), Radians(c[0])); break;
      // Only type 6 reaches here, since the first pass rejected every type from 7 up.
      default: op.setAxisAngle(Imath::V3d(0.0, 0.0, 1.0), Radians(c[0])); break;
    }
    // Row vectors: the later operation applies first.
    matrix = op * matrix;
    c += kChannels[type];
  }
  mMatrix = matrix;
  Decompose();
}

void XformSample::Decompose() {
  Imath::V3d scale, shear, rotation, translation;
  // With false it reports failure by its return value instead of throwing; the angles come back in
  // radians.
  if (Imath::extractSHRT(mMatrix, scale, shear, rotation, translation, false)) {
    mTranslation = translation;
    mRotation = Imath::V3d(rotation.x, rotation.y, rotation.z) * (180.0 / M_PI);
    mScale = scale;
    return;
  }
  // A matrix that flattens an axis has no rotation to speak of: its rows' lengths are the scale.
  mTranslation = mMatrix.translation();
  mRotation = Imath::V3d(0.0, 0.0, 0.0);
  for (int r = 0; r < 3; ++r) {
    // A row (0, 2, 0) gives a scale of 2 on that axis.
    mScale[r] = std::sqrt(mMatrix[r][0] * mMatrix[r][0] + mMatrix[r][1] * mMatrix[r][1] + mMatrix[r][2] * mMatrix[r][2]);
  }
}

// The .vals child is opened both ways; each handle is valid only when the child is of its kind.
IXformSchema::IXformSchema(const ICompoundProperty& compound)
    : ICompoundProperty(compound),
      mInherits(compound, ".inherits"),
      mOps(compound, ".ops"),
      mScalarValues(compound, ".vals"),
      mArrayValues(compound, ".vals") {}

// Missing properties count as constant, so they never make the schema animated.
bool IXformSchema::isConstant() const {
  return mInherits.isConstant() && mScalarValues.isConstant() && mArrayValues.isConstant();
}

const ISampledProperty& IXformSchema::SamplingSource() const {
  if (mInherits.valid()) return mInherits;
  if (mScalarValues.valid()) return mScalarValues;
  return mArrayValues;
}

uint32_t IXformSchema::getNumSamples() const { return valid() ? SamplingSource().getNumSamples() : 0; }

TimeSamplingPtr IXformSchema::getTimeSampling() const { return SamplingSource().getTimeSampling(); }

XformSample IXformSchema::getValue(const ISampleSelector& selector) const {
  if (!valid()) return XformSample();
  // Operations must be bytes: the channels are counted from them.
  ByteSpan ops;
  if (mOps.valid()) {
    const DataType type = mOps.getDataType();
    // Operations come from sample 0 whatever the selector; with no .ops there are none, and only
    // empty channels then pass the count check.
    if (type.getPod() != kUint8POD || !mOps.getBytes(ISampleSelector(uint64_t{0}), ops)) return XformSample();
  }
  // The sample index is that of the sampling source, so that every channel is read at one time.
  const uint64_t index = SamplingSource().getIndex(selector);
  std::vector<double> channels;
  if (mScalarValues.valid()) {
    const DataType type = mScalarValues.getDataType();
    channels.resize(type.getExtent());
    if (!mScalarValues.getDoubles(ISampleSelector(index), channels.data(), channels.size())) return XformSample();
  } else if (mArrayValues.valid()) {
    ArraySampleView sample;
    if (!mArrayValues.get(ISampleSelector(index), sample) || sample.dataType.getPod() != kFloat64POD) {
      return XformSample();
    }
    // Trailing bytes short of a double are dropped; memcpy is used because the data need not be
    // aligned.
    channels.resize(size_t(sample.byteSize / 8));
    if (!channels.empty()) std::memcpy(channels.data(), sample.data, channels.size() * 8);
  }
  return XformSample(ops.data, size_t(ops.size), std::move(channels));
}

}  // namespace Abc
