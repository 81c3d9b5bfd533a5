// The property's animation members, answered through the lookup the animation layer fills.
#include <atomic>

#include "sdk/object/znx_property.h"

namespace {

// Every ZnxManager::Create installs the same table, also while other threads use theirs.
std::atomic<const ZnxPropertyAnimationLookup*> sAnimationLookup{nullptr};

// The acquire load pairs with the release store below, so a reader that sees a table also sees the
// fields written into it before it was stored.
const ZnxPropertyAnimationLookup* AnimationLookup() { return sAnimationLookup.load(std::memory_order_acquire); }

}  // namespace

// Storing nullptr makes every member below give its empty answer: nullptr, or false for
// IsAnimated.
void ZnxSetPropertyAnimationLookup(const ZnxPropertyAnimationLookup* lookup) {
  sAnimationLookup.store(lookup, std::memory_order_release);
}

// Each member loads the table once, so the null check and the call use the same table even if
// another thread stores a new one in between.
ZnxAnimEvaluator* ZnxProperty::GetEvaluator() const {
  const ZnxPropertyAnimationLookup* lookup = AnimationLookup();
  return lookup ? lookup->mGetEvaluator(*this) : nullptr;
}

ZnxPropertyEvaluation* ZnxProperty::EvaluateValue(const ZnxTime& time, bool force) const {
  const ZnxPropertyAnimationLookup* lookup = AnimationLookup();
  return lookup ? lookup->mEvaluateValue(*this, time, force) : nullptr;
}

ZnxAnimCurveNode* ZnxProperty::GetCurveNode(bool create) {
  const ZnxPropertyAnimationLookup* lookup = AnimationLookup();
  return lookup ? lookup->mGetCurveNode(*this, create) : nullptr;
}

ZnxAnimCurveNode* ZnxProperty::GetCurveNodeForStack(ZnxAnimStack* stack, bool create) {
  const ZnxPropertyAnimationLookup* lookup = AnimationLookup();
  return lookup ? lookup->mGetCurveNodeForStack(*this, stack, create) : nullptr;
}

ZnxAnimCurveNode* ZnxProperty::GetCurveNodeInLayer(ZnxAnimLayer* layer, bool create) {
  const ZnxPropertyAnimationLookup* lookup = AnimationLookup();
  return lookup ? lookup->mGetCurveNodeInLayer(*this, layer, create) : nullptr;
}

bool ZnxProperty::IsAnimated(ZnxAnimLayer* layer) const {
  const ZnxPropertyAnimationLookup* lookup = AnimationLookup();
  // Without a table, nothing counts as animated.
  return lookup && lookup->mIsAnimated(*this, layer);
}

ZnxAnimCurveNode* ZnxProperty::CreateCurveNode(ZnxAnimLayer* layer) {
  const ZnxPropertyAnimationLookup* lookup = AnimationLookup();
  return lookup ? lookup->mCreateCurveNode(*this, layer) : nullptr;
}

ZnxAnimCurve* ZnxProperty::GetCurveInLayer(ZnxAnimLayer* layer, const char* propertyName, const char* channelName,
                                           bool create) {
  const ZnxPropertyAnimationLookup* lookup = AnimationLookup();
  return lookup ? lookup->mGetCurveInLayer(*this, layer, propertyName, channelName, create) : nullptr;
}

// Passes the property's own name when the handle is valid and nullptr otherwise, with no channel
// name. Going through GetCurveInLayer keeps the nullptr answer when no table is installed.
ZnxAnimCurve* ZnxProperty::GetCurve(ZnxAnimLayer* layer, bool create) {
  const char* name = IsValid() ? GetName() : nullptr;
  return GetCurveInLayer(layer, name, nullptr, create);
}
