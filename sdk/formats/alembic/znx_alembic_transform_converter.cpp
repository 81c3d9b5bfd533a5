/*
 * Turns Alembic transform samples into a node's local translation, rotation and scaling, either
 * once from the sample nearest a time or as key-frame curves over a span. AnimateTransform asks
 * KeyTimes for the times to key and takes their count from the import's shared key budget. It then
 * opens X, Y and Z curves of the three properties in the layer and fills each curve at every time
 * from the nearest sample, inside KeyModifyBegin and KeyModifyEnd. Finally the constant key
 * reducer runs and the curve nodes it leaves unanimated are destroyed.
 */
#include "sdk/formats/alembic/znx_alembic_transform_converter.h"

#include "sdk/animation/filters/znx_constant_key_reducer.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Indexed by component c, so 0, 1 and 2 name the X, Y and Z curves, in the same order as the
// columns of the sample values below.
const char* const kChannels[3] = {"X", "Y", "Z"};

}  // namespace

void ZnxAlembicTransformConverter::SetStaticTransform(ZnxNode* node, const Abc::IObject& object, double seconds) {
  // The node is left untouched when the object's metadata is not that of a transform schema.
  if (!node || !Abc::IXform::matches(object.getMetaData())) return;
  const Abc::IXform transform(object, Abc::IXform::kWrapExisting);
  // nearTime picks the sample closest to the given seconds, so a time between samples takes one of
  // them rather than a blend.
  const Abc::XformSample sample = transform.getSchema().getValue(Abc::ISampleSelector::nearTime(seconds));
  const Imath::V3d translation = sample.getTranslation();
  const Imath::V3d scale = sample.getScale();
  node->LclTranslation.Set(ZnxVector3(translation.x, translation.y, translation.z));
  node->LclRotation.Set(ZnxVector3(sample.getXRotation(), sample.getYRotation(), sample.getZRotation()));
  node->LclScaling.Set(ZnxVector3(scale.x, scale.y, scale.z));
}

std::vector<ZnxTime> ZnxAlembicTransformConverter::KeyTimes(ZnxTime start, ZnxTime end,
                                                            const Abc::TimeSampling& sampling, uint64_t sampleCount,
                                                            int64_t limit) {
  std::vector<ZnxTime> times;
  // A reversed span or a spent budget gives no times at all; the single start key added further
  // down is not made then.
  if (start.Get() > end.Get() || limit <= 0) return times;
  ZnxTime step;
  // Only cyclic sampling supplies a step. A step under one tick fails the test below and falls
  // through to the sample-time walk.
  if (!sampling.isAcyclic()) step.SetSecondDouble(sampling.getTimePerCycle());
  if (step.Get() >= 1) {
    // For example, start 0, end 10 and a step of 4 ticks give 0, 4 and 8; with a limit of 2 only 0
    // and 4.
    for (int64_t t = start.Get(); t <= end.Get() && int64_t(times.size()) < limit; t += step.Get()) {
      times.emplace_back(t);
      // Stops before t + step could pass kInfinite, so the counter is never advanced beyond it.
      if (t > ZnxTime::kInfinite - step.Get()) break;
    }
    return times;
  }
  // No step to walk by: the sample times that fall in the span, each after the one before.
  const uint64_t visits = sampleCount < uint64_t(limit) ? sampleCount : uint64_t(limit);
  for (uint64_t i = 0; i < visits; ++i) {
    ZnxTime t;
    t.SetSecondDouble(sampling.getSampleTime(i));
    // Keeps the times strictly increasing. For example, sample times 0.5, 0.5, 0.4 and 1.0 s in a
    // span of 0 to 2 s keep 0.5 and 1.0.
    if (t.Get() < start.Get() || t.Get() > end.Get() || (!times.empty() && t.Get() <= times.back().Get())) continue;
    times.push_back(t);
  }
  // At least one key, at start, when no sample time lies in the span.
  if (times.empty()) times.push_back(start);
  return times;
}

void ZnxAlembicTransformConverter::AnimateTransform(ZnxTime start, ZnxTime end, const Abc::IXform& transform,
                                                    ZnxNode* node, ZnxAnimLayer* layer, int64_t* keyBudget) {
  if (!transform.valid() || !node || !layer) return;
  const Abc::IXformSchema& schema = transform.getSchema();
  // Keys of a transform whose samples are all one would all be reduced away again: none are made.
  if (schema.isConstant()) return;
  // Without a budget pointer the number of times is unbounded.
  const int64_t limit = keyBudget ? *keyBudget : INT64_MAX;
  const std::vector<ZnxTime> times = KeyTimes(start, end, *schema.getTimeSampling(), schema.getNumSamples(), limit);
  // KeyTimes returns at most the remaining budget, so a budget that starts non-negative never
  // drops below zero here.
  if (keyBudget) *keyBudget -= int64_t(times.size());

  ZnxProperty* properties[3] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
  const char* names[3] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
  ZnxAnimCurve* curves[3][3] = {};
  for (int p = 0; p < 3; ++p) {
    for (int c = 0; c < 3; ++c) {
      // A curve that comes back null is skipped in every loop below.
      curves[p][c] = properties[p]->GetCurveInLayer(layer, names[p], kChannels[c], true);
      if (!curves[p][c]) continue;
      // The key buffer is sized for one key per time before the keys are added.
      curves[p][c]->ResizeKeyBuffer(int32_t(times.size()));
      curves[p][c]->KeyModifyBegin();
    }
  }
  for (const ZnxTime& t : times) {
    // When the times are the sample times, this picks each sample itself.
    const Abc::XformSample sample = schema.getValue(Abc::ISampleSelector::nearTime(t.GetSecondDouble()));
    const Imath::V3d translation = sample.getTranslation();
    const Imath::V3d scale = sample.getScale();
    const double values[3][3] = {{translation.x, translation.y, translation.z},
                                 {sample.getXRotation(), sample.getYRotation(), sample.getZRotation()},
                                 {scale.x, scale.y, scale.z}};
    for (int c = 0; c < 3; ++c) {
      for (int p = 0; p < 3; ++p) {
        ZnxAnimCurve* curve = curves[p][c];
        if (!curve) continue;
        const int32_t key = curve->KeyAdd(t);
        // A negative index means no key was added. The double value is narrowed to float.
        if (key >= 0) curve->KeySetValue(key, float(values[p][c]));
      }
    }
  }
  for (auto& row : curves) {
    for (ZnxAnimCurve* curve : row) {
      if (curve) curve->KeyModifyEnd();
    }
  }

  ZnxAnimCurveFilterConstantKeyReducer reducer;
  for (int p = 0; p < 3; ++p) {
    // false: a property that has no curve node in the layer is passed over.
    ZnxAnimCurveNode* curveNode = properties[p]->GetCurveNodeInLayer(layer, false);
    if (!curveNode) continue;
    reducer.Apply(curveNode);
    // Properties that still change keep their curves. Otherwise the three curves and the node are
    // destroyed, and the scene's evaluator is reset after each such removal.
    if (curveNode->IsAnimated(false)) continue;
    for (ZnxAnimCurve* curve : curves[p]) {
      if (curve) curve->Destroy();
    }
    curveNode->Destroy();
    if (ZnxScene* scene = node->GetScene()) {
      if (ZnxAnimEvaluator* evaluator = scene->GetAnimationEvaluator()) evaluator->Reset();
    }
  }
}
