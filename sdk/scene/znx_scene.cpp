#include "sdk/scene/znx_scene.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"

ZNX_OBJECT_IMPLEMENT(ZnxScene)
