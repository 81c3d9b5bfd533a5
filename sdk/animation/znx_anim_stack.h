#pragma once
// An animation stack: a take. Its layers are its sources of the layer class, in order.

#include "sdk/scene/znx_collection.h"

class ZnxAnimLayer;

class ZnxAnimStack : public ZnxCollection {
  ZNX_OBJECT_DECLARE(ZnxAnimStack);

 public:
  int32_t GetLayerCount() const;
  ZnxAnimLayer* GetLayer(int32_t index) const;

 protected:
  ZnxAnimStack(ZnxManager* manager, const char* name) : ZnxCollection(manager, name) {}
};
