#include "sdk/scene/znx_collection.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"

ZNX_OBJECT_IMPLEMENT(ZnxCollection)
