#pragma once
// The animation evaluator: computes node transforms and property values at a time and caches
// them. A scene holds one among its members; nodes tell it when their cached evaluation is
// stale. The curve node that drives a property in a layer is looked up on every request, so
// that curve nodes created or destroyed since are never missed nor handed out dangling.

#include <cstdint>

#include "sdk/object/znx_object.h"

class ZnxAnimCurveNode;
class ZnxAnimLayer;
class ZnxNode;

class ZnxAnimEvaluator : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxAnimEvaluator);

 public:
  // Marks the cached evaluation of the node as not valid; nothing when none is cached.
  virtual void InvalidateNode(ZnxNode* node) { (void)node; }
  // The first source of the property that is a curve node of the layer; null when none.
  ZnxAnimCurveNode* GetPropertyCurveNode(const ZnxProperty& property, ZnxAnimLayer* layer);
  // Forgets the evaluation state, here and in the manager's default evaluator.
  void Reset();

 protected:
  ZnxAnimEvaluator(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  void ResetOwn() {}
};

class ZnxAnimEvalClassic : public ZnxAnimEvaluator {
  ZNX_OBJECT_DECLARE(ZnxAnimEvalClassic);

 protected:
  ZnxAnimEvalClassic(ZnxManager* manager, const char* name) : ZnxAnimEvaluator(manager, name) {}
};
