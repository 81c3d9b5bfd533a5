#pragma once
// A geometry that holds no data of its own beyond what every geometry has.

#include "sdk/geometry/znx_geometry.h"

class ZnxProceduralGeometry : public ZnxGeometry {
  ZNX_OBJECT_DECLARE(ZnxProceduralGeometry);

 protected:
  ZnxProceduralGeometry(ZnxManager* manager, const char* name) : ZnxGeometry(manager, name) {}
};
