#pragma once
// Brings one scene file (or stream) into a document. The importer never parses a file: it
// picks a reader plug-in from the manager's registry, creates it with a pointer to its own
// status and drives it through the reader interface, synchronously or on one worker thread.

#include <atomic>
#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_progress.h"
#include "sdk/foundation/znx_statistics.h"
#include "sdk/foundation/znx_stream.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_system_unit.h"
#include "sdk/io/znx_io_base.h"
#include "sdk/scene/znx_axis_system.h"

class ZnxDocument;
class ZnxDocumentInfo;
class ZnxFieldStream;
class ZnxFile;
class ZnxFileHeaderInfo;
class ZnxFormatReader;
class ZnxTakeInfo;
class ZnxThread;

class ZnxImporter : public ZnxIOBase {
  ZNX_OBJECT_DECLARE(ZnxImporter);

 public:
  bool Initialize(const char* fileName, int32_t readerId = -1,
                  ZnxIOSettings* settings = nullptr) override;
  virtual bool Initialize(ZnxUserStream* stream, void* streamData, int32_t readerId = -1,
                          ZnxIOSettings* settings = nullptr);
  // The reader id is always 0, the first registered reader (the native one). The importer
  // owns the file object from then on.
  bool InitializeWithFile(ZnxFile* file, int32_t ignored, ZnxIOSettings* settings);

  virtual void SetIOSettings(ZnxIOSettings* settings, bool noDefault);
  void SetIOSettings(ZnxIOSettings* settings) { SetIOSettings(settings, true); }
  ZnxIOSettings* GetIOSettings() const { return mIOSettings; }

  void SetOpenReadsGlobalSettings(bool on) { mOpenReadsGlobalSettings = on; }
  void SetOpenReadsStatistics(bool on) { mOpenReadsStatistics = on; }
  void SetMediaFolder(const char* path) { mMediaFolder = (path ? path : ""); }
  const char* GetMediaFolder() const { return mMediaFolder.CStr(); }

  void SetProgressListener(ZnxProgressCallback callback, void* userData);
  // Percent from 0 to 100 and, when asked, the progress text.
  float GetImportProgress(ZnxString* text);
  ZnxProgress& GetProgress() { return mProgress; }

  bool Import(ZnxDocument* document, bool nonBlocking = false);
  // True while a non-blocking import runs. The first call after it finished joins the
  // worker, stores the import's result and answers false; later calls leave the result alone.
  bool PollImport(bool& result);

  int32_t GetReaderId() const { return mReaderId; }
  bool IsNativeFormat() const;
  bool HasNativeExtension() const;
  bool GetFileAxisAndUnit(ZnxAxisSystem* axisSystem, ZnxSystemUnit* systemUnit) const;
  bool GetFileStatistics(ZnxStatistics* statistics) const;
  bool GetFileTimeMode(int32_t& mode) const;
  void GetFileVersionNumbers(int32_t& major, int32_t& minor, int32_t& revision) const;
  bool GetRenderResolution(ZnxString& cameraName, ZnxString& resolutionMode, double& width,
                           double& height) const;
  ZnxFileHeaderInfo* GetFileHeaderInfo() const { return mHeaderInfo; }

  int32_t GetTakeCount();
  ZnxTakeInfo* GetTakeInfo(int32_t index);
  ZnxString GetActiveTakeName();
  ZnxDocumentInfo* GetFileSceneInfo();

  ZnxFile* GetFile() const { return mFile; }
  ZnxUserStream* GetStream() const { return mStream; }
  void* GetStreamData() const { return mStreamData; }

  // Version-5 content embedded in a newer native file, read through a temporary version-5
  // reader on the caller's open field stream.
  bool ReadLegacyOptions(ZnxFieldStream* stream);
  bool ImportLegacyContent(ZnxDocument* scene, ZnxFieldStream* stream);

  void Reset();

 protected:
  ZnxImporter(ZnxManager* manager, const char* name);
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;

 private:
  struct Worker;

  int32_t ChooseReaderId(const char* fileName, int32_t readerId) const;
  bool OpenByName();
  bool OpenWithFile(ZnxFile* file);
  bool OpenWithStream();
  bool CreateReader();
  bool FinishOpen();
  void SetProgressTotal();
  bool ImportNow(ZnxDocument* document);
  bool EnsureImportOptions();
  bool CollectImportOptions();
  void CloseReader();
  void WaitForWorker();
  void DestroyTakes();
  void DestroyFileSceneInfo();
  static void RunWorker(void* argument);

  int32_t mReaderId = -1;
  ZnxFormatReader* mReader = nullptr;
  ZnxString mMediaFolder;
  bool mOpenReadsGlobalSettings = false;
  ZnxAxisSystem mFileAxisSystem;
  ZnxSystemUnit mFileSystemUnit;
  int32_t mFileTimeMode = 0;
  bool mOpenReadsStatistics = true;
  ZnxStatistics mFileStatistics;
  ZnxThread* mWorkerThread = nullptr;
  Worker* mWorker = nullptr;
  bool mWorkerResult = false;
  std::atomic<bool> mWorkerRunning{false};
  ZnxProgress mProgress;
  ZnxFile* mFile = nullptr;
  ZnxUserStream* mStream = nullptr;
  void* mStreamData = nullptr;
  bool mImportOptionsCollected = false;
  ZnxArray<ZnxTakeInfo*> mTakes;
  ZnxDocumentInfo* mFileSceneInfo = nullptr;
  ZnxString mActiveTakeName;
  int32_t mMajor = 0;
  int32_t mMinor = 0;
  int32_t mRevision = 0;
  ZnxFileHeaderInfo* mHeaderInfo = nullptr;
  ZnxIOSettings* mIOSettings = nullptr;
  bool mSettingsBelongToCaller = true;
};
