#pragma once
// A plain scene object for the generic-node records of files. It has no properties of its
// own: whoever creates it adds the ones the file lists.

#include "sdk/object/znx_object.h"

class ZnxGenericNode : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxGenericNode);

 public:
  ZnxStringList GetKindFlags() const override;

 protected:
  ZnxGenericNode(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
