#pragma once
// The reference copier used when assets move into a library: references that live in system
// libraries are left alone and absolute references can be excluded.

#include "sdk/scene/znx_processor_xref_copy.h"

class ZnxProcessorXRefCopyUserLibrary : public ZnxProcessorXRefCopy {
  ZNX_OBJECT_DECLARE(ZnxProcessorXRefCopyUserLibrary);

 public:
  void ConstructProperties(bool force) override;
  bool AcceptsProperty(ZnxObject* object, const ZnxProperty& property) override;

  ZnxProperty CopyAllAssets;
  ZnxProperty CopyExternalAssets;
  ZnxProperty CopyAbsoluteUrlAssets;

 protected:
  ZnxProcessorXRefCopyUserLibrary(ZnxManager* manager, const char* name)
      : ZnxProcessorXRefCopy(manager, name) {}
};
