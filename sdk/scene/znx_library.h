#pragma once
// A document that holds reusable assets and sub-libraries; the manager keeps three of them
// (root, system and user library).

#include "sdk/scene/znx_document.h"

class ZnxLibrary : public ZnxDocument {
  ZNX_OBJECT_DECLARE(ZnxLibrary);

 public:
  // The first destination that is a library, or null.
  ZnxLibrary* GetParentLibrary() const { return GetDestinationObject<ZnxLibrary>(); }

 protected:
  ZnxLibrary(ZnxManager* manager, const char* name) : ZnxDocument(manager, name) {}
};
