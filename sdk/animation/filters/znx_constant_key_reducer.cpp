/*
 * Removes flat runs of keys from a curve core and wraps that in two filter families sharing one
 * options class. ReduceConstantKeys walks the key range from the top, grows each run while
 * ConstantReducerKeyIsFlat holds for the band around the run's top value, and removes the run. The
 * node forms first choose the tolerance from the channel's or its parent's name and restore the
 * stored values afterwards. The first family rounds its defaults to single precision; the second
 * keeps doubles and rounds the band instead.
 */
#include "sdk/animation/filters/znx_constant_key_reducer.h"

#include <cstring>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_status.h"

namespace {

// A key is flat when every key within two places of it, clamped to first..last, lies in [low,
// high], and every cubic key among them has zero slopes as read by KeyGetLeftAuto and
// KeyGetRightAuto and, with requireAuto, the automatic tangent flag; a sloped cubic key thus holds
// its two neighbours on each side.
bool ConstantReducerKeyIsFlat(const AnimCurveCore& core, int32_t k, int32_t first, int32_t last,
                              double low, double high, bool requireAuto) {
  using namespace CurveKeyFlag;
  // Indices are the current ones, so after a removal the window reaches the kept keys beyond the
  // removed run.
  const int32_t from = k - 2 > first ? k - 2 : first;
  const int32_t to = k + 2 < last ? k + 2 : last;
  // The values first: they are read, where the automatic tangents are worked out from the
  // neighbours, and in moving motion a neighbour's value leaves the band far more often than a
  // tangent is not flat. Both must hold for every key, so the order does not change the answer.
  for (int32_t i = to; i >= from; --i) {
    const double value = core.GetKeyValue(i);
    if (!(value >= low && value <= high)) return false;
  }
  for (int32_t i = to; i >= from; --i) {
    const uint32_t flags = core.GetKeyFlags(i);
    if (IsCubic(flags)) {
      if (requireAuto && (flags & kTangentAuto) == 0) return false;
      if (core.KeyGetLeftAuto(i, false) != 0.0f || core.KeyGetRightAuto(i, false) != 0.0f) {
        return false;
      }
    }
  }
  return true;
}

bool NameIs(const char* name, const char* a, const char* b) {
  return name && (std::strcmp(name, a) == 0 || std::strcmp(name, b) == 0);
}

}  // namespace

double ChooseChannelPrecision(const char* name, const char* parentName, double translation,
                              double rotation, double scaling, double other) {
  // Rotation is tested first, then scaling, then translation, each on the name or the parent's
  // name; a channel "R" under "T" takes the rotation precision.
  if (NameIs(name, "R", "Lcl Rotation") || NameIs(parentName, "R", "Lcl Rotation")) {
    return rotation;
  }
  if (NameIs(name, "S", "Lcl Scaling") || NameIs(parentName, "S", "Lcl Scaling")) {
    return scaling;
  }
  if (NameIs(name, "T", "Lcl Translation") || NameIs(parentName, "T", "Lcl Translation")) {
    return translation;
  }
  return other;
}

void ReduceConstantKeys(AnimCurveCore& core, ZnxTime start, ZnxTime stop,
                        const ConstantKeyReduction& settings) {
  int32_t first = -1;
  int32_t last = -1;
  GetFilterKeyRange(core, start, stop, first, last);
  // A negative first means no key lies in range.
  if (first < 0) return;
  int32_t top = last;
  int32_t bottom = first;
  if (settings.keepFirstAndLast) {
    top = last - 1;
    bottom = first + 1;
    // A range ending at key 0 leaves top at -1: that single key stays and no modify bracket is
    // opened.
    if (top < 0) return;
  }
  core.BeginKeyModify();
  // Runs go from the top down, so a removal only shifts keys already visited, whose indices last
  // follows. Trace {0,0,0,1,1,1}: key 5 is flat in the band around 1, but key 4's window reaches
  // the 0 at key 2, so only key 5 goes; keys 3 to 1 fail, and key 0 is flat around 0 and goes,
  // leaving keys 1 to 4.
  while (top >= bottom) {
    const double value = core.GetKeyValue(top);
    double low = value - settings.tolerance;
    double high = value + settings.tolerance;
    if (settings.singlePrecisionBand) {
      low = static_cast<float>(low);
      high = static_cast<float>(high);
    }
    int32_t k = top;
    while (k >= bottom &&
           ConstantReducerKeyIsFlat(core, k, first, last, low, high,
                                    settings.requireAutoTangents)) {
      --k;
    }
    const int32_t runStart = k + 1;
    const int32_t runLength = top - k;
    if (runLength > 0) {
      // A run as long as the whole curve can occur only with the range covering every key and
      // keepFirstAndLast off.
      if (runLength == core.GetKeyCount()) {
        if (settings.keepOneKey) {
          // keepOneKey keeps only key first; with a single key there is nothing to remove.
          if (last > first) core.KeyRemoveRange(first + 1, last);
        } else {
          // The curve gives its default value once keyless: keep the value it held.
          const float held = core.GetKeyValue(0);
          core.KeyClear();
          core.SetDefaultValue(held);
        }
        break;
      }
      // Last moves down by the run's length so that later windows stay inside the range.
      core.KeyRemoveRange(runStart, runStart + runLength - 1);
      last -= runLength;
    }
    // The key that ended the run is not flat as a run top either.
    top = k - 1;
  }
  core.EndKeyModify();
}

// ---- Shared settings -------------------------------------------------------------------

void ConstantKeyReducerOptions::RestoreDefaults(bool singlePrecision) {
  auto value = [singlePrecision](double v) {
    return singlePrecision ? static_cast<double>(static_cast<float>(v)) : v;
  };
  // Through float, 0.009 becomes 0.008999999612569809, the value the first family reports.
  mPrecision = mTolerance = mRotationPrecision = mOtherPrecision = value(0.009);
  mTranslationPrecision = value(9e-05);
  mScalingPrecision = value(0.004);
  mKeepFirstAndLast = false;
  mKeepOneKey = false;
  mRequireAutoTangents = true;
}

ConstantKeyReduction ConstantKeyReducerOptions::MakeReduction(bool singlePrecisionBand) const {
  ConstantKeyReduction settings;
  // Only the tolerance reaches the reduction; mPrecision is not read here.
  settings.tolerance = mTolerance;
  settings.keepFirstAndLast = mKeepFirstAndLast;
  settings.keepOneKey = mKeepOneKey;
  settings.requireAutoTangents = mRequireAutoTangents;
  settings.singlePrecisionBand = singlePrecisionBand;
  return settings;
}

// ---- First family ----------------------------------------------------------------------

void ZnxAnimCurveFilterConstantKeyReducer::Reset() {
  ZnxAnimCurveFilter::Reset();
  RestoreDefaults(true);
}

bool ZnxAnimCurveFilterConstantKeyReducer::Apply(ZnxAnimCurve* curve, ZnxStatus* status) {
  if (status) status->Clear();
  AnimCurveCore* core = curve ? curve->GetCurveCore() : nullptr;
  if (!core || core->GetKeyCount() == 0) {
    Fail(status, "No key to be filtered");
    return false;
  }
  // The curve's modify bracket encloses the core's own bracket in ReduceConstantKeys.
  curve->KeyModifyBegin();
  ReduceConstantKeys(*core, mStart, mStop, MakeReduction(false));
  curve->KeyModifyEnd();
  return true;
}

bool ZnxAnimCurveFilterConstantKeyReducer::Apply(ZnxAnimCurveNode* node, ZnxStatus* status) {
  // Unanimated, quaternion-interpolated and all-constant nodes are refused before any tolerance is
  // swapped.
  if (!node || !node->IsAnimated(false) || node->GetQuaternionInterpolation() != 0) return false;
  CurveChannelNode* tree = node->BuildChannelTree();
  if (tree && AllKeysOfInterpolation(tree, CurveKeyFlag::kConstant, false)) {
    node->ReleaseChannelTree();
    return false;
  }
  const char* name = tree ? tree->GetName() : nullptr;
  const char* parentName = tree && tree->GetParent() ? tree->GetParent()->GetName() : nullptr;
  // The precision is chosen from the tree's names before the tree is released.
  const double chosen = ChannelPrecision(name, parentName);
  node->ReleaseChannelTree();
  const double precision = mPrecision;
  const double tolerance = mTolerance;
  // The chosen precision stands in for both mPrecision and mTolerance while the base node form
  // reaches the curve form through MakeReduction; both are restored afterwards, so a node call
  // leaves the options as they were set.
  mPrecision = mTolerance = chosen;
  const bool result = ZnxAnimCurveFilter::Apply(node, status);
  mPrecision = precision;
  mTolerance = tolerance;
  return result;
}

// ---- Second family ---------------------------------------------------------------------

void ZnxCurveFilterConstantKeyReducer::Reset() {
  RestoreDefaults(false);
  ZnxCurveFilter::Reset();
}

bool ZnxCurveFilterConstantKeyReducer::Apply(AnimCurveCore* curve) {
  if (!curve || curve->GetKeyCount() == 0) {
    Fail("No key to be filtered");
    return false;
  }
  ReduceConstantKeys(*curve, mStart, mStop, MakeReduction(true));
  return true;
}

bool ZnxCurveFilterConstantKeyReducer::Apply(AnimCurveCore** curves, int32_t count) {
  return ApplyToCurves(curves, count);
}

bool ZnxCurveFilterConstantKeyReducer::Apply(CurveChannelNode* node, bool recursive) {
  if (!node || node->GetQuaternionInterpolation() != 0 ||
      AllKeysOfInterpolation(node, CurveKeyFlag::kConstant, false)) {
    return false;
  }
  const char* parentName = node->GetParent() ? node->GetParent()->GetName() : nullptr;
  const double chosen = ChannelPrecision(node->GetName(), parentName);
  const double precision = mPrecision;
  const double tolerance = mTolerance;
  // The same swap around ApplyToNode; the stored tolerance is unchanged by a node call.
  mPrecision = mTolerance = chosen;
  const bool result = ApplyToNode(node, recursive);
  mPrecision = precision;
  mTolerance = tolerance;
  return result;
}
