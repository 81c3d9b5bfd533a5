#pragma once
// How one character node is bound to a scene node: the node, a template name, the offsets,
// the rotation space (limits, pre- and post-rotation, order, axis length) and the handles of
// the character properties that mirror the link. The handles belong to the character slot
// that holds the record: assignment never copies them.

#include <cstdint>

#include "sdk/animation/znx_limits.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_property.h"

class ZnxNode;

class ZnxCharacterLink {
 public:
  ZnxCharacterLink() { Reset(); }
  ZnxCharacterLink(const ZnxCharacterLink& other) { *this = other; }
  ZnxCharacterLink& operator=(const ZnxCharacterLink& other);

  // Everything back to its default and propertyLink invalid; the other five handles stay.
  void Reset();
  // Set when it names a node or carries a template name.
  bool IsSet() const { return mNode != nullptr || !mTemplateName.IsEmpty(); }

  ZnxNode* mNode = nullptr;
  ZnxString mTemplateName;  // "NAME"
  ZnxVector4 mOffsetT;      // "TOFFSETX" ...
  ZnxVector4 mOffsetR;      // "ROFFSETX" ..., degrees
  ZnxVector4 mOffsetS;      // "SOFFSETX" ...
  ZnxVector4 mParentROffset;  // "PARENTROFFSETX" ...
  bool mHasRotSpace = false;  // a "ROTATIONSPACE" block is stored only when set
  ZnxLimits mRLimits;
  ZnxVector4 mPreRotation;   // "PRE"
  ZnxVector4 mPostRotation;  // "POST"
  int32_t mRotationOrder = 0;  // "ORDER"
  double mAxisLength = 1.0;    // "AXISLEN"

  ZnxProperty mPropertyLink;
  ZnxProperty mPropertyOffsetT;
  ZnxProperty mPropertyOffsetR;
  ZnxProperty mPropertyOffsetS;
  ZnxProperty mPropertyParentROffset;
  ZnxProperty mPropertyTemplateName;
};
