#pragma once
// An animation curve: the float value of one animated channel as a function of time, given by
// key frames. Creating an object of this class yields the key-frame curve class
// (ZnxAnimCurveWqFCurve), which the registration makes this class's allocator.

#include <cstdint>

#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_anim_curve_base.h"
#include "sdk/animation/znx_anim_curve_key.h"

class AnimCurveCore;

class ZnxAnimCurve : public ZnxAnimCurveBase {
 public:
  static ZnxClassId ClassId;
  ZnxClassId GetClassId() const override { return ClassId; }
  // A key-frame curve, connected as a source of the container (curve nodes pass the scene).
  static ZnxAnimCurve* Create(ZnxObject* container, const char* name);
  static ZnxAnimCurve* Create(ZnxManager* manager, const char* name);

  virtual void ResizeKeyBuffer(int32_t count) = 0;
  virtual void KeyModifyBegin() = 0;
  virtual void KeyModifyEnd() = 0;
  // Adds (or replaces at an equal time) a key of value 0, cubic, automatic and
  // time-independent, with weights of one third.
  virtual int32_t KeyAdd(ZnxTime time, int32_t* last = nullptr) = 0;
  virtual bool KeySet(int32_t index, ZnxTime time, float value, uint32_t interpolation,
                      uint32_t tangentMode, float data0, float data1, uint32_t weightedMode,
                      float weight0, float weight1, float velocity0, float velocity1) = 0;
  // A key that keeps the curve's shape.
  virtual int32_t KeyInsert(ZnxTime time, int32_t* last = nullptr) = 0;
  // The fractional key index of the time.
  virtual double KeyFind(ZnxTime time, int32_t* last = nullptr) = 0;
  virtual bool KeyScaleValue(float factor) = 0;
  virtual bool KeyScaleValueAndTangent(float factor) = 0;
  virtual bool KeySetTCB(int32_t index, ZnxTime time, float value, float tension,
                         float continuity, float bias) = 0;
  // 2 constant, 4 linear, 8 cubic.
  virtual uint32_t KeyGetInterpolation(int32_t index) const = 0;
  virtual void KeySetInterpolation(int32_t index, uint32_t interpolation) = 0;
  virtual uint32_t KeyGetConstantMode(int32_t index) const = 0;
  virtual uint32_t KeyGetTangentMode(int32_t index, bool withOverrides = false) const = 0;
  virtual void KeySetConstantMode(int32_t index, uint32_t mode) = 0;
  virtual void KeySetTangentMode(int32_t index, uint32_t mode) = 0;
  virtual ZnxAnimCurveKey KeyGet(int32_t index) const = 0;
  virtual float KeyGetValue(int32_t index) const = 0;
  virtual void KeySetValue(int32_t index, float value) = 0;
  virtual void KeyIncValue(int32_t index, float delta) = 0;
  virtual void KeyMultValue(int32_t index, float factor) = 0;
  virtual void KeyMultDerivative(int32_t index, float factor) = 0;
  virtual void KeySetTangentBreak(int32_t index, bool broken) = 0;
  virtual bool KeyGetTangentBreak(int32_t index) const = 0;
  virtual float KeyGetLeftDerivative(int32_t index) const = 0;
  virtual void KeySetLeftDerivative(int32_t index, float derivative) = 0;
  virtual float KeyGetLeftAuto(int32_t index, bool applyClamp = false) const = 0;
  virtual ZnxAnimCurveTangentInfo KeyGetLeftDerivativeInfo(int32_t index) const = 0;
  virtual void KeySetLeftDerivativeInfo(int32_t index, const ZnxAnimCurveTangentInfo& info,
                                        bool forceDerivative = false) = 0;
  virtual float KeyGetRightDerivative(int32_t index) const = 0;
  virtual void KeySetRightDerivative(int32_t index, float derivative) = 0;
  virtual float KeyGetRightAuto(int32_t index, bool applyClamp = false) const = 0;
  virtual ZnxAnimCurveTangentInfo KeyGetRightDerivativeInfo(int32_t index) const = 0;
  virtual void KeySetRightDerivativeInfo(int32_t index, const ZnxAnimCurveTangentInfo& info,
                                         bool forceDerivative = false) = 0;
  virtual bool KeyIsLeftTangentWeighted(int32_t index) const = 0;
  virtual bool KeyIsRightTangentWeighted(int32_t index) const = 0;
  virtual float KeyGetLeftTangentWeight(int32_t index) const = 0;
  virtual float KeyGetRightTangentWeight(int32_t index) const = 0;
  virtual void KeySetLeftTangentWeight(int32_t index, float weight,
                                       bool adjustTangent = false) = 0;
  virtual void KeySetRightTangentWeight(int32_t index, float weight,
                                        bool adjustTangent = false) = 0;
  virtual float KeyGetLeftTangentVelocity(int32_t index) const = 0;
  virtual float KeyGetRightTangentVelocity(int32_t index) const = 0;
  virtual float EvaluateLeftDerivative(ZnxTime time, int32_t* last = nullptr) = 0;
  virtual float EvaluateRightDerivative(ZnxTime time, int32_t* last = nullptr) = 0;
  virtual void CopyFrom(const ZnxAnimCurve& source, bool withKeys = true) = 0;
  // The value of the channel the curve drives (its destination property at the index), else
  // the engine's default value.
  virtual float GetValue(int32_t channelIndex = 0) const = 0;
  virtual void SetValue(float value, int32_t channelIndex = 0) = 0;
  // Hands the extrapolation settings to the engine first.
  virtual AnimCurveCore* GetCurveCore() = 0;
  // The engine whose keys Evaluate interpolates between the first and the last key, as it
  // stands (extrapolation, which applies only outside, is not handed over); null when Evaluate
  // answers otherwise. Playback copies its keys (AnimCurveCore::CopyKeysForPlayback).
  virtual const AnimCurveCore* GetPlaybackCore() const { return nullptr; }
  virtual int32_t KeyAdd(ZnxTime time, const CurveKeyRecord& record, int32_t* last = nullptr) = 0;
  virtual bool KeySet(int32_t index, const CurveKeyRecord& record) = 0;

  using ZnxAnimCurveBase::KeyAdd;
  using ZnxAnimCurveBase::KeySet;

 protected:
  ZnxAnimCurve(ZnxManager* manager, const char* name) : ZnxAnimCurveBase(manager, name) {}
};
