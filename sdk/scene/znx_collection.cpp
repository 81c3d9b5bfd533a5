/*
 * Stores membership as source connections on the collection's root property, so adding, removing,
 * counting and indexing are all connection calls on that one property. A null member is refused
 * before the property is touched.
 */
#include "sdk/scene/znx_collection.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"

ZNX_OBJECT_IMPLEMENT(ZnxCollection)

bool ZnxCollection::Clear() { return GetRootProperty().DisconnectAllSources(); }

bool ZnxCollection::AddMember(ZnxObject* member) {
  if (!member) return false;
  return GetRootProperty().ConnectSource(member, 0);
}

bool ZnxCollection::RemoveMember(ZnxObject* member) {
  if (!member) return false;
  return GetRootProperty().DisconnectSource(member);
}

bool ZnxCollection::IsMember(ZnxObject* member) const {
  return member && GetRootProperty().IsConnectedSource(member);
}

void ZnxCollection::SetSelectedAll(bool selected) {
  // A filter of the base object class matches any source, so the count and the indexed walk cover
  // every member in connection order.
  ZnxObjectFilterRef any = ZnxObjectFilter::OfClass(ZnxObject::ClassId);
  const int32_t count = GetMemberCount(any.Get());
  for (int32_t i = 0; i < count; ++i) {
    if (ZnxObject* member = GetMember(any.Get(), i)) member->SetSelected(selected);
  }
}
