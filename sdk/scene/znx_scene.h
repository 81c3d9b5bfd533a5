#pragma once
// A document that holds a scene. Destroying a scene destroys every object it holds.

#include "sdk/scene/znx_document.h"

class ZnxScene : public ZnxDocument {
  ZNX_OBJECT_DECLARE(ZnxScene);

 public:
  // The many objects a scene takes with it are forgotten by the manager in one pass.
  void Destruct(bool recursive) override;

 protected:
  ZnxScene(ZnxManager* manager, const char* name) : ZnxDocument(manager, name) {}
};
