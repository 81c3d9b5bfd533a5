#pragma once
// The writer of the current native layout (file versions 7100 to 7500). Mode 0 writes ASCII,
// 1 binary, 2 binary and encrypted. All state of a write lives in its core, which every 7.x
// section writer receives.

#include <cstdint>

#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/znx_format_writer.h"

class ZnxExporter;
class ZnxNativeWriterBCore;

class ZnxNativeWriterB : public ZnxFormatWriter {
 public:
  ZnxNativeWriterB(ZnxManager* manager, ZnxExporter* exporter, int32_t mode, int32_t id, ZnxStatus* status);
  ~ZnxNativeWriterB() override;

  int32_t GetMode() const;
  ZnxExporter* GetExporter() const;

  bool FileCreate(ZnxUserStream* stream, void* streamData) override;
  bool FileCreate(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override;
  // Embedding, collapsing and array compression on; the skipped-property list refilled.
  void GetWriteOptions() override;
  bool Write(ZnxDocument* document) override;
  void PrepareSceneForWrite(ZnxScene* scene) override;
  void RestoreSceneAfterWrite(ZnxScene* scene) override;
  void WriteObjectProperties(ZnxObject* object) override;
  void SetIOSettings(ZnxIOSettings* settings) override;
  void SetProgress(ZnxProgress* progress) override;
  bool SupportsStreams() const override { return true; }

  virtual bool WriteDocument(ZnxDocument* document, ZnxFieldStream* stream);
  bool WriteFileHead(ZnxDocument* document);
  bool WriteObjectWithProgress(ZnxObject* object);
  bool HideProperty(ZnxObject* object, const char* propertyName);
  ZnxNativeWriterBCore& GetCore() { return *mCore; }
  int32_t GetHiddenPropertyCount() const { return mHidden.GetCount(); }

 private:
  // Picks the file version of the version name and prepares the stream; false, with a
  // status, for a name outside the 7.x layout.
  bool PrepareStream(int32_t* fileVersion);
  bool SectionFailed();

  ZnxHiddenPropertyList mHidden;
  ZnxNativeWriterBCore* mCore;
};
