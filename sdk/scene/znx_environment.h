#pragma once
// The scene's environment. It has no properties of its own: its creator adds them, and one
// named "ProvidesLighting" says whether the environment lights the scene.

#include "sdk/object/znx_object.h"

class ZnxEnvironment : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxEnvironment);

 public:
  // The "ProvidesLighting" property read as a bool; false without it.
  bool GetProvidesLighting() const;

 protected:
  ZnxEnvironment(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
