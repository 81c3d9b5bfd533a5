#pragma once
// A surface material: what a node's polygons are shaded with. Nodes hold their materials as
// sources of their root property.

#include "sdk/object/znx_object.h"

class ZnxSurfaceMaterial : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxSurfaceMaterial);

 protected:
  ZnxSurfaceMaterial(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
