/*
 * Resets a character link to its defaults and copies one link's binding data into another. The
 * header's copy constructor goes through this same assignment.
 */
#include "sdk/shading/znx_character_link.h"

void ZnxCharacterLink::Reset() {
  mNode = nullptr;
  mTemplateName = "";
  // Identity offsets: zero translation and rotation, and unit scale.
  mOffsetT = ZnxVector4(0.0, 0.0, 0.0, 1.0);
  mOffsetR = ZnxVector4(0.0, 0.0, 0.0, 1.0);
  mOffsetS = ZnxVector4(1.0, 1.0, 1.0, 1.0);
  mParentROffset = ZnxVector4(0.0, 0.0, 0.0, 1.0);
  mRLimits = ZnxLimits();
  mPreRotation = ZnxVector4(0.0, 0.0, 0.0, 1.0);
  mPostRotation = ZnxVector4(0.0, 0.0, 0.0, 1.0);
  mRotationOrder = 0;
  mAxisLength = 1.0;
  mHasRotSpace = false;
  mPropertyLink = ZnxProperty();
}

// Copies everything except the property handles, so a copy-constructed link keeps
// default-constructed handles.
ZnxCharacterLink& ZnxCharacterLink::operator=(const ZnxCharacterLink& other) {
  if (this == &other) return *this;
  mNode = other.mNode;
  mTemplateName = other.mTemplateName;
  mOffsetT = other.mOffsetT;
  mOffsetR = other.mOffsetR;
  mOffsetS = other.mOffsetS;
  mParentROffset = other.mParentROffset;
  mHasRotSpace = other.mHasRotSpace;
  mRLimits = other.mRLimits;
  mPreRotation = other.mPreRotation;
  mPostRotation = other.mPostRotation;
  mRotationOrder = other.mRotationOrder;
  mAxisLength = other.mAxisLength;
  return *this;
}
