/*
 * Gives an optical reference its single kind flag, Marker, and lets a node find its optical
 * reference through its default attribute of that type.
 */
#include "sdk/scene/znx_optical_reference.h"

#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxOpticalReference)

ZnxStringList ZnxOpticalReference::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("Marker");
  return flags;
}

ZnxOpticalReference* ZnxNode::GetOpticalReference() const {
  return static_cast<ZnxOpticalReference*>(GetDefaultAttributeOfType(
      ZnxNodeAttribute::eOpticalReference, ZnxOpticalReference::ClassId));
}
