#pragma once
// The id that native files give an object in every record that names it. Files only need ids
// that are unique and non-zero (0 names the scene's root node); the object's process-wide
// unique number serves, so no memory address ever reaches a file.

#include <cstdint>

#include "sdk/object/znx_object.h"

inline int64_t ZnxNativeObjectId(const ZnxObject* object) {
  return object ? object->GetUniqueId() + 1 : 0;
}
