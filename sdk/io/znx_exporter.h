#pragma once
// Writes a document into a file through a writer plug-in of the manager's registry. The
// writers it creates report into its status and take its IO settings.

#include "sdk/io/znx_io_base.h"

class ZnxIOSettings;

class ZnxExporter : public ZnxIOBase {
  ZNX_OBJECT_DECLARE(ZnxExporter);

 public:
  // The caller's settings (not owned); null when none were given.
  void SetIOSettings(ZnxIOSettings* settings) { mIOSettings = settings; }
  ZnxIOSettings* GetIOSettings() const { return mIOSettings; }

 protected:
  ZnxExporter(ZnxManager* manager, const char* name) : ZnxIOBase(manager, name) {}

 private:
  ZnxIOSettings* mIOSettings = nullptr;
};
