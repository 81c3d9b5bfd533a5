#pragma once
// Writer B's work object: the state of a 7.x write that every 7.x section writer receives.

#include <cstdint>

#include "sdk/io/native/writer/znx_native_write_context.h"

class ZnxExporter;
class ZnxNativeWriterB;

class ZnxNativeWriterBCore : public ZnxNativeWriteContext {
 public:
  ZnxNativeWriterBCore(ZnxManager* manager, ZnxExporter* exporter, ZnxNativeWriterB* writer, ZnxStatus* status)
      : ZnxNativeWriteContext(manager, status, true), mExporter(exporter), mWriter(writer) {}

  ZnxExporter* mExporter;
  ZnxNativeWriterB* mWriter;
  int32_t mFileMode = 1;
  int32_t mFileVersion = 7500;
};
