#pragma once
// Writer B's work object: the state of a 7.x write that every 7.x section writer receives.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "sdk/io/native/writer/znx_native_write_context.h"

class ZnxDocument;
class ZnxExporter;
class ZnxObject;
class ZnxNativeWriterB;

class ZnxNativeWriterBCore : public ZnxNativeWriteContext {
 public:
  ZnxNativeWriterBCore(ZnxManager* manager, ZnxExporter* exporter, ZnxNativeWriterB* writer, ZnxStatus* status)
      : ZnxNativeWriteContext(manager, status, true), mExporter(exporter), mWriter(writer) {}

  ZnxExporter* mExporter;
  ZnxNativeWriterB* mWriter;
  int32_t mFileMode = 1;
  int32_t mFileVersion = 7500;
  // The full path of the file being written; empty for a user stream.
  ZnxString mOutputPath;
  // Collapsing of externals: the sub-document holding the copies, each external document's
  // copy, and every moved object with the document it came from, in the order moved.
  ZnxDocument* mExternals = nullptr;
  std::map<ZnxDocument*, ZnxDocument*> mExternalCopies;
  std::vector<std::pair<ZnxObject*, ZnxDocument*>> mMovedObjects;
};
