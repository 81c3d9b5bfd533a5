/*
 * Keeps three process-wide hooks that make, copy and release a key's implementation. The key's
 * constructors, copy assignment and destructor drive these hooks, so each key owns its own
 * implementation, or null when a hook is missing.
 */
#include "sdk/animation/znx_anim_curve_key.h"

namespace {

ZnxAnimCurveKey::CreateHook sCreate = nullptr;
ZnxAnimCurveKey::CopyHook sCopy = nullptr;
ZnxAnimCurveKey::ReleaseHook sRelease = nullptr;

ZnxAnimCurveKeyImpl* CopyOf(const ZnxAnimCurveKeyImpl* source) {
  return source && sCopy ? sCopy(source) : nullptr;
}

}  // namespace

void ZnxAnimCurveKey::SetImplementationHooks(CreateHook create, CopyHook copy,
                                             ReleaseHook release) {
  sCreate = create;
  sCopy = copy;
  sRelease = release;
}

ZnxAnimCurveKey::ZnxAnimCurveKey(ZnxTime time)
    : ZnxAnimCurveKeyBase(time), mImpl(sCreate ? sCreate() : nullptr) {}

ZnxAnimCurveKey::ZnxAnimCurveKey(const ZnxAnimCurveKey& other)
    : ZnxAnimCurveKeyBase(other.mTime), mImpl(CopyOf(other.mImpl)) {}

ZnxAnimCurveKey& ZnxAnimCurveKey::operator=(const ZnxAnimCurveKey& other) {
  if (this == &other) return *this;
  // The copy is taken before the old implementation is released. A null source or a null copy hook
  // leaves the key with a null implementation.
  ZnxAnimCurveKeyImpl* copy = CopyOf(other.mImpl);
  if (mImpl && sRelease) sRelease(mImpl);
  mImpl = copy;
  mTime = other.mTime;
  return *this;
}

ZnxAnimCurveKey::~ZnxAnimCurveKey() {
  if (mImpl && sRelease) sRelease(mImpl);
}
