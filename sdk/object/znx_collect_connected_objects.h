#pragma once
// Gathers every object reachable from a root object through property connections, up to a
// depth, into an ordered set. Cloning uses it to find what must be copied together.

#include <cstdint>

#include "sdk/foundation/znx_set.h"
#include "sdk/object/znx_object_filter.h"

class ZnxObject;

using ZnxObjectSet = ZnxSet<ZnxObject*>;

// Adds the objects connected to the root (sources of its root property and of every property
// it owns, and the owners of source properties) that the filter accepts (a null filter accepts
// all), then walks each newly added one with one level less. A depth of 1 collects the direct
// connections only; a depth outside 1..255 collects nothing. Objects already in the set are
// not walked again, so cycles end. The root is added only when a connection reaches it.
// Returns how many objects this call added.
int32_t ZnxCollectConnectedObjects(ZnxObjectSet& set, ZnxObject* root, ZnxObjectFilterRef filter,
                                   uint32_t depth);
