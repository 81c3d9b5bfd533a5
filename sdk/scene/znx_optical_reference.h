#pragma once
// The attribute of the reference node of an optical motion-capture set-up. It has no data of
// its own; it only gives the node its kind.

#include "sdk/scene/znx_node_attribute.h"

class ZnxOpticalReference : public ZnxNodeAttribute {
  ZNX_OBJECT_DECLARE(ZnxOpticalReference);

 public:
  int32_t GetAttributeType() const override { return eOpticalReference; }
  ZnxStringList GetKindFlags() const override;

 protected:
  ZnxOpticalReference(ZnxManager* manager, const char* name) : ZnxNodeAttribute(manager, name) {}
};
