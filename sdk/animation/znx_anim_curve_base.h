#pragma once
// The registered base of the animation curves. It keeps the curve's four extrapolation
// settings as the user set them and hands every change of them to the curve's engine through
// SyncExtrapolation.

#include <cstdint>

#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/object/znx_object.h"

class ZnxAnimCurveKey;

class ZnxAnimCurveBase : public ZnxObject {
 public:
  static ZnxClassId ClassId;
  ZnxClassId GetClassId() const override { return ClassId; }
  // Null: the class is abstract and has no allocator of its own.
  static ZnxAnimCurveBase* Create(ZnxManager* manager, const char* name);

  // Same class and not this object: the object part and the four extrapolation settings.
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;

  // Modes: 1 constant, 2 repetition, 3 mirror repetition, 4 keep slope, 5 relative
  // repetition; a count of -1 repeats without end.
  void SetPreExtrapolation(int32_t mode);
  void SetPreExtrapolationCount(int32_t count);
  void SetPostExtrapolation(int32_t mode);
  void SetPostExtrapolationCount(int32_t count);
  int32_t GetPreExtrapolation() const { return mPreMode; }
  int32_t GetPreExtrapolationCount() const { return mPreCount; }
  int32_t GetPostExtrapolation() const { return mPostMode; }
  int32_t GetPostExtrapolationCount() const { return mPostCount; }

  virtual void KeyClear() = 0;
  virtual int32_t KeyGetCount() const = 0;
  // The index of the key; -1 when the key has no implementation.
  virtual int32_t KeyAdd(ZnxTime time, const ZnxAnimCurveKey& key, int32_t* last = nullptr) = 0;
  // The key's own time is used; false when it would break the key order.
  virtual bool KeySet(int32_t index, const ZnxAnimCurveKey& key) = 0;
  virtual bool KeyRemove(int32_t start, int32_t end) = 0;
  virtual bool KeyRemove(int32_t index) = 0;
  virtual ZnxTime KeyGetTime(int32_t index) const = 0;
  // False (nothing changed) when the time would break the strict key order.
  virtual bool KeySetTime(int32_t index, ZnxTime time) = 0;
  virtual float Evaluate(ZnxTime time, int32_t* last = nullptr) = 0;
  virtual float EvaluateIndex(double index) = 0;
  // The span from the first to the last key; false (span unchanged) with fewer than two keys.
  virtual bool GetTimeInterval(ZnxTimeSpan& span);
  // Copies the four extrapolation settings into the engine.
  virtual void SyncExtrapolation() = 0;

 protected:
  ZnxAnimCurveBase(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  int32_t mPreMode = 1;
  int32_t mPreCount = 0;
  int32_t mPostMode = 1;
  int32_t mPostCount = 0;
};
