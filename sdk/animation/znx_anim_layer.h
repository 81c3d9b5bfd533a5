#pragma once
// An animation layer: a collection whose members are the curve nodes it holds.

#include "sdk/scene/znx_collection.h"

class ZnxAnimCurveNode;
class ZnxProperty;

class ZnxAnimLayer : public ZnxCollection {
  ZNX_OBJECT_DECLARE(ZnxAnimLayer);

 public:
  // A new curve node for the property in the layer's scene, held by the layer and driving
  // the property (which becomes Animated). Null for an invalid property, one that is not
  // Animatable, or a layer that is in no scene.
  ZnxAnimCurveNode* CreateCurveNode(ZnxProperty& property);

 protected:
  ZnxAnimLayer(ZnxManager* manager, const char* name) : ZnxCollection(manager, name) {}
};
