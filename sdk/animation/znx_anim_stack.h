#pragma once
// An animation stack: a take. Its layers are its sources of the layer class, in order; the
// first is the base layer. It keeps the take's description, the local span (the part that
// plays) and the reference span (the span of the source it was cut from).

#include <cstdint>

#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/scene/znx_collection.h"

class ZnxAnimEvaluator;
class ZnxAnimLayer;
class ZnxTakeInfo;

class ZnxAnimStack : public ZnxCollection {
  ZNX_OBJECT_DECLARE(ZnxAnimStack);

 public:
  // Bakes refuse spans that call for more samples than this.
  static constexpr int64_t kMaxBakeSamples = int64_t{1} << 20;

  void ConstructProperties(bool force) override;
  // A stack that is its scene's current stack leaves the scene's cache first.
  void Destruct(bool recursive) override;

  int32_t GetLayerCount() const;
  ZnxAnimLayer* GetLayer(int32_t index) const;

  ZnxTimeSpan GetLocalTimeSpan() const;
  void SetLocalTimeSpan(const ZnxTimeSpan& span);
  ZnxTimeSpan GetReferenceTimeSpan() const;
  void SetReferenceTimeSpan(const ZnxTimeSpan& span);
  // Description and spans from the record; without one, an empty description and zero times.
  void Reset(const ZnxTakeInfo* takeInfo = nullptr);

  // Merges every layer into the base layer by sampling the evaluated animation from start to
  // the first sample at or after stop. False, changing nothing, for a single layer, no
  // evaluator, a stack in no scene, a period of zero or less, too many samples, or nothing
  // animated.
  bool BakeLayers(ZnxAnimEvaluator* evaluator, const ZnxTime& start, const ZnxTime& stop,
                  const ZnxTime& period);

  // The number of samples a bake takes (start, start + period, ... up to the first at or after
  // stop); 0 when the period is not positive, the count passes kMaxBakeSamples or the last
  // sample would leave the time range.
  static int64_t CountBakeSamples(const ZnxTime& start, const ZnxTime& stop,
                                  const ZnxTime& period);

  ZnxProperty Description;
  ZnxProperty LocalStart;
  ZnxProperty LocalStop;
  ZnxProperty ReferenceStart;
  ZnxProperty ReferenceStop;

 protected:
  ZnxAnimStack(ZnxManager* manager, const char* name) : ZnxCollection(manager, name) {}

 private:
  ZnxTime GetTime(const ZnxProperty& property) const;
  void SetTime(ZnxProperty& property, const ZnxTime& time);
};
