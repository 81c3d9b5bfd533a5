/*
 * Holds only the object-system implementation of the procedural geometry class.
 */
#include "sdk/geometry/znx_procedural_geometry.h"

ZNX_OBJECT_IMPLEMENT(ZnxProceduralGeometry)
