/*
 * Before connecting, counts the member's destination connections that match this collection's
 * class; any match makes the add return false without connecting.
 */
#include "sdk/scene/znx_collection_exclusive.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"

ZNX_OBJECT_IMPLEMENT(ZnxCollectionExclusive)

bool ZnxCollectionExclusive::AddMember(ZnxObject* member) {
  if (!member) return false;
  ZnxObjectFilterRef sameClass = ZnxObjectFilter::OfClass(GetClassId());
  if (member->GetRootProperty().CountDestinationsMatching(sameClass.Get()) > 0) return false;
  return ZnxCollection::AddMember(member);
}
