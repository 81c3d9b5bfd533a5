#pragma once
// An animation layer: a collection whose members are the curve nodes it holds. Its weight,
// mute state and blend modes decide how its curve nodes combine with the layers below it.

#include <cstdint>

#include "sdk/scene/znx_collection.h"

class ZnxAnimCurveNode;
class ZnxProperty;

class ZnxAnimLayer : public ZnxCollection {
  ZNX_OBJECT_DECLARE(ZnxAnimLayer);

 public:
  enum : int32_t { eBlendAdditive = 0, eBlendOverride = 1, eBlendOverridePassthrough = 2 };
  enum : int32_t { eRotationByLayer = 0, eRotationByChannel = 1 };
  enum : int32_t { eScaleMultiply = 0, eScaleAdditive = 1 };

  void ConstructProperties(bool force) override;

  // Stores every default again, with the change check.
  void ResetProperties();
  // Bit `code` of "BlendModeBypass"; code 24 sets or clears the bits of every type (0..23).
  // Codes outside 1..24 are ignored.
  void SetBlendModeBypass(int32_t typeCode, bool bypass);
  // False for a code outside 1..23.
  bool GetBlendModeBypass(int32_t typeCode) const;

  // A new curve node for the property in the layer's scene, held by the layer and driving
  // the property (which becomes Animated). Null for an invalid property, one that is not
  // Animatable, or a layer that is in no scene.
  ZnxAnimCurveNode* CreateCurveNode(ZnxProperty& property);

  ZnxProperty Weight;
  ZnxProperty Mute;
  ZnxProperty Solo;
  ZnxProperty Lock;
  ZnxProperty Color;
  ZnxProperty BlendMode;
  ZnxProperty RotationAccumulationMode;
  ZnxProperty ScaleAccumulationMode;
  ZnxProperty BlendModeBypass;

 protected:
  ZnxAnimLayer(ZnxManager* manager, const char* name) : ZnxCollection(manager, name) {}
};
