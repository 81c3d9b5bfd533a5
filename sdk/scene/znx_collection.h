#pragma once
// An object whose members are its sources.

#include "sdk/object/znx_object.h"

class ZnxCollection : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxCollection);

 public:
  // True when the object is connected as a source of the root property.
  bool IsMember(ZnxObject* object) const { return GetRootProperty().IsConnectedSource(object); }
  int32_t GetMemberCount() const { return GetRootProperty().CountSources(); }
  ZnxObject* GetMember(int32_t index) const { return GetRootProperty().GetSource(index); }

 protected:
  ZnxCollection(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
