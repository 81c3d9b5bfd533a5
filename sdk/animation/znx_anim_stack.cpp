#include "sdk/animation/znx_anim_stack.h"

#include <new>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_scene.h"

ZNX_OBJECT_IMPLEMENT(ZnxAnimStack)

void ZnxAnimStack::ConstructProperties(bool force) {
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
    if (scene->PeekCurrentAnimationStack() == this) scene->SetCurrentAnimationStack(nullptr);
  }
  ZnxCollection::Destruct(recursive);
}

int32_t ZnxAnimStack::GetLayerCount() const { return GetSourceObjectCount<ZnxAnimLayer>(); }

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
  if (stop.Get() <= start.Get()) return 1;
  // The difference of two signed times always fits the unsigned range.
  const uint64_t span =
      static_cast<uint64_t>(stop.Get()) - static_cast<uint64_t>(start.Get());
  const uint64_t steps = span / static_cast<uint64_t>(step) + (span % step ? 1u : 0u);
  if (steps >= static_cast<uint64_t>(kMaxBakeSamples)) return 0;
  // The last sample lies past stop by less than one period; it must still be a time.
  const uint64_t reach = steps * static_cast<uint64_t>(step);
  if (reach > static_cast<uint64_t>(ZnxTime::kInfinite - start.Get())) return 0;
  return static_cast<int64_t>(steps) + 1;
}

namespace {

// One animated property and every curve node that animates it, each with its layer.
struct BakeRecord {
  ZnxProperty mProperty;
  ZnxArray<ZnxAnimCurveNode*> mCurveNodes;
  ZnxArray<ZnxAnimLayer*> mLayers;
};

}  // namespace

bool ZnxAnimStack::BakeLayers(ZnxAnimEvaluator* evaluator, const ZnxTime& start,
                              const ZnxTime& stop, const ZnxTime& period) {
  const int32_t layerCount = GetLayerCount();
  ZnxScene* scene = GetScene();
  if (layerCount == 1 || !evaluator || !scene) return false;
  // A zero or negative period would never reach stop, and a span of too many samples would
  // reserve memory no take needs: both fail before anything changes.
  if (CountBakeSamples(start, stop, period) == 0) return false;

  ZnxAnimStack* previous = scene->GetCurrentAnimationStack();
  scene->SetCurrentAnimationStack(this);

  ZnxArray<BakeRecord*> records;
  for (int32_t l = 0; l < layerCount; ++l) {
    ZnxAnimLayer* layer = GetLayer(l);
    if (!layer) continue;
    const int32_t nodeCount = layer->GetSourceObjectCount<ZnxAnimCurveNode>();
    for (int32_t n = 0; n < nodeCount; ++n) {
      ZnxAnimCurveNode* curveNode = layer->GetSourceObject<ZnxAnimCurveNode>(n);
      ZnxProperty animated = curveNode->GetRootProperty().GetDestinationProperty(0);
      if (!animated.IsValid()) continue;
      BakeRecord* record = nullptr;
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

  // Sampling writes keys into new animation curves; until the curve classes are part of the
  // library no key can be stored, so the layers are left as they are rather than merged into
  // curve nodes without curves, which would lose the animation.
  const bool baked = false;
  for (BakeRecord* record : records) ZnxDelete(record);
  scene->SetCurrentAnimationStack(previous);
  return baked;
}
