#pragma once
// Records that part of the scene comes from another scene file (a file reference or a
// proxy): the file, the namespace and node it is placed under, and its load, lock and proxy
// state.

#include "sdk/object/znx_object.h"

class ZnxSceneReference : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxSceneReference);

 public:
  void ConstructProperties(bool force) override;

  ZnxProperty ReferenceFilePath;
  ZnxProperty ReferenceNameSpace;
  ZnxProperty ReferenceNodeName;
  ZnxProperty ReferenceDepth;
  ZnxProperty IsLoaded;
  ZnxProperty IsLocked;
  ZnxProperty IsOriginalProxy;
  ZnxProperty IsActiveProxy;
  ZnxProperty ProxyManagerName;
  ZnxProperty ProxyTag;

 protected:
  ZnxSceneReference(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
