#pragma once
// The set of geometries already converted during one walk of the pivot conversion: a
// geometry that several nodes share is baked once.

#include "sdk/foundation/znx_set.h"

class ZnxObject;

class ZnxPivotConversionSet {
 public:
  // True when the object was not in the set yet.
  bool Insert(const ZnxObject* object) { return mObjects.Insert(object).second; }
  bool Contains(const ZnxObject* object) const { return mObjects.Find(object) != nullptr; }

 private:
  ZnxSet<const ZnxObject*> mObjects;
};
