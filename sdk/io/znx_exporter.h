#pragma once
// Writes one document to a file (or stream). The exporter never writes a format itself: it
// picks a writer plug-in from the manager's registry, creates it with a pointer to its own
// status, hands it the document and destroys it again, synchronously or on one worker thread.

#include <atomic>
#include <cstdint>

#include "sdk/foundation/znx_progress.h"
#include "sdk/foundation/znx_stream.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_io_base.h"

class ZnxDocument;
class ZnxFieldStream;
class ZnxFileHeaderInfo;
class ZnxFormatWriter;
class ZnxThread;

class ZnxExporter : public ZnxIOBase {
  ZNX_OBJECT_DECLARE(ZnxExporter);

 public:
  // Nothing is opened yet: both answer true. A negative writer id takes the writer registered
  // for the file name's extension (the native writer when none is), or the stream's preferred
  // writer.
  bool Initialize(const char* fileName, int32_t writerId = -1,
                  ZnxIOSettings* settings = nullptr) override;
  virtual bool Initialize(ZnxUserStream* stream, void* streamData, int32_t writerId = -1,
                          ZnxIOSettings* settings = nullptr);

  virtual void SetIOSettings(ZnxIOSettings* settings, bool noDefault);
  void SetIOSettings(ZnxIOSettings* settings) { SetIOSettings(settings, true); }
  ZnxIOSettings* GetIOSettings() const { return mIOSettings; }

  // Creates the writer (kept until the next export) and lets it add its write options.
  bool GetExportOptions();

  bool Export(ZnxDocument* document, bool nonBlocking = false);
  // True while a non-blocking export runs. The first call after it finished joins the
  // worker, stores the export's result and answers false; later calls leave the result alone.
  bool PollExport(bool& result);
  float GetExportProgress(ZnxString* text);
  void SetProgressListener(ZnxProgressCallback callback, void* userData);
  ZnxProgress& GetProgress() { return mProgress; }

  int32_t GetWriterId() const { return mWriterId; }
  bool IsNativeFormat() const;
  // The registry's null-terminated version names of the writer, or null.
  const char* const* GetWriterVersions() const;

  // The version name ("" for the writer's default) and the export value go to the next
  // writer, and at once to a writer that exists.
  bool SetExportVersion(const char* versionName, int32_t exportValue);
  const char* GetExportVersion() const { return mVersionName.CStr(); }
  void SetPivotConversionRate(double rate) { mPivotConversionRate = rate; }
  double GetPivotConversionRate() const { return mPivotConversionRate; }
  // Ignored unless the mode is not empty and both sizes are above 0.
  void SetRenderResolution(const char* cameraName, const char* resolutionMode, double width,
                           double height);
  ZnxFileHeaderInfo* GetFileHeaderInfo() const { return mHeaderInfo; }

  ZnxUserStream* GetStream() const { return mStream; }
  void* GetStreamData() const { return mStreamData; }

  // Version-5 content embedded in a newer native file, written through a temporary version-5
  // writer into the caller's open field stream.
  bool ExportLegacyContent(ZnxDocument* document, ZnxFieldStream* stream);

  void Reset();

 protected:
  ZnxExporter(ZnxManager* manager, const char* name);
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;

 private:
  struct Worker;

  void ResetTarget();
  bool CreateWriter();
  bool OpenWriter();
  bool ExportNow(ZnxDocument* document);
  void ForwardRateAndValue();
  void WaitForWorker();
  void DestroyWriter();
  void CloseWriter();
  static void RunWorker(void* argument);

  int32_t mWriterId = -1;
  ZnxFormatWriter* mWriter = nullptr;
  ZnxThread* mWorkerThread = nullptr;
  Worker* mWorker = nullptr;
  bool mWorkerResult = false;
  std::atomic<bool> mWorkerRunning{false};
  ZnxProgress mProgress;
  ZnxUserStream* mStream = nullptr;
  void* mStreamData = nullptr;
  ZnxString mVersionName;
  double mPivotConversionRate = 0.0;
  int32_t mExportValue = 0;
  ZnxFileHeaderInfo* mHeaderInfo = nullptr;
  ZnxIOSettings* mIOSettings = nullptr;
  bool mSettingsBelongToCaller = true;
};

// The file version number of a native version name ("ZNX201600" → 201600); -1 for an empty
// or unknown name. Names compare with letter case.
int32_t GetVersionNumberFromName(const char* versionName);
