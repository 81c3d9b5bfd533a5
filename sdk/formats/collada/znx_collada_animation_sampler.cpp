// Reading one animation sampler and turning it into key-frame curves: LINEAR, STEP, BEZIER and
// HERMITE keys with the slopes and weights their tangents give, and matrix outputs as
// translation, rotation and scaling curves. Every array index is checked against the array
// before use, and every slope against a key interval too short to divide by.

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/formats/collada/znx_collada_animation.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/scene/znx_node.h"

using namespace ZnxColladaUtils;

namespace {

using CurveKeyFlag::kConstant;
using CurveKeyFlag::kCubic;
using CurveKeyFlag::kLinear;
using CurveKeyFlag::kWeightedNextLeft;
using CurveKeyFlag::kWeightedRight;
// The curve computes the slopes; the stored slopes are used.
constexpr uint32_t kAutoTangent = CurveKeyFlag::kModeAuto;
constexpr uint32_t kUserTangent = CurveKeyFlag::kModeUser;
// A constant key holds its value until the next key.
constexpr uint32_t kStandardConstant = 0;
constexpr float kThird = 0.33333334f;
// Time differences below this are no interval.
constexpr double kEpsilon = 2.220446049250313e-16;

// A value a key can hold: finite, within the float range.
float KeyFloat(double value) {
  if (!std::isfinite(value)) return 0.0f;
  constexpr double kLargest = std::numeric_limits<float>::max();
  return float(value > kLargest ? kLargest : (value < -kLargest ? -kLargest : value));
}

bool At(const std::vector<double>& values, int64_t index, double& value) {
  if (index < 0 || index >= int64_t(values.size())) return false;
  value = values[size_t(index)];
  return true;
}

// All `count` numbers of the source's array, and nothing beyond them.
bool ReadAllNumbers(const ZnxColladaSource& source, int64_t count, std::vector<double>& values) {
  // One character and one separator a number at least.
  if (count < 0 || count > int64_t((source.GetLength() + 1) / 2)) return false;
  values.assign(size_t(count), 0.0);
  const int64_t read = ReadNumbers(source.GetText(), values.data(), count, 0, 1, 1, 0, 1, 1, 0.0);
  return read == count;
}

// Adds the key, or replaces the one at its time, with all its attributes at once; its index, or
// -1. `last` carries the index of the key before, so that keys in order are found at once.
int32_t SetKey(ZnxAnimCurve* curve, const ZnxTime& time, float value, uint32_t interpolation, uint32_t mode,
               float rightSlope, float nextLeftSlope, uint32_t weighted, float rightWeight, float nextLeftWeight,
               int32_t* last) {
  CurveKeyAttributes attributes;
  attributes.Build(interpolation, mode, rightSlope, nextLeftSlope, weighted, rightWeight, nextLeftWeight, 0.0f, 0.0f);
  CurveKeyRecord record;
  record.time = time;
  record.value = value;
  record.SetAttributes(attributes);
  return curve->KeyAdd(time, record, last);
}

// The right side and the next key's left side of one segment.
struct Segment {
  float mRightSlope = 0.0f;
  float mNextLeftSlope = 0.0f;
  float mRightWeight = kThird;
  float mNextLeftWeight = kThird;
  uint32_t mWeighted = 0;
};

}  // namespace

ZnxColladaAnimation::ZnxColladaAnimation(_xmlNode* animation, ZnxColladaReader* log)
    : ZnxColladaElement(animation), mLog(log) {}

ZnxColladaAnimation::~ZnxColladaAnimation() { Clear(); }

void ZnxColladaAnimation::Clear() {
  mKeyCount = 0;
  mTimes.clear();
  mOutput.clear();
  mOutputStride = 0;
  FreeStringArray(mInterpolations);
  mInterpolations = nullptr;
  mInterpolationStride = 0;
  mInTangents.clear();
  mInTangentStride = 0;
  mOutTangents.clear();
  mOutTangentStride = 0;
}

int32_t ZnxColladaAnimation::GetInterpolationCount() const { return GetStringArrayCount(mInterpolations); }

const char* ZnxColladaAnimation::GetInterpolation(int32_t index) const {
  return index >= 0 && index < GetInterpolationCount() ? mInterpolations[index].CStr() : "";
}

bool ZnxColladaAnimation::ReadChannel(_xmlNode* animation, const ZnxColladaSourceMap& sources,
                                      const char* target) {
  if (animation) SetElement(animation);
  Clear();
  _xmlNode* channel = nullptr;
  while ((channel = FindChildElement(mElement, "channel", channel)) != nullptr) {
    if (GetTargetId(channel) == (target ? target : "")) break;
  }
  _xmlNode* sampler = channel ? FindChildElementByAttribute(mElement, "id", GetSourceId(channel).CStr()) : nullptr;
  _xmlNode* input = FindInputSource(sampler, "INPUT", sources);
  _xmlNode* output = FindInputSource(sampler, "OUTPUT", sources);
  if (!input || !output) return true;
  const ZnxColladaSource times(input, ZnxColladaSource::eFloatArray);
  const ZnxColladaSource values(output, ZnxColladaSource::eFloatArray);
  // Every source's accessor must describe values its array holds: a stride of 0 would index
  // one value for every key, a count past the array would read beyond it.
  const std::pair<_xmlNode*, ZnxColladaSource::EArray> accessed[] = {
      {input, ZnxColladaSource::eFloatArray},
      {output, ZnxColladaSource::eFloatArray},
      {FindInputSource(sampler, "INTERPOLATION", sources), ZnxColladaSource::eNameArray},
      {FindInputSource(sampler, "IN_TANGENT", sources), ZnxColladaSource::eFloatArray},
      {FindInputSource(sampler, "OUT_TANGENT", sources), ZnxColladaSource::eFloatArray},
  };
  for (const auto& [element, array] : accessed) {
    if (!element) continue;
    const ZnxColladaSource source(element, array);
    if (source.IsUsable()) continue;
    if (mLog) {
      mLog->LogError((ZnxString("The accessor of animation source \"") + GetAttribute(element, "id") +
                      "\" has a stride of " + ZnxString(source.GetStride()) + " and a count of " +
                      ZnxString(source.GetCount()) + ", which its array cannot hold")
                         .CStr());
    }
    return false;
  }
  bool ok = ReadAllNumbers(times, times.GetCount(), mTimes) &&
            ReadAllNumbers(values, int64_t(values.GetStride()) * values.GetCount(), mOutput);
  mKeyCount = times.GetCount();
  mOutputStride = values.GetStride();
  if (_xmlNode* names = FindInputSource(sampler, "INTERPOLATION", sources); ok && names) {
    const ZnxColladaSource source(names, ZnxColladaSource::eNameArray);
    mInterpolationStride = source.GetStride();
    const int64_t count = int64_t(mInterpolationStride) * mKeyCount;
    ok = count >= 0 && count <= int64_t((source.GetLength() + 1) / 2);
    if (ok) mInterpolations = NewStringArray(int32_t(count));
    ok = ok && mInterpolations &&
         ReadTokens(source.GetText(), mInterpolations, count, 0, 1, 1, 0, 1, 1, "") == count;
  }
  struct Tangents {
    const char* mSemantic;
    std::vector<double>& mValues;
    int32_t& mStride;
  };
  for (Tangents tangents : {Tangents{"IN_TANGENT", mInTangents, mInTangentStride},
                            Tangents{"OUT_TANGENT", mOutTangents, mOutTangentStride}}) {
    _xmlNode* element = FindInputSource(sampler, tangents.mSemantic, sources);
    if (!ok || !element) continue;
    const ZnxColladaSource source(element, ZnxColladaSource::eFloatArray);
    tangents.mStride = source.GetStride();
    ok = ReadAllNumbers(source, int64_t(source.GetStride()) * source.GetCount(), tangents.mValues);
  }
  // What failed to read is not kept, so no conversion takes it for keys.
  if (!ok) Clear();
  return ok;
}

bool ZnxColladaAnimation::ToCurve(ZnxAnimCurve* curve, int32_t a, double x) {
  if (mOutputStride == 16 || !curve || mKeyCount <= 0 || a < 0 || a >= mOutputStride) return false;
  const int64_t keys = mKeyCount;
  // Times and values for every key; interpolation names, when given, for every key too.
  if (int64_t(mTimes.size()) < keys || int64_t(mOutput.size()) < keys * mOutputStride) return false;
  if (mInterpolations && (mInterpolationStride < 1 || int64_t(GetInterpolationCount()) < keys * mInterpolationStride)) {
    return false;
  }
  const bool hasIn = !mInTangents.empty();
  const bool hasOut = !mOutTangents.empty();
  // One value per component, or a (time, value) pair.
  const int64_t inColumn = mInTangentStride <= 1 ? 0 : int64_t(a) * (mInTangentStride / mOutputStride);
  const int64_t outColumn = mOutTangentStride <= 1 ? 0 : int64_t(a) * (mOutTangentStride / mOutputStride);
  const bool inPerComponent = mInTangentStride == 1 || mInTangentStride == mOutputStride;
  const bool outPerComponent = mOutTangentStride == 1 || mOutTangentStride == mOutputStride;
  auto time = [&](int64_t i) { return mTimes[size_t(i)]; };
  // Values as the keys hold them.
  auto value = [&](int64_t i) { return x * mOutput[size_t(a + i * mOutputStride)]; };
  auto name = [&](int64_t i) -> const char* {
    if (!mInterpolations) return "LINEAR";
    return mInterpolations[i * mInterpolationStride + (a < mInterpolationStride ? a : 0)].CStr();
  };

  bool converted = true;
  curve->KeyModifyBegin();
  curve->ResizeKeyBuffer(mKeyCount);
  int32_t hint = 0;
  for (int64_t i = 0; i < keys; ++i) {
    ZnxTime keyTime;
    keyTime.SetSecondDouble(time(i));
    const float keyValue = KeyFloat(value(i));
    const char* kind = name(i);
    const bool last = i + 1 >= keys;
    const double interval = last ? 0.0 : time(i + 1) - time(i);
    // A next key at the same time, or before, gives no slope.
    const bool span = !last && interval > kEpsilon;
    Segment segment;
    if (std::strcmp(kind, "LINEAR") == 0) {
      converted = SetKey(curve, keyTime, keyValue, kLinear, kAutoTangent, 0.0f, 0.0f, 0, kThird, kThird, &hint) >= 0 &&
                  converted;
      continue;
    }
    if (std::strcmp(kind, "STEP") == 0) {
      converted = SetKey(curve, keyTime, keyValue, kConstant, kStandardConstant, 0.0f, 0.0f, 0, kThird, kThird,
                         &hint) >= 0 &&
                  converted;
      continue;
    }
    const bool hermite = std::strcmp(kind, "HERMITE") == 0;
    if (!hermite && std::strcmp(kind, "BEZIER") != 0) {
      if (mLog) {
        mLog->LogWarning((ZnxString("This interpolation type is not supported: ") + kind +
                          " It will be interpreted as BEZIER.")
                             .CStr());
      }
      converted = false;
    }
    if (!hasIn && !hasOut) {
      converted = SetKey(curve, keyTime, keyValue, kCubic, kAutoTangent, 0.0f, 0.0f, 0, kThird, kThird, &hint) >= 0 &&
                  converted;
      continue;
    }
    double entry = 0.0;
    double entryValue = 0.0;
    if (hermite) {
      if ((hasIn && mInTangentStride != mOutputStride) || (hasOut && mOutTangentStride != mOutputStride)) {
        converted = false;
      }
      const double chord = span ? value(i + 1) - value(i) : 0.0;
      if (span && hasIn && At(mInTangents, (i + 1) * mInTangentStride + inColumn, entry)) {
        segment.mNextLeftSlope = KeyFloat(chord * entry / interval);
        segment.mWeighted |= kWeightedNextLeft;
      }
      if (span && hasOut && At(mOutTangents, a + i * mOutputStride, entry)) {
        segment.mRightSlope = KeyFloat(chord * entry / interval);
        segment.mWeighted |= kWeightedRight;
      }
    } else {
      // The next-left side.
      if (span && std::strcmp(name(i + 1), "LINEAR") == 0) {
        segment.mNextLeftSlope = KeyFloat((value(i + 1) - value(i)) / interval);
      } else if (span && hasIn) {
        const int64_t at = (i + 1) * mInTangentStride + inColumn;
        if (inPerComponent) {
          if (At(mInTangents, at, entry)) segment.mNextLeftSlope = KeyFloat(x * entry / (kThird * interval));
        } else if (At(mInTangents, at, entry) && At(mInTangents, at + 1, entryValue)) {
          const double dt = time(i + 1) - entry;
          const bool flat = std::fabs(dt) < kEpsilon;
          segment.mNextLeftSlope = flat ? 0.0f : KeyFloat((mOutput[size_t(a + (i + 1) * mOutputStride)] - entryValue) * x / dt);
          segment.mNextLeftWeight = flat ? 0.0f : KeyFloat(dt / interval);
        }
        segment.mWeighted |= kWeightedNextLeft;
      }
      // The right side.
      if (span && hasOut) {
        if (outPerComponent) {
          if (At(mOutTangents, a + i * mOutputStride, entry)) {
            segment.mRightSlope = KeyFloat(x * entry / (kThird * interval));
          }
        } else if (At(mOutTangents, i * mOutTangentStride + outColumn, entry) &&
                   At(mOutTangents, i * mOutTangentStride + outColumn + 1, entryValue)) {
          const double dt = entry - time(i);
          const bool flat = std::fabs(dt) < kEpsilon;
          segment.mRightSlope = flat ? 0.0f : KeyFloat((entryValue - mOutput[size_t(a + i * mOutputStride)]) * x / dt);
          segment.mRightWeight = flat ? 0.0f : KeyFloat(dt / interval);
        }
        segment.mWeighted |= kWeightedRight;
      }
    }
    converted = SetKey(curve, keyTime, keyValue, kCubic, kUserTangent, segment.mRightSlope, segment.mNextLeftSlope,
                       segment.mWeighted, segment.mRightWeight, segment.mNextLeftWeight, &hint) >= 0 &&
                converted;
  }
  curve->KeyModifyEnd();
  return converted;
}

bool ZnxColladaAnimation::ToTransformCurves(ZnxNode* node, ZnxAnimLayer* layer, double factor) {
  if (mOutputStride != 16 || !node || !layer) return false;
  const int64_t keys = mKeyCount;
  if (int64_t(mTimes.size()) < keys || int64_t(mOutput.size()) < keys * 16) return false;
  if (keys == 0) return true;
  ZnxProperty* properties[3] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
  static constexpr const char* kChannels[3] = {"X", "Y", "Z"};
  ZnxAnimCurve* curves[9] = {};
  for (int p = 0; p < 3; ++p) {
    for (int c = 0; c < 3; ++c) {
      curves[p * 3 + c] = properties[p]->GetCurveInLayer(layer, properties[p]->GetName(), kChannels[c], true);
      if (!curves[p * 3 + c]) return false;
    }
  }
  int32_t last[9] = {};
  for (ZnxAnimCurve* curve : curves) {
    curve->KeyModifyBegin();
    curve->ResizeKeyBuffer(mKeyCount);
  }
  for (int64_t i = 0; i < keys; ++i) {
    // COLLADA's row-major column-vector matrix: its rows are the SDK's columns. The last row
    // (0 0 0 1 in an affine matrix) is the SDK's fourth column, which an affine matrix keeps.
    ZnxAffineMatrix matrix;
    for (int k = 0; k < 12; ++k) matrix[k % 4][k / 4] = mOutput[size_t(i * 16 + k)];
    const ZnxVector4 parts[3] = {matrix.GetTranslation(), matrix.GetRotation(), matrix.GetScaling()};
    ZnxTime keyTime;
    keyTime.SetSecondDouble(mTimes[size_t(i)]);
    for (int p = 0; p < 3; ++p) {
      // Only lengths take the animation's unit.
      const double scale = p == 0 ? factor : 1.0;
      for (int c = 0; c < 3; ++c) {
        SetKey(curves[p * 3 + c], keyTime, KeyFloat(parts[p][c] * scale), kLinear, kAutoTangent, 0.0f, 0.0f, 0,
               kThird, kThird, &last[p * 3 + c]);
      }
    }
  }
  for (ZnxAnimCurve* curve : curves) curve->KeyModifyEnd();
  return true;
}
