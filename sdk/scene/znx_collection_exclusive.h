#pragma once
// A collection an object may join only when no collection of the same class (or of a class
// derived from it) holds it already. The rule never moves an object: remove it from the first
// collection, then add it to the second.

#include "sdk/scene/znx_collection.h"

class ZnxCollectionExclusive : public ZnxCollection {
  ZNX_OBJECT_DECLARE(ZnxCollectionExclusive);

 public:
  bool AddMember(ZnxObject* member) override;

 protected:
  ZnxCollectionExclusive(ZnxManager* manager, const char* name) : ZnxCollection(manager, name) {}
};
