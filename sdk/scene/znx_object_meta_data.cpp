/*
 * Implements the meta-data object class through the object macro alone; it adds no members.
 */
#include "sdk/scene/znx_object_meta_data.h"

ZNX_OBJECT_IMPLEMENT(ZnxObjectMetaData)
