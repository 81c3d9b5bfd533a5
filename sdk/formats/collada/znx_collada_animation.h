#pragma once
// One COLLADA animation sampler: key times, output values of a stride (1 for one value, 3 for a
// vector, 16 for a matrix), interpolation names and tangents. The reading side fills it from the
// channel of an "animation" element that drives a target and turns it into key-frame curves; the
// writing side fills it from a curve and writes it as an "animation" element with its sources,
// sampler and channel.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/formats/collada/znx_collada_element.h"
#include "sdk/formats/collada/znx_collada_source.h"

struct _xmlNode;
class ZnxAnimCurve;
class ZnxAnimLayer;
class ZnxColladaReader;
class ZnxNode;

class ZnxColladaAnimation : public ZnxColladaElement {
 public:
  // Warnings of the conversion go to the reader's log when one is given.
  explicit ZnxColladaAnimation(_xmlNode* animation = nullptr, ZnxColladaReader* log = nullptr);
  ~ZnxColladaAnimation() override;

  // Reads the sampler of the animation's channel that drives the target (the current element's
  // when `animation` is null). Without both an INPUT and an OUTPUT it reads nothing and
  // succeeds with no keys; false when an array holds another number of values than its
  // accessor describes.
  bool ReadChannel(_xmlNode* animation, const ZnxColladaSourceMap& sources, const char* target);
  // Component `component` of the output, times `factor`, as the curve's keys. False on missing
  // or short data (no key is made) and when a key could not be converted as written.
  bool ToCurve(ZnxAnimCurve* curve, int32_t component, double factor);
  // A matrix output (stride 16) as the linear X, Y, Z curves of the node's translation (times
  // `factor`), rotation and scaling in the layer; false for any other stride.
  bool ToTransformCurves(ZnxNode* node, ZnxAnimLayer* layer, double factor);

  // The curve's keys, values divided by `divisor`, as one output value per key; tangents as
  // (time, value) pairs when a key is cubic.
  void FromCurve(ZnxAnimCurve* curve, double divisor);
  // An "animation" with the sources, sampler and channel of the target "elementId/member".
  bool Write(_xmlNode* parent, const char* elementId, const char* member) const;

  int32_t GetKeyCount() const { return mKeyCount; }
  int32_t GetOutputStride() const { return mOutputStride; }
  const std::vector<double>& GetTimes() const { return mTimes; }
  const std::vector<double>& GetOutput() const { return mOutput; }
  int32_t GetInterpolationCount() const;
  const char* GetInterpolation(int32_t index) const;
  const std::vector<double>& GetInTangents() const { return mInTangents; }
  const std::vector<double>& GetOutTangents() const { return mOutTangents; }

 private:
  void Clear();

  ZnxColladaReader* mLog;
  int32_t mKeyCount = 0;
  std::vector<double> mTimes;
  std::vector<double> mOutput;
  int32_t mOutputStride = 0;
  // Counted (NewStringArray).
  ZnxString* mInterpolations = nullptr;
  int32_t mInterpolationStride = 0;
  std::vector<double> mInTangents;
  int32_t mInTangentStride = 0;
  std::vector<double> mOutTangents;
  int32_t mOutTangentStride = 0;
};

namespace ZnxColladaUtils {

// "source" with a "float_array" ("id-array") of keys × stride numbers ("%f", single spaces) and
// a common accessor of `keys` records with `stride` unnamed "float" params.
_xmlNode* WriteAnimationFloatSource(_xmlNode* parent, const char* id, const double* values, int32_t keys,
                                    int32_t stride);
// The same with a "Name_array" and "name" params.
_xmlNode* WriteAnimationNameSource(_xmlNode* parent, const char* id, const ZnxString* names, int32_t keys,
                                   int32_t stride);

}  // namespace ZnxColladaUtils
