#pragma once
// A skeleton: the node attribute of the joints of a character's bone hierarchy (root, limb,
// limb node, effector). Besides its type it carries a display size, a limb length and a
// limb-node colour (the attribute's "Color"), and remembers whether its type and its
// limb-node colour were set explicitly.

#include <cstdint>

#include "sdk/foundation/znx_color.h"
#include "sdk/scene/znx_node_attribute.h"

class ZnxSkeleton : public ZnxNodeAttribute {
  ZNX_OBJECT_DECLARE(ZnxSkeleton);

 public:
  enum EType : int32_t { eRoot = 0, eLimb = 1, eLimbNode = 2, eEffector = 3 };

  int32_t GetAttributeType() const override { return eSkeleton; }
  const char* GetKindName() const override;
  ZnxStringList GetKindFlags() const override;
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;

  // Roots, effectors and unknown types mark "Color" not savable: only limbs and limb nodes
  // store a limb-node colour. The result is that of the flag change.
  bool SetSkeletonType(EType type);
  EType GetSkeletonType() const { return mType; }
  bool GetSkeletonTypeIsSet() const { return mTypeIsSet; }

  // Only limbs and limb nodes take a limb-node colour; false for the other types.
  bool SetLimbNodeColor(const ZnxColor& color);
  ZnxColor GetLimbNodeColor() const;
  bool GetLimbNodeColorIsSet() const { return mLimbNodeColorIsSet; }

  static EType GetSkeletonTypeDefaultValue() { return eRoot; }
  static double GetLimbLengthDefaultValue() { return 1.0; }
  static double GetSizeDefaultValue() { return 100.0; }
  static ZnxColor GetLimbNodeColorDefaultValue() { return ZnxColor(0.8, 0.8, 0.8, 1.0); }

  // A root with default values and both set-flags cleared.
  void Reset() { ResetStep(true); }

  // True when the first node using the skeleton has no parent, or a parent that is not itself
  // a skeleton; false when no node uses it.
  bool IsSkeletonRoot() const;

  ZnxProperty Size;
  ZnxProperty LimbLength;

 protected:
  ZnxSkeleton(ZnxManager* manager, const char* name) : ZnxNodeAttribute(manager, name) {}

 private:
  void ResetStep(bool withValues);
  bool ApplyColorFlag();

  EType mType = eRoot;
  bool mTypeIsSet = false;
  bool mLimbNodeColorIsSet = false;
};
