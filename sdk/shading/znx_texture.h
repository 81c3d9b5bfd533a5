#pragma once
// The base of every texture: what the texture elements of a geometry's layers refer to and
// what nodes, lights and cameras hold among their sources.

#include "sdk/object/znx_object.h"

class ZnxTexture : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxTexture);

 protected:
  ZnxTexture(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
