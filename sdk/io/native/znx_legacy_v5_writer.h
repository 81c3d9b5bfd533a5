#pragma once
// The writer of version-5 native content (the layouts before 6.x). The exporter makes one for
// a single call to write a scene embedded in a newer native file. Writing the version-5
// object layout itself is not built yet: a write with a stream reports failure.

#include <cstdint>

#include "sdk/io/znx_format_writer.h"

class ZnxExporter;
class ZnxFieldStream;

class ZnxLegacyV5Writer : public ZnxFormatWriter {
 public:
  ZnxLegacyV5Writer(ZnxManager* manager, ZnxExporter* exporter, int32_t id, ZnxStatus* status);
  ~ZnxLegacyV5Writer() override;

  bool FileCreate(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override { return mStream != nullptr; }
  void GetWriteOptions() override {}
  bool Write(ZnxDocument* document) override;
  void PrepareSceneForWrite(ZnxScene*) override {}
  void RestoreSceneAfterWrite(ZnxScene*) override {}

  // Version-5 content into the caller's open field stream, which is only borrowed: it is
  // neither closed nor destroyed. False at once, with no message, for a document that is not
  // a scene.
  bool Write(ZnxDocument* document, ZnxFieldStream* stream);

 private:
  bool WriteScene(ZnxScene* scene);

  ZnxExporter* mExporter;
  ZnxFieldStream* mStream = nullptr;
};
