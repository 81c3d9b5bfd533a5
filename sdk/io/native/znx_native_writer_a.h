#pragma once
// The writer of the 6.x native layout. Its mode (0 ASCII, 1 binary, 2 binary and encrypted) is
// set right after construction. Writing scenes is not part of this build yet; every create
// fails with a status.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxExporter;

class ZnxNativeWriterA : public ZnxPendingFormatWriter {
 public:
  ZnxNativeWriterA(ZnxManager* manager, ZnxExporter* exporter, int32_t id, ZnxStatus* status);
  void SetMode(int32_t mode) { mMode = mode; }
  int32_t GetMode() const { return mMode; }
  ZnxExporter* GetExporter() const { return mExporter; }

 private:
  ZnxExporter* mExporter;
  int32_t mMode = 1;
};
