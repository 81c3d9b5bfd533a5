#include "sdk/animation/znx_anim_evaluator.h"

#include <new>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_manager.h"

ZNX_OBJECT_IMPLEMENT(ZnxAnimEvaluator)
ZNX_OBJECT_IMPLEMENT(ZnxAnimEvalClassic)

ZnxAnimCurveNode* ZnxAnimEvaluator::GetPropertyCurveNode(const ZnxProperty& property,
                                                         ZnxAnimLayer* layer) {
  if (!property.IsValid() || !layer) return nullptr;
  const int32_t count = property.CountSources();
  for (int32_t i = 0; i < count; ++i) {
    auto* node = ZnxObjectCast<ZnxAnimCurveNode>(property.GetSource(i));
    if (node && layer->IsMember(node)) return node;
  }
  return nullptr;
}

void ZnxAnimEvaluator::Reset() {
  ResetOwn();
  ZnxManager* manager = GetManager();
  ZnxAnimEvaluator* standard = manager ? manager->FindDefaultEvaluator() : nullptr;
  if (standard && standard != this) standard->ResetOwn();
}
