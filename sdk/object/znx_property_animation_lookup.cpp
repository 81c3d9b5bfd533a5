// The property's animation members, answered through the lookup the animation layer fills.
#include "sdk/object/znx_property.h"

namespace {

const ZnxPropertyAnimationLookup* sAnimationLookup = nullptr;

}  // namespace

void ZnxSetPropertyAnimationLookup(const ZnxPropertyAnimationLookup* lookup) { sAnimationLookup = lookup; }

ZnxAnimEvaluator* ZnxProperty::GetEvaluator() const { return sAnimationLookup ? sAnimationLookup->mGetEvaluator(*this) : nullptr; }

ZnxPropertyEvaluation* ZnxProperty::EvaluateValue(const ZnxTime& time, bool force) const {
  return sAnimationLookup ? sAnimationLookup->mEvaluateValue(*this, time, force) : nullptr;
}

ZnxAnimCurveNode* ZnxProperty::GetCurveNode(bool create) {
  return sAnimationLookup ? sAnimationLookup->mGetCurveNode(*this, create) : nullptr;
}

ZnxAnimCurveNode* ZnxProperty::GetCurveNodeForStack(ZnxAnimStack* stack, bool create) {
  return sAnimationLookup ? sAnimationLookup->mGetCurveNodeForStack(*this, stack, create) : nullptr;
}

ZnxAnimCurveNode* ZnxProperty::GetCurveNodeInLayer(ZnxAnimLayer* layer, bool create) {
  return sAnimationLookup ? sAnimationLookup->mGetCurveNodeInLayer(*this, layer, create) : nullptr;
}

bool ZnxProperty::IsAnimated(ZnxAnimLayer* layer) const { return sAnimationLookup && sAnimationLookup->mIsAnimated(*this, layer); }

ZnxAnimCurveNode* ZnxProperty::CreateCurveNode(ZnxAnimLayer* layer) {
  return sAnimationLookup ? sAnimationLookup->mCreateCurveNode(*this, layer) : nullptr;
}

ZnxAnimCurve* ZnxProperty::GetCurveInLayer(ZnxAnimLayer* layer, const char* propertyName, const char* channelName,
                                           bool create) {
  return sAnimationLookup ? sAnimationLookup->mGetCurveInLayer(*this, layer, propertyName, channelName, create) : nullptr;
}

ZnxAnimCurve* ZnxProperty::GetCurve(ZnxAnimLayer* layer, bool create) {
  const char* name = IsValid() ? GetName() : nullptr;
  return GetCurveInLayer(layer, name, nullptr, create);
}
