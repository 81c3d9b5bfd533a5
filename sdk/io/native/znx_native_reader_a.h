#pragma once
// The reader of the 6.x native layout (file versions 6000 to 6999).

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_system_unit.h"
#include "sdk/io/native/znx_native_property_templates.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/object/znx_name_map.h"
#include "sdk/scene/znx_axis_system.h"

class ZnxFieldStream;
class ZnxFileHeaderInfo;
class ZnxGlobalSettings;
class ZnxImporter;
class ZnxNativeStatistics;

class ZnxNativeReaderA : public ZnxFormatReader {
 public:
  ZnxNativeReaderA(ZnxManager* manager, ZnxImporter* importer, int32_t id, ZnxStatus* status);
  ~ZnxNativeReaderA() override;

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

  virtual bool GetReadOptions(ZnxFieldStream* stream, bool parse);
  virtual bool Read(ZnxDocument* document, ZnxFieldStream* stream);

  bool VerifyPassword(const char* password);
  // "Model::" followed by a producer camera's or the camera switcher's name gives that name;
  // any other name comes back unchanged.
  static ZnxString GetLegacyCameraName(const char* name);

  // Reads the object's "Properties70" or "Properties60" block (the current block's). False when
  // it has neither. readAll also takes the entries marked "N" (the node attribute's).
  static bool ReadPropertiesBlock(ZnxNativeReaderA* reader, ZnxObject* object,
                                  ZnxFieldStream* stream, bool readAll);

  // The scene settings of the "Version5" block (the current block's).
  void ReadLegacyLightSettings(ZnxScene* scene);
  void ReadLegacyTimeSettings(ZnxScene* scene);
  void ReadLegacyRendererSettings(ZnxScene* scene);
  // A "GlobalSettings" declaration (the current field) into the settings. True.
  bool ReadGlobalSettingsObject(ZnxGlobalSettings* settings);

  bool ReadGlobalSettingsAtOpen();
  bool ReadStatisticsAtOpen();

  ZnxFieldStream* GetStream() const { return mStream; }
  ZnxNativePropertyTemplates& GetTemplates() { return mTemplates; }
  ZnxImporter* GetImporter() const { return mImporter; }

 private:
  bool FinishOpen(bool opened);
  void DestroyTakeInfos();

  ZnxFieldStream* mStream = nullptr;
  ZnxImporter* mImporter;
  ZnxNameMap mNames{20};
  ZnxSortedSet mSortedSet{20};
  ZnxNativePropertyTemplates mTemplates;
  ZnxAxisSystem mAxisSystem{ZnxAxisSystem::eYAxis, ZnxAxisSystem::eParityOdd, ZnxAxisSystem::eRightHanded};
  ZnxSystemUnit mSystemUnit{1.0, 1.0};
  int32_t mTimeMode = 0;
  bool mReadGlobalSettingsAtOpen = false;
  bool mReadStatisticsAtOpen = true;
  ZnxNativeStatistics* mStatistics = nullptr;
  ZnxArray<ZnxTakeInfo*> mTakeInfos;
  ZnxDocumentInfo* mSceneInfo = nullptr;
  ZnxProgress* mProgress = nullptr;
  bool mProgressSuppressed = true;
  ZnxFileHeaderInfo* mOwnHeaderInfo = nullptr;
};
