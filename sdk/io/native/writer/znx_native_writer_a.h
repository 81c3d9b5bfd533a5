#pragma once
// The writer of the 6.x native layout (file version 6100). Its mode (0 ASCII, 1 binary, 2
// binary and encrypted) is set right after construction. The sections it shares with the 7.x
// writer live in its write context.

#include <cstdint>

#include "sdk/io/native/writer/znx_native_scene_changes.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/znx_format_writer.h"

class ZnxAnimLayer;
class ZnxExporter;
class ZnxScene;

class ZnxNativeWriterA : public ZnxFormatWriter {
 public:
  ZnxNativeWriterA(ZnxManager* manager, ZnxExporter* exporter, int32_t id, ZnxStatus* status);
  ~ZnxNativeWriterA() override;

  void SetFileMode(int32_t mode) { mMode = mode; }
  void SetMode(int32_t mode) { mMode = mode; }
  int32_t GetMode() const { return mMode; }
  ZnxExporter* GetExporter() const { return mExporter; }

  bool FileCreate(ZnxUserStream* stream, void* streamData) override;
  bool FileCreate(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override { return mStream != nullptr; }
  void GetWriteOptions() override {}
  bool Write(ZnxDocument* document) override;
  void PrepareSceneForWrite(ZnxScene* scene) override;
  void RestoreSceneAfterWrite(ZnxScene* scene) override;
  void WriteObjectProperties(ZnxObject* object) override;
  void SetProgress(ZnxProgress* progress) override;
  bool SupportsStreams() const override { return true; }

  // The 6.x sections in their order. A given stream takes the place of the writer's own.
  virtual bool WriteDocument(ZnxDocument* document, ZnxFieldStream* stream);
  bool WriteObjectWithProgress(ZnxObject* object);
  bool WriteTakesSection(ZnxDocument* document);
  static bool HasAnimationInLayer(const ZnxObject* object, ZnxAnimLayer* layer);
  // Gives the property the not-saved flag until the end of the write.
  bool HideProperty(ZnxObject* object, const char* propertyName);
  bool IsCompatibleVariant() const { return mContext.mCompatible; }
  ZnxFieldStream* GetFieldStream() const { return mStream; }
  ZnxNativeWriteContext& GetContext() { return mContext; }
  int32_t GetHiddenPropertyCount() const { return mHidden.GetCount(); }
  // Hides the properties the version does not know, and the per-class ones any 6.x file
  // leaves out.
  void ApplyVersionFilter(ZnxScene* scene, int32_t version);
  // True when the name holds ":" followed by one of the 40 leaf-roll names.
  static bool IsLeafRollNodeName(const char* name);

 private:
  bool PrepareStream();
  bool StatusTest();

  ZnxExporter* mExporter;
  ZnxFieldStream* mStream = nullptr;
  ZnxNativeWriteContext mContext;
  ZnxHiddenPropertyList mHidden;
  // What the preparation changed, for the restore.
  ZnxNativeSceneChanges mChanges;
  int32_t mMode = 1;
};
