#pragma once
// An object that gathers other objects without owning them. A member is an object connected
// as a source of the collection's root property, so membership shows in every connection
// query, is stored as connections in files, and goes away when either object is destroyed.

#include <cstdint>

#include "sdk/object/znx_object.h"

class ZnxCollection : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxCollection);

 public:
  // Disconnects every member (the members stay alive); true when every disconnection worked.
  virtual bool Clear();
  virtual bool AddMember(ZnxObject* member);
  virtual bool RemoveMember(ZnxObject* member);
  virtual bool IsMember(ZnxObject* member) const;
  // Selects or deselects every member; the collection's own selection is left alone.
  virtual void SetSelectedAll(bool selected);

  int32_t GetMemberCount() const { return GetRootProperty().CountSources(); }
  ZnxObject* GetMember(int32_t index) const { return GetRootProperty().GetSource(index); }
  int32_t GetMemberCount(ZnxObjectFilter* filter) const {
    return GetRootProperty().CountSourcesMatching(filter);
  }
  ZnxObject* GetMember(ZnxObjectFilter* filter, int32_t index) const {
    return GetRootProperty().GetSourceMatching(filter, index);
  }

 protected:
  ZnxCollection(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
