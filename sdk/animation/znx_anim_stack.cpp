/*
 * Keeps an animation stack's layers as its sources, its description and two time spans as
 * properties, and merges all its layers into the first by baking. BakeLayers makes this stack
 * current and groups every curve node of every layer by the property it drives. Each property
 * animated above the base, or by several nodes, is sampled through the evaluator and written as
 * keys of a new base-layer curve node. The replaced curve nodes and every layer above the base are
 * then destroyed. The previously current stack is restored on each path that changed it.
 */
#include "sdk/animation/znx_anim_stack.h"

#include <new>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_convert_value.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_evaluation_cache.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_scene.h"

ZNX_OBJECT_IMPLEMENT(ZnxAnimStack)

void ZnxAnimStack::ConstructProperties(bool force) {
  // Each of the four times starts at 0 and the description starts empty.
  ZnxCollection::ConstructProperties(force);
  const ZnxString empty;
  const ZnxTime zero(0);
  Description = ZnxConstructProperty(this, ZnxWqStringDT, "Description", {&empty, 18}, force);
  LocalStart = ZnxConstructProperty(this, ZnxTimeDT, "LocalStart", {&zero, 19}, force);
  LocalStop = ZnxConstructProperty(this, ZnxTimeDT, "LocalStop", {&zero, 19}, force);
  ReferenceStart = ZnxConstructProperty(this, ZnxTimeDT, "ReferenceStart", {&zero, 19}, force);
  ReferenceStop = ZnxConstructProperty(this, ZnxTimeDT, "ReferenceStop", {&zero, 19}, force);
}

void ZnxAnimStack::Destruct(bool recursive) {
  if (ZnxScene* scene = GetScene()) {
    // A scene whose current stack is this one is left with none before the collection is
    // destructed.
    if (scene->PeekCurrentAnimationStack() == this) scene->SetCurrentAnimationStack(nullptr);
  }
  ZnxCollection::Destruct(recursive);
}

int32_t ZnxAnimStack::GetLayerCount() const { return GetSourceObjectCount<ZnxAnimLayer>(); }

// Only ZnxAnimLayer sources count, so index 0 to GetLayerCount() - 1 runs over layers alone.
ZnxAnimLayer* ZnxAnimStack::GetLayer(int32_t index) const {
  return GetSourceObject<ZnxAnimLayer>(index);
}

ZnxTime ZnxAnimStack::GetTime(const ZnxProperty& property) const {
  ZnxTime time;
  property.Get(&time, 19);
  return time;
}

void ZnxAnimStack::SetTime(ZnxProperty& property, const ZnxTime& time) {
  property.Set(&time, 19, true);
}

ZnxTimeSpan ZnxAnimStack::GetLocalTimeSpan() const {
  return ZnxTimeSpan(GetTime(LocalStart), GetTime(LocalStop));
}

void ZnxAnimStack::SetLocalTimeSpan(const ZnxTimeSpan& span) {
  SetTime(LocalStart, span.GetStart());
  SetTime(LocalStop, span.GetStop());
}

ZnxTimeSpan ZnxAnimStack::GetReferenceTimeSpan() const {
  return ZnxTimeSpan(GetTime(ReferenceStart), GetTime(ReferenceStop));
}

void ZnxAnimStack::SetReferenceTimeSpan(const ZnxTimeSpan& span) {
  SetTime(ReferenceStart, span.GetStart());
  SetTime(ReferenceStop, span.GetStop());
}

void ZnxAnimStack::Reset(const ZnxTakeInfo* takeInfo) {
  const ZnxString description = takeInfo ? takeInfo->mDescription : ZnxString();
  // All five values are cleared first, so a null takeInfo leaves an empty description and zero
  // spans; otherwise both spans are then copied from it.
  Description.Set(&description, 18, true);
  const ZnxTime zero(0);
  SetTime(LocalStart, zero);
  SetTime(LocalStop, zero);
  SetTime(ReferenceStart, zero);
  SetTime(ReferenceStop, zero);
  if (!takeInfo) return;
  SetLocalTimeSpan(takeInfo->mLocalTimeSpan);
  SetReferenceTimeSpan(takeInfo->mReferenceTimeSpan);
}

// ---- baking --------------------------------------------------------------------------------

int64_t ZnxAnimStack::CountBakeSamples(const ZnxTime& start, const ZnxTime& stop,
                                       const ZnxTime& period) {
  const int64_t step = period.Get();
  if (step <= 0) return 0;
  // A zero or negative period fails with 0; a stop at or before start gives a single sample at
  // start.
  if (stop.Get() <= start.Get()) return 1;
  // The difference of two signed times always fits the unsigned range.
  const uint64_t span =
      static_cast<uint64_t>(stop.Get()) - static_cast<uint64_t>(start.Get());
  // Steps round up: start 0, stop 10 and period 3 give a span of 10 and 4 steps, so five samples
  // at 0, 3, 6, 9 and 12, the last past stop by 2.
  const uint64_t steps = span / static_cast<uint64_t>(step) + (span % step ? 1u : 0u);
  // Too many steps fail with 0 rather than a clipped count.
  if (steps >= static_cast<uint64_t>(kMaxBakeSamples)) return 0;
  // The last sample lies past stop by less than one period; it must still be a time.
  const uint64_t reach = steps * static_cast<uint64_t>(step);
  // Keeping start + reach at or below kInfinite keeps start + i * period, as the samplers compute
  // it, a valid time for every sample.
  if (reach > static_cast<uint64_t>(ZnxTime::kInfinite - start.Get())) return 0;
  return static_cast<int64_t>(steps) + 1;
}

namespace {

// One animated property and every curve node that animates it, each with its layer.
struct BakeRecord {
  ZnxProperty mProperty;
  // mCurveNodes[i] lies in layer mLayers[i]; both arrays grow together, one entry per curve node.
  ZnxArray<ZnxAnimCurveNode*> mCurveNodes;
  ZnxArray<ZnxAnimLayer*> mLayers;
  // Set once a base-layer curve node holds the baked keys; only then are the record's old curve
  // nodes destroyed.
  bool mMerged = false;
};

// Row width of the sample buffer and the most components ReadComponents writes, for code 16.
constexpr int32_t kMaxComponents = 16;

// The evaluated value of a property as floats, one per component of its data type; 0 when
// the type has no numeric components.
int32_t ReadComponents(const ZnxPropertyEvaluation* value, float* out) {
  // A null evaluation, or one without a value, gives 0 components.
  if (!value || !value->GetValue()) return 0;
  const int32_t code = value->GetTypeCode();
  const double* doubles = static_cast<const double*>(value->GetValue());
  int32_t count = 0;
  switch (code) {
    case 13: count = 2; break;
    case 14: count = 3; break;
    case 15: count = 4; break;
    case 16: count = 16; break;
    // Any other code is converted to a single value of code 12; if the conversion fails, the
    // property has no numeric components.
    default: {
      double scalar = 0.0;
      if (!ZnxConvertValue(&scalar, 12, value->GetValue(), code)) return 0;
      out[0] = static_cast<float>(scalar);
      return 1;
    }
  }
  // Doubles are narrowed to float for the keys.
  for (int32_t i = 0; i < count; ++i) out[i] = static_cast<float>(doubles[i]);
  return count;
}

// Samples one property at start, start + period, ... (count times) into count rows of
// kMaxComponents floats; answers the number of components each row holds.
int32_t SampleProperty(ZnxAnimEvaluator* evaluator, const ZnxProperty& property,
                       const ZnxTime& start, const ZnxTime& period, int64_t count,
                       ZnxArray<float>& samples) {
  // A node's translation, rotation and scaling are read through the evaluator's node getters,
  // which answer a ZnxVector4; only its first three components are kept.
  ZnxNode* node = ZnxObjectCast<ZnxNode>(property.GetOwner());
  int32_t transform = -1;
  if (node) {
    if (property.Equals(node->LclTranslation)) transform = 0;
    if (property.Equals(node->LclRotation)) transform = 1;
    if (property.Equals(node->LclScaling)) transform = 2;
  }
  int32_t components = 0;
  float* row = samples.GetData();
  // Row i starts at i * kMaxComponents, so samples must hold count * kMaxComponents floats before
  // the call.
  for (int64_t i = 0; i < count; ++i, row += kMaxComponents) {
    const ZnxTime time(start.Get() + i * period.Get());
    if (transform >= 0) {
      const ZnxVector4& v = transform == 0   ? evaluator->GetNodeLocalTranslation(node, time)
                            : transform == 1 ? evaluator->GetNodeLocalRotation(node, time)
                                             : evaluator->GetNodeLocalScaling(node, time);
      for (int32_t c = 0; c < 3; ++c) row[c] = static_cast<float>(v[c]);
      components = 3;
    } else {
      components = ReadComponents(evaluator->GetPropertyValue(property, time), row);
    }
  }
  // The component count of the last sample is the one returned.
  return components;
}

// The new base-layer curve node of the property, keyed with the samples.
bool WriteBakedCurves(ZnxAnimLayer* base, ZnxProperty& property, const ZnxTime& start,
                      const ZnxTime& period, int64_t count, const ZnxArray<float>& samples,
                      int32_t components) {
  // CreateCurveNode fails for a property that is not Animatable or for a base layer in no scene,
  // and then nothing is written.
  ZnxAnimCurveNode* node = base->CreateCurveNode(property);
  if (!node) return false;
  const int32_t channels = node->GetChannelCount();
  ZnxArray<ZnxAnimCurve*> curves;
  for (int32_t c = 0; c < channels; ++c) {
    ZnxAnimCurve* curve = node->CreateCurve(node->GetName(), c);
    if (curve) {
      // Each curve gets room for count keys plus two; a curve that cannot be made stays a null
      // entry, so curves[c] still matches channel c.
      curve->ResizeKeyBuffer(static_cast<int32_t>(count + 2));
      curve->KeyModifyBegin();
    }
    curves.Add(curve);
  }
  const float* row = samples.GetData();
  int32_t last = 0;
  for (int64_t i = 0; i < count; ++i, row += kMaxComponents) {
    const ZnxTime time(start.Get() + i * period.Get());
    for (int32_t c = 0; c < channels; ++c) {
      ZnxAnimCurve* curve = curves[c];
      if (!curve) continue;
      const int32_t index = curve->KeyAdd(time, &last);
      // A channel beyond the sampled components is keyed 0; a failed KeyAdd leaves that time
      // unkeyed.
      if (index >= 0) curve->KeySetValue(index, c < components ? row[c] : 0.0f);
    }
  }
  for (ZnxAnimCurve* curve : curves) {
    if (curve) curve->KeyModifyEnd();
  }
  // True once the curve node exists, even if some of its curves could not be made.
  return true;
}

}  // namespace

bool ZnxAnimStack::BakeLayers(ZnxAnimEvaluator* evaluator, const ZnxTime& start,
                              const ZnxTime& stop, const ZnxTime& period) {
  const int32_t layerCount = GetLayerCount();
  ZnxScene* scene = GetScene();
  // A single layer leaves nothing to merge.
  if (layerCount == 1 || !evaluator || !scene) return false;
  // A zero or negative period would never reach stop, and a span of too many samples would
  // reserve memory no take needs: both fail before anything changes.
  const int64_t count = CountBakeSamples(start, stop, period);
  if (count == 0) return false;

  // The evaluator samples the current stack, so this stack is made current here and previous is
  // restored on every later return.
  ZnxAnimStack* previous = scene->GetCurrentAnimationStack();
  scene->SetCurrentAnimationStack(this);

  ZnxArray<BakeRecord*> records;
  for (int32_t l = 0; l < layerCount; ++l) {
    ZnxAnimLayer* layer = GetLayer(l);
    if (!layer) continue;
    const int32_t nodeCount = layer->GetSourceObjectCount<ZnxAnimCurveNode>();
    for (int32_t n = 0; n < nodeCount; ++n) {
      ZnxAnimCurveNode* curveNode = layer->GetSourceObject<ZnxAnimCurveNode>(n);
      // The property a curve node drives is the first destination of its root property; nodes that
      // drive nothing are skipped.
      ZnxProperty animated = curveNode->GetRootProperty().GetDestinationProperty(0);
      if (!animated.IsValid()) continue;
      BakeRecord* record = nullptr;
      // A linear search by Equals puts the curve nodes of one property from different layers into
      // one record.
      for (BakeRecord* known : records) {
        if (known->mProperty.Equals(animated)) {
          record = known;
          break;
        }
      }
      if (!record) {
        record = ZnxNew<BakeRecord>();
        record->mProperty = animated;
        records.Add(record);
      }
      record->mCurveNodes.Add(curveNode);
      record->mLayers.Add(layer);
    }
  }
  // Layers are destroyed after the merge: every property to merge must be able to take a
  // base curve node, or the animation of the upper layers would be lost. Checked before
  // anything changes.
  ZnxAnimLayer* base = GetLayer(0);
  bool mergeable = records.GetCount() > 0 && base && base->GetScene();
  for (BakeRecord* record : records) {
    // A property animated only by one curve node already on the base needs no baking and does not
    // count against mergeable.
    if (record->mCurveNodes.GetCount() == 1 && record->mLayers[0] == base) continue;
    if (!record->mProperty.HasFlag(ZnxPropertyFlags::eAnimatable)) mergeable = false;
  }
  if (!mergeable) {
    for (BakeRecord* record : records) ZnxDelete(record);
    scene->SetCurrentAnimationStack(previous);
    return false;
  }

  ZnxArray<float> samples;
  for (BakeRecord* record : records) {
    if (record->mCurveNodes.GetCount() == 1 && record->mLayers[0] == base) continue;
    // The buffer is sized again to count * kMaxComponents floats for every record.
    if (!samples.Resize(static_cast<int32_t>(count * kMaxComponents))) break;
    const int32_t components =
        SampleProperty(evaluator, record->mProperty, start, period, count, samples);
    // A property that cannot take a base curve node keeps its layers' curve nodes.
    record->mMerged = WriteBakedCurves(base, record->mProperty, start, period, count, samples,
                                       components);
  }
  samples.Clear();

  for (BakeRecord* record : records) {
    if (!record->mMerged) continue;
    // The record lists any curve node the base already had for the property, so afterward the base
    // keeps only the new baked node for it.
    for (ZnxAnimCurveNode* curveNode : record->mCurveNodes) curveNode->Destroy();
  }
  // Going down from the top keeps the indices still to visit in place; layer 0 is never destroyed.
  for (int32_t l = GetLayerCount() - 1; l >= 1; --l) {
    if (ZnxAnimLayer* layer = GetLayer(l)) layer->Destroy();
  }
  evaluator->Reset();

  // When the baked range differs from the local span, the local span is refitted to the keys of
  // the base curve nodes.
  if (start != GetTime(LocalStart) || stop != GetTime(LocalStop)) {
    // keys starts with start at kInfinite and stop at kMinusInfinite and is passed to every base
    // curve node; the span is set only if at least one answers true.
    ZnxTimeSpan keys{ZnxTime(ZnxTime::kInfinite), ZnxTime(ZnxTime::kMinusInfinite)};
    bool any = false;
    const int32_t nodeCount = base->GetSourceObjectCount<ZnxAnimCurveNode>();
    for (int32_t n = 0; n < nodeCount; ++n) {
      if (base->GetSourceObject<ZnxAnimCurveNode>(n)->GetKeyTimeSpan(keys)) any = true;
    }
    if (any) SetLocalTimeSpan(keys);
  }

  // Records are freed here or on the failure path above, after the last use of their curve node
  // pointers.
  for (BakeRecord* record : records) ZnxDelete(record);
  scene->SetCurrentAnimationStack(previous);
  return true;
}
