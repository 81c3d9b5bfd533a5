#pragma once
// The writer of the current native layout. Mode 0 writes ASCII, 1 binary, 2 binary and
// encrypted. Writing scenes is not part of this build yet; every create fails with a status.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxExporter;

class ZnxNativeWriterB : public ZnxPendingFormatWriter {
 public:
  ZnxNativeWriterB(ZnxManager* manager, ZnxExporter* exporter, int32_t mode, int32_t id, ZnxStatus* status);
  int32_t GetMode() const { return mMode; }
  ZnxExporter* GetExporter() const { return mExporter; }

 private:
  ZnxExporter* mExporter;
  int32_t mMode;
};
