// Writing one curve as a COLLADA animation: its keys as INPUT and OUTPUT sources, the
// interpolation names, and for cubic curves the tangents as (time, value) pairs; then the
// sampler and the channel that drives "element/member".

#include <string>

#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/formats/collada/znx_collada_animation.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_source_writer.h"
#include "sdk/formats/collada/znx_collada_utils.h"

namespace ZnxColladaUtils {

namespace {

// keys × stride values, each appended by `append`, separated by single spaces.
template <typename Value, typename Append>
_xmlNode* WriteAnimationSource(_xmlNode* parent, const char* id, const Value* values, int32_t keys, int32_t stride,
                               const char* type, Append append) {
  // Rejects a negative key count, a stride below 1, or keys with no values by returning null. Zero
  // keys with null values still passes and writes a source with empty text.
  if (keys < 0 || stride < 1 || (keys > 0 && !values)) return nullptr;
  std::string text;
  // The bound is computed in 64 bits so that keys × stride cannot overflow int32. For example, 3
  // keys at stride 2 append six numbers: one (time, value) pair per key.
  for (int64_t i = 0; i < int64_t(keys) * stride; ++i) {
    if (i) text += ' ';
    append(text, values[i]);
  }
  return WriteStridedSource(parent, id, type, text.c_str(), keys, stride, type);
}

}  // namespace

_xmlNode* WriteAnimationFloatSource(_xmlNode* parent, const char* id, const double* values, int32_t keys,
                                    int32_t stride) {
  // Each time or value is appended by AppendFixed.
  return WriteAnimationSource(parent, id, values, keys, stride, "float",
                              [](std::string& text, double value) { AppendFixed(text, value); });
}

_xmlNode* WriteAnimationNameSource(_xmlNode* parent, const char* id, const ZnxString* names, int32_t keys,
                                   int32_t stride) {
  // Each name's text is appended as it is, one per key at stride 1.
  return WriteAnimationSource(parent, id, names, keys, stride, "name",
                              [](std::string& text, const ZnxString& name) { text += name.CStr(); });
}

}  // namespace ZnxColladaUtils

using namespace ZnxColladaUtils;

// Clear runs first, so every call rebuilds the animation. A null curve leaves it empty.
void ZnxColladaAnimation::FromCurve(ZnxAnimCurve* curve, double divisor) {
  Clear();
  if (!curve) return;
  const int32_t keys = curve->KeyGetCount();
  mKeyCount = keys;
  // One output value and one interpolation name per key. Tangents keep their own stride of 2.
  mOutputStride = 1;
  mInterpolationStride = 1;
  // mInterpolations may be null, so the loop checks it before each store.
  mInterpolations = NewStringArray(keys);
  mTimes.resize(size_t(keys));
  mOutput.resize(size_t(keys));
  bool cubic = false;
  for (int32_t i = 0; i < keys; ++i) {
    mTimes[size_t(i)] = curve->KeyGetTime(i).GetSecondDouble();
    // Values are divided by divisor. The derivatives below are divided by it too, so the tangents
    // stay on the same scale as the keys.
    mOutput[size_t(i)] = curve->KeyGetValue(i) / divisor;
    const uint32_t interpolation = curve->KeyGetInterpolation(i);
    // Any interpolation flag other than constant, linear or cubic gets an empty name.
    const char* name = interpolation == CurveKeyFlag::kConstant ? "STEP"
                       : interpolation == CurveKeyFlag::kLinear ? "LINEAR"
                       : interpolation == CurveKeyFlag::kCubic  ? "BEZIER"
                                                                : "";
    cubic = cubic || interpolation == CurveKeyFlag::kCubic;
    if (mInterpolations) mInterpolations[i] = name;
  }
  // A curve with no cubic key leaves both tangent vectors empty, and Write then emits no
  // IN_TANGENT or OUT_TANGENT source.
  if (!cubic) return;
  // Stored as pairs; the strides stay 0 here and the sources are written with stride 2.
  mInTangents.assign(size_t(keys) * 2, 0.0);
  // Zero-filled, so the first key's in-tangent and the last key's out-tangent stay (0, 0).
  mOutTangents.assign(size_t(keys) * 2, 0.0);
  for (int32_t i = 0; i < keys; ++i) {
    const double time = mTimes[size_t(i)];
    const double value = mOutput[size_t(i)];
    if (i > 0) {
      // Example: keys at t=1 and t=2, value 10 at t=2, left derivative 6, divisor 1, weight 1/3.
      // Here previous=1, so the in-tangent is (1.667, 10 − 6·1·1/3 = 8).
      const double previous = time - mTimes[size_t(i - 1)];
      const double weight = curve->KeyGetLeftTangentWeight(i);
      mInTangents[size_t(i) * 2] = time - weight * previous;
      mInTangents[size_t(i) * 2 + 1] = value - (curve->KeyGetLeftDerivative(i) / divisor) * previous * weight;
    }
    if (i + 1 < keys) {
      // This mirrors the in-tangent toward the next key. It steps forward by weight × gap in time
      // and by derivative × gap × weight in value.
      const double next = mTimes[size_t(i + 1)] - time;
      const double weight = curve->KeyGetRightTangentWeight(i);
      mOutTangents[size_t(i) * 2] = time + weight * next;
      mOutTangents[size_t(i) * 2 + 1] = value + (curve->KeyGetRightDerivative(i) / divisor) * next * weight;
    }
  }
}

// Every id derives from one base, "element-member". Each source adds a suffix to it, the sampler
// takes the base itself, and the channel points at the sampler.
bool ZnxColladaAnimation::Write(_xmlNode* parent, const char* elementId, const char* member) const {
  _xmlNode* animation = WriteElement(parent, "animation");
  // A null element or member becomes empty. For example, "cube" and "translate.X" give the base
  // "cube-translate.X".
  const ZnxString base = ZnxString(elementId ? elementId : "") + "-" + (member ? member : "");
  struct Input {
    const char* mSemantic;
    ZnxString mId;
  };
  // The inputs are recorded in the order their sources are written, and the sampler lists them in
  // that order.
  std::vector<Input> inputs;
  const int32_t keys = mKeyCount;
  inputs.push_back({"INPUT", base + "-input"});
  WriteAnimationFloatSource(animation, inputs.back().mId.CStr(), mTimes.data(), keys, 1);
  inputs.push_back({"OUTPUT", base + "-output"});
  // An output stride of 0 or less is written as 1.
  WriteAnimationFloatSource(animation, inputs.back().mId.CStr(), mOutput.data(), keys, mOutputStride > 0 ? mOutputStride : 1);
  inputs.push_back({"INTERPOLATION", base + "-interpolation"});
  WriteAnimationNameSource(animation, inputs.back().mId.CStr(), mInterpolations, keys, 1);
  if (!mInTangents.empty()) {
    inputs.push_back({"IN_TANGENT", base + "-intan"});
    // Tangents are written at stride 2, one (time, value) pair per key.
    WriteAnimationFloatSource(animation, inputs.back().mId.CStr(), mInTangents.data(), keys, 2);
  }
  if (!mOutTangents.empty()) {
    inputs.push_back({"OUT_TANGENT", base + "-outtan"});
    WriteAnimationFloatSource(animation, inputs.back().mId.CStr(), mOutTangents.data(), keys, 2);
  }
  _xmlNode* sampler = WriteElement(animation, "sampler");
  WriteAttribute(sampler, "id", base.CStr());
  for (const Input& input : inputs) WriteInput(sampler, input.mSemantic, input.mId.CStr(), -1, -1);
  _xmlNode* channel = WriteElement(animation, "channel");
  // The channel's source is a URL built from the sampler's id.
  WriteAttribute(channel, "source", MakeUrl(base.CStr()).CStr());
  // The target joins element and member with "/", unlike the base, which uses "-".
  WriteAttribute(channel, "target", (ZnxString(elementId ? elementId : "") + "/" + (member ? member : "")).CStr());
  // Returns true whatever the source writers return.
  return true;
}
