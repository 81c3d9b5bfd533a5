/*
 * Expands ZNX_OBJECT_IMPLEMENT for ZnxLibrary, this file's only content.
 */
#include "sdk/scene/znx_library.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"

ZNX_OBJECT_IMPLEMENT(ZnxLibrary)
