/*
 * Keeps a curve's four extrapolation settings: each setter stores its value and then calls the
 * derived class's SyncExtrapolation so the engine follows, while Construct and Copy only write the
 * stored fields and make no such call.
 */
#include "sdk/animation/znx_anim_curve_base.h"

#include "sdk/object/znx_manager.h"

ZnxClassId ZnxAnimCurveBase::ClassId;

ZnxAnimCurveBase* ZnxAnimCurveBase::Create(ZnxManager* manager, const char* name) {
  return static_cast<ZnxAnimCurveBase*>(ZnxCreateObject(ClassId, manager, nullptr, name));
}

void ZnxAnimCurveBase::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  // Construct resets only the two modes to constant; the two counts keep whatever values they
  // already hold.
  mPreMode = 1;
  mPostMode = 1;
}

ZnxObject& ZnxAnimCurveBase::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  ZnxObject::Copy(source);
  const auto& other = static_cast<const ZnxAnimCurveBase&>(source);
  mPreMode = other.mPreMode;
  mPreCount = other.mPreCount;
  mPostMode = other.mPostMode;
  mPostCount = other.mPostCount;
  return *this;
}

void ZnxAnimCurveBase::SetPreExtrapolation(int32_t mode) {
  mPreMode = mode;
  SyncExtrapolation();
}

void ZnxAnimCurveBase::SetPreExtrapolationCount(int32_t count) {
  mPreCount = count;
  SyncExtrapolation();
}

void ZnxAnimCurveBase::SetPostExtrapolation(int32_t mode) {
  mPostMode = mode;
  SyncExtrapolation();
}

void ZnxAnimCurveBase::SetPostExtrapolationCount(int32_t count) {
  mPostCount = count;
  SyncExtrapolation();
}

bool ZnxAnimCurveBase::GetTimeInterval(ZnxTimeSpan& span) {
  // The span is overwritten with two default times before false is returned, so a caller must test
  // the result rather than read the span.
  span.Set(ZnxTime(), ZnxTime());
  return false;
}
