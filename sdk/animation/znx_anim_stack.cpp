#include "sdk/animation/znx_anim_stack.h"

#include <new>

#include "sdk/animation/znx_anim_layer.h"
#include "sdk/foundation/znx_alloc.h"

ZNX_OBJECT_IMPLEMENT(ZnxAnimStack)

int32_t ZnxAnimStack::GetLayerCount() const { return GetSourceObjectCount<ZnxAnimLayer>(); }

ZnxAnimLayer* ZnxAnimStack::GetLayer(int32_t index) const {
  return GetSourceObject<ZnxAnimLayer>(index);
}
