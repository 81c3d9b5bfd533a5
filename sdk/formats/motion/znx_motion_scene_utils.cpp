#include "sdk/formats/motion/znx_motion_scene_utils.h"

#include <cstring>

#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/scene/znx_scene.h"

ZnxAnimStack* ZnxFindMotionStack(ZnxScene* scene, const char* name) {
  if (!scene || !name) return nullptr;
  const int32_t count = scene->GetSourceObjectCount<ZnxAnimStack>();
  for (int32_t i = 0; i < count; ++i) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(i);
    if (stack && std::strcmp(stack->GetName(), name) == 0) return stack;
  }
  return nullptr;
}

void ZnxSetMotionTake(ZnxScene* scene, const char* name, const ZnxTime& start, const ZnxTime& stop) {
  ZnxTakeInfo take;
  take.mName = name;
  take.mLocalTimeSpan.Set(start, stop);
  take.mReferenceTimeSpan.Set(start, stop);
  scene->SetTakeInfo(take);
  ZnxString active(name);
  scene->ActiveAnimStackName.Set(&active, 18);
}
