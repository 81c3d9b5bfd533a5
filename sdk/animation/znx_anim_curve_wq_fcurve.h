#pragma once
// The key-frame animation curve: every operation goes to the curve's engine (AnimCurveCore),
// which the construction step creates and the destruction step destroys. A curve whose engine
// was taken away (SetCurveCore(nullptr)) answers neutral values and changes nothing, as does
// an operation on a key index outside the curve.

#include "sdk/animation/znx_anim_curve.h"

class ZnxAnimCurveWqFCurve : public ZnxAnimCurve {
  ZNX_OBJECT_DECLARE(ZnxAnimCurveWqFCurve);

 public:
  // Makes this class the allocator of ZnxAnimCurve, gives both global class ids the record
  // of ZnxAnimCurve and installs the key implementation hooks; run by the class registration.
  static void CompleteRegistration(ZnxManager* manager);

  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;

  void KeyClear() override;
  int32_t KeyGetCount() const override;
  int32_t KeyAdd(ZnxTime time, const ZnxAnimCurveKey& key, int32_t* last = nullptr) override;
  bool KeySet(int32_t index, const ZnxAnimCurveKey& key) override;
  bool KeyRemove(int32_t start, int32_t end) override;
  bool KeyRemove(int32_t index) override;
  ZnxTime KeyGetTime(int32_t index) const override;
  bool KeySetTime(int32_t index, ZnxTime time) override;
  float Evaluate(ZnxTime time, int32_t* last = nullptr) override;
  float EvaluateIndex(double index) override;
  bool GetTimeInterval(ZnxTimeSpan& span) override;
  void SyncExtrapolation() override;
  const AnimCurveCore* GetPlaybackCore() const override { return mCore; }

  void ResizeKeyBuffer(int32_t count) override;
  void KeyModifyBegin() override;
  void KeyModifyEnd() override;
  int32_t KeyAdd(ZnxTime time, int32_t* last = nullptr) override;
  bool KeySet(int32_t index, ZnxTime time, float value, uint32_t interpolation,
              uint32_t tangentMode, float data0, float data1, uint32_t weightedMode, float weight0,
              float weight1, float velocity0, float velocity1) override;
  int32_t KeyInsert(ZnxTime time, int32_t* last = nullptr) override;
  double KeyFind(ZnxTime time, int32_t* last = nullptr) override;
  bool KeyScaleValue(float factor) override;
  bool KeyScaleValueAndTangent(float factor) override;
  bool KeySetTCB(int32_t index, ZnxTime time, float value, float tension, float continuity,
                 float bias) override;
  uint32_t KeyGetInterpolation(int32_t index) const override;
  void KeySetInterpolation(int32_t index, uint32_t interpolation) override;
  uint32_t KeyGetConstantMode(int32_t index) const override;
  uint32_t KeyGetTangentMode(int32_t index, bool withOverrides = false) const override;
  void KeySetConstantMode(int32_t index, uint32_t mode) override;
  void KeySetTangentMode(int32_t index, uint32_t mode) override;
  ZnxAnimCurveKey KeyGet(int32_t index) const override;
  float KeyGetValue(int32_t index) const override;
  void KeySetValue(int32_t index, float value) override;
  void KeyIncValue(int32_t index, float delta) override;
  void KeyMultValue(int32_t index, float factor) override;
  void KeyMultDerivative(int32_t index, float factor) override;
  void KeySetTangentBreak(int32_t index, bool broken) override;
  bool KeyGetTangentBreak(int32_t index) const override;
  float KeyGetLeftDerivative(int32_t index) const override;
  void KeySetLeftDerivative(int32_t index, float derivative) override;
  float KeyGetLeftAuto(int32_t index, bool applyClamp = false) const override;
  ZnxAnimCurveTangentInfo KeyGetLeftDerivativeInfo(int32_t index) const override;
  void KeySetLeftDerivativeInfo(int32_t index, const ZnxAnimCurveTangentInfo& info,
                                bool forceDerivative = false) override;
  float KeyGetRightDerivative(int32_t index) const override;
  void KeySetRightDerivative(int32_t index, float derivative) override;
  float KeyGetRightAuto(int32_t index, bool applyClamp = false) const override;
  ZnxAnimCurveTangentInfo KeyGetRightDerivativeInfo(int32_t index) const override;
  void KeySetRightDerivativeInfo(int32_t index, const ZnxAnimCurveTangentInfo& info,
                                 bool forceDerivative = false) override;
  bool KeyIsLeftTangentWeighted(int32_t index) const override;
  bool KeyIsRightTangentWeighted(int32_t index) const override;
  float KeyGetLeftTangentWeight(int32_t index) const override;
  float KeyGetRightTangentWeight(int32_t index) const override;
  void KeySetLeftTangentWeight(int32_t index, float weight, bool adjustTangent = false) override;
  void KeySetRightTangentWeight(int32_t index, float weight, bool adjustTangent = false) override;
  float KeyGetLeftTangentVelocity(int32_t index) const override;
  float KeyGetRightTangentVelocity(int32_t index) const override;
  float EvaluateLeftDerivative(ZnxTime time, int32_t* last = nullptr) override;
  float EvaluateRightDerivative(ZnxTime time, int32_t* last = nullptr) override;
  void CopyFrom(const ZnxAnimCurve& source, bool withKeys = true) override;
  float GetValue(int32_t channelIndex = 0) const override;
  void SetValue(float value, int32_t channelIndex = 0) override;
  AnimCurveCore* GetCurveCore() override;
  int32_t KeyAdd(ZnxTime time, const CurveKeyRecord& record, int32_t* last = nullptr) override;
  bool KeySet(int32_t index, const CurveKeyRecord& record) override;

  // The curve colour the engine keeps; null pointers are ignored, and GetColor answers null
  // without an engine.
  void SetColor(const float* rgb);
  const float* GetColor() const;
  // Takes over the given engine (the native reader's), destroying the current one.
  void SetCurveCore(AnimCurveCore* core);

 protected:
  ZnxAnimCurveWqFCurve(ZnxManager* manager, const char* name) : ZnxAnimCurve(manager, name) {}

 private:
  // The engine when the index names one of its keys.
  AnimCurveCore* CoreFor(int32_t index) const;
  // The attribute setters' common step: the key's own record, or null when the key has none.
  template <typename Change>
  void ChangeAttributes(int32_t index, Change change);

  AnimCurveCore* mCore = nullptr;
};

class CurveChannelNode;

// A legacy time-warp channel node ("TimeWarp" type) over a key-frame curve's keys, named after
// the curve, or after the fallback when the curve has no name; null when the object is not a
// ZnxAnimCurveWqFCurve. The node does not own the curve's keys.
CurveChannelNode* CreateTimeWarpChannel(ZnxObject* curve, const char* fallbackName);
