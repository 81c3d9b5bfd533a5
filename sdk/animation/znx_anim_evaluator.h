#pragma once
// The animation evaluator: computes node transforms and property values at a time and caches
// them. A scene holds one among its members; nodes tell it when their cached evaluation is
// stale.

#include "sdk/object/znx_object.h"

class ZnxNode;

class ZnxAnimEvaluator : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxAnimEvaluator);

 public:
  // Marks the cached evaluation of the node as not valid; nothing when none is cached.
  virtual void InvalidateNode(ZnxNode* node) { (void)node; }

 protected:
  ZnxAnimEvaluator(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
