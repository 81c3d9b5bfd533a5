#include "sdk/shading/znx_surface_material.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"

ZNX_OBJECT_IMPLEMENT(ZnxSurfaceMaterial)
