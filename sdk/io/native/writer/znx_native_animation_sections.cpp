// The 7.x animation sections: stacks, layers, curve nodes and curves.

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/io/native/anim_curve_core_storage.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_thumbnail.h"

namespace {

// Progressive clamp: a mode the "ZNX201100" readers do not know.
constexpr uint32_t kAnimationProgressiveClamp = 0x2000 | 0x4000;
constexpr uint32_t kAnimationUserTangent = 0x400;

bool AnimationIsProgressiveClamp(const ZnxAnimCurve& curve, int32_t key) {
  return (curve.KeyGetTangentMode(key, true) & kAnimationProgressiveClamp) == kAnimationProgressiveClamp;
}

bool AnimationBegin(ZnxNativeWriterBCore& c, ZnxObject* object, const char* section) {
  const char* kind = object->GetKindName();
  if (!c.WriteObjectHeader(object, section, kind ? kind : "")) return false;
  c.mStream->BeginBlock();
  c.WriteObjectWithProgress(object);
  return true;
}

void AnimationEnd(ZnxNativeWriterBCore& c) {
  c.mStream->EndBlock();
  c.mStream->EndField();
}

}  // namespace

bool ZnxNativeWriterB::WriteAnimStack(ZnxAnimStack* stack) {
  ZnxNativeWriterBCore& c = *mCore;
  if (!stack || !AnimationBegin(c, stack, "AnimationStack")) return true;
  // Readers of these versions find the scene's picture on its stacks.
  ZnxDocumentInfo* info = c.mScene ? c.mScene->GetDocumentInfo() : nullptr;
  ZnxThumbnail* thumbnail = info ? info->GetSceneThumbnail() : nullptr;
  if (GetVersionNumber() <= 201400 && thumbnail) {
    c.WriteObjectWithProgress(thumbnail);
    c.WriteThumbnailField(thumbnail);
  }
  AnimationEnd(c);
  return true;
}

bool ZnxNativeWriterB::WriteAnimLayer(ZnxAnimLayer* layer) {
  if (layer && AnimationBegin(*mCore, layer, "AnimationLayer")) AnimationEnd(*mCore);
  return true;
}

bool ZnxNativeWriterB::WriteAnimCurveNode(ZnxAnimCurveNode* node) {
  if (node && AnimationBegin(*mCore, node, "AnimationCurveNode")) AnimationEnd(*mCore);
  return true;
}

bool ZnxNativeWriterB::WriteAnimCurve(ZnxAnimCurve* curve) {
  ZnxNativeWriterBCore& c = *mCore;
  if (!curve || curve->KeyGetCount() == 0) return true;
  if (!AnimationBegin(c, curve, "AnimationCurve")) return true;
  if (GetVersionNumber() != 201100) {
    ZnxStoreAnimCurve(curve, c.mStream, false);
    AnimationEnd(c);
    return true;
  }
  bool clamped = false;
  for (int32_t i = 0; i < curve->KeyGetCount() && !clamped; ++i) clamped = AnimationIsProgressiveClamp(*curve, i);
  if (!clamped) {
    ZnxStoreAnimCurve(curve, c.mStream, true);
    AnimationEnd(c);
    return true;
  }
  // The keys go out with the slopes the scene's curve has, as user tangents, from a copy
  // outside the scene: the scene's curve keeps its mode and no other object sees the copy.
  ZnxAnimCurve* copy = ZnxAnimCurve::Create(c.mManager, curve->GetName());
  if (copy) {
    copy->CopyFrom(*curve, true);
    for (int32_t i = 0; i < copy->KeyGetCount(); ++i) {
      if (!AnimationIsProgressiveClamp(*copy, i)) continue;
      copy->KeySetTangentMode(i, kAnimationUserTangent);
      const ZnxTime time = curve->KeyGetTime(i);
      const float left = curve->EvaluateLeftDerivative(time);
      const float right = curve->EvaluateRightDerivative(time);
      copy->KeySetLeftDerivative(i, left);
      copy->KeySetRightDerivative(i, right);
    }
    ZnxStoreAnimCurve(copy, c.mStream, true);
    copy->Destroy();
  }
  AnimationEnd(c);
  return true;
}
