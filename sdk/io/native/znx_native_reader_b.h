#pragma once
// The reader of the current native layout (file versions 7000 to 7999). It keeps its reading
// state in a ZnxNativeReadContext; the read driver and the section readers work on it.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_format_reader.h"

class ZnxFieldStream;
class ZnxGlobalSettings;
class ZnxImporter;
class ZnxNativeHeaderInfo;
class ZnxNativeReadContext;

class ZnxNativeReaderB : public ZnxFormatReader {
 public:
  ZnxNativeReaderB(ZnxManager* manager, ZnxImporter* importer, int32_t id, ZnxStatus* status);
  ~ZnxNativeReaderB() override;

  bool ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision) override;
  using ZnxFormatReader::FileOpen;
  bool FileOpen(const char* fileName, uint32_t openFlags) override;
  bool FileOpen(ZnxUserStream* stream, void* streamData) override;
  bool FileOpen(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override;
  bool GetReadOptions(bool parse) override;
  bool Read(ZnxDocument* document) override;
  void ReadObjectProperties(ZnxObject* object) override;
  bool GetAxisAndUnit(ZnxAxisSystem* axisSystem, ZnxSystemUnit* systemUnit) override;
  bool GetStatistics(ZnxStatistics* statistics) override;
  bool GetTimeMode(int32_t& timeMode) override;
  ZnxDocumentInfo* GetSceneInfo() override;
  ZnxArray<ZnxTakeInfo*>* GetTakeInfoList() override;
  void SetProgress(ZnxProgress* progress) override;
  void SetMediaFolder(const char* path) override;
  bool SupportsStreams() const override { return true; }

  // A given stream stands in for the reader's own for the call.
  virtual bool GetReadOptions(ZnxFieldStream* stream, bool parse);
  virtual bool Read(ZnxDocument* document, ZnxFieldStream* stream);

  // True when the file is not protected or the password opens it.
  bool VerifyPassword(const char* password);

  // Open-time reads: the file-level global settings into `settings`, and the object counts.
  bool ReadGlobalSettingsAtOpen(ZnxGlobalSettings* settings, bool openSection);
  bool ReadStatisticsAtOpen();
  // Takes, scene information and options of the open section.
  bool ScanFileInfo();

  // A "GlobalSettings" declaration (the current field): "Version", then its "Properties70".
  bool ReadGlobalSettingsObject(ZnxGlobalSettings* settings);

  // The "Embedding" block of the current (top) block: files extracted into the media folder
  // and the properties that use them re-pointed. False when a status was recorded.
  bool ReadEmbeddedFiles();
  void ReadEmbeddedFileConsumers(const char* fileName);

  ZnxNativeReadContext* GetContext() const { return mContext; }
  ZnxFieldStream* GetStream() const;

 private:
  enum class Source { kName, kStream };
  bool OpenSource(Source source, const char* fileName, ZnxUserStream* stream, void* streamData);
  bool OpenOnce(Source source, const ZnxString& path, ZnxUserStream* stream, void* streamData,
                ZnxNativeHeaderInfo* info);
  void CreateStream(bool wide);

  ZnxNativeReadContext* mContext;
  int32_t mCacheSize = 8;
};
