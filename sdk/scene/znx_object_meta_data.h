#pragma once
// Free-form meta-data of a scene: whatever it carries is added as dynamic properties by its
// creator.

#include "sdk/object/znx_object.h"

class ZnxObjectMetaData : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxObjectMetaData);

 protected:
  ZnxObjectMetaData(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
