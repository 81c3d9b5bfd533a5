#include "sdk/io/znx_exporter.h"

#include <cmath>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_thread.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/znx_format_writer.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"

ZNX_OBJECT_IMPLEMENT(ZnxExporter)

namespace {

// Rates this close to zero mean "no conversion" and are not handed to the writer.
constexpr double kRateEpsilon = 2.220446049250313e-16;

struct VersionName {
  const char* mName;
  int32_t mNumber;
};

constexpr VersionName kVersionNames[] = {
    {"ZNX201600", 201600},     {"ZNX201400", 201400},     {"ZNX201300", 201300},
    {"ZNX201200", 201200},     {"ZNX201100", 201100},     {"ZNX201000", 201000},
    {"ZNX200900", 200900},     {"ZNX200611", 200611},     {"ZNX200608", 200608},
    {"ZNX200602_TQ75", 200602}, {"ZNX60_TQ60", 6000},     {"ZNX200508_TQ70", 2005},
};

void ResetCameraResolution(ZnxFileHeaderInfo* info) {
  if (!info) return;
  info->mCameraResolutionPresent = false;
  info->mCameraName = "";
  info->mCameraResolutionMode = "";
  info->mCameraWidth = 0.0;
  info->mCameraHeight = 0.0;
}

}  // namespace

int32_t GetVersionNumberFromName(const char* versionName) {
  if (!versionName || !*versionName) return -1;
  for (const VersionName& entry : kVersionNames) {
    if (std::strcmp(entry.mName, versionName) == 0) return entry.mNumber;
  }
  return -1;
}

struct ZnxExporter::Worker {
  ZnxExporter* mExporter;
  ZnxDocument* mDocument;
};

ZnxExporter::ZnxExporter(ZnxManager* manager, const char* name) : ZnxIOBase(manager, name) {}

void ZnxExporter::Construct(const ZnxObject* source) {
  ZnxIOBase::Construct(source);
  mHeaderInfo = ZnxNew<ZnxFileHeaderInfo>();
  CloseWriter();
  mStatus.Clear();
  ResetTarget();
}

void ZnxExporter::Destruct(bool recursive) {
  CloseWriter();
  mStatus.Clear();
  ResetTarget();
  if (!mSettingsBelongToCaller && mIOSettings) mIOSettings->Destroy();
  mIOSettings = nullptr;
  ZnxDelete(mHeaderInfo);
  mHeaderInfo = nullptr;
  ZnxIOBase::Destruct(recursive);
}

// ---- Set-up

void ZnxExporter::ResetTarget() {
  ResetCameraResolution(mHeaderInfo);
  mStream = nullptr;
  mStreamData = nullptr;
}

bool ZnxExporter::Initialize(const char* fileName, int32_t writerId, ZnxIOSettings* settings) {
  CloseWriter();
  mStatus.Clear();
  ResetTarget();
  SetIOSettings(settings, false);
  if (writerId < 0) {
    const ZnxIOPluginRegistry* registry =
        GetManager() ? GetManager()->GetIOPluginRegistry() : nullptr;
    int32_t found = -1;
    if (registry) {
      if (!registry->FindWriterForFileName(fileName, &found) || found < 0)
        found = registry->GetNativeWriterId();
    }
    writerId = found;
  }
  mWriterId = writerId;
  ZnxIOBase::Initialize(fileName, mWriterId, settings);
  return true;
}

bool ZnxExporter::Initialize(ZnxUserStream* stream, void* streamData, int32_t writerId,
                             ZnxIOSettings* settings) {
  CloseWriter();
  mStatus.Clear();
  ResetTarget();
  SetIOSettings(settings, false);
  if (writerId < 0 && stream) writerId = stream->PreferredWriterId();
  mWriterId = writerId;
  mStream = stream;
  mStreamData = streamData;
  return true;
}

void ZnxExporter::SetIOSettings(ZnxIOSettings* settings, bool noDefault) {
  if (settings) {
    if (!mSettingsBelongToCaller && mIOSettings && mIOSettings != settings) mIOSettings->Destroy();
    mIOSettings = settings;
    mSettingsBelongToCaller = true;
    return;
  }
  if (mIOSettings && mSettingsBelongToCaller) {
    mIOSettings = nullptr;
  } else if (mIOSettings && noDefault) {
    mIOSettings->Destroy();
    mIOSettings = nullptr;
  }
  if (!noDefault && !mIOSettings && GetManager()) {
    mIOSettings = ZnxIOSettings::Create(GetManager(), "IOSRoot");
    // Ours alone: the manager must not destroy them before we do.
    if (mIOSettings) GetManager()->UnregisterObject(mIOSettings);
    mSettingsBelongToCaller = false;
  }
}

void ZnxExporter::SetProgressListener(ZnxProgressCallback callback, void* userData) {
  mProgress.SetCallback(callback, userData);
}

float ZnxExporter::GetExportProgress(ZnxString* text) { return mProgress.GetProgress(text); }

// ---- The writer

bool ZnxExporter::CreateWriter() {
  if (mWriter) return true;
  const ZnxIOPluginRegistry* registry = GetManager() ? GetManager()->GetIOPluginRegistry() : nullptr;
  mWriter = registry ? registry->CreateWriterForId(GetManager(), this, mWriterId) : nullptr;
  if (!mWriter) return false;
  // Create callbacks hand the writer their exporter's settings; a writer that took none
  // still reads ours.
  if (!mWriter->GetIOSettings()) mWriter->SetIOSettings(mIOSettings);
  return true;
}

bool ZnxExporter::OpenWriter() {
  if (!mStream && mFileName.IsEmpty()) {
    mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "Uninitialized filename");
    return false;
  }
  if (!CreateWriter()) return false;
  if (mStream && !mWriter->SupportsStreams()) return false;
  mWriter->SetVersionName(mVersionName.CStr());
  const bool created = mStream ? mWriter->FileCreate(mStream, mStreamData)
                               : mWriter->FileCreate(mFileName.CStr());
  if (!created) {
    if (mWriter->GetStatus() && mWriter->GetStatus() != &mStatus) mStatus = *mWriter->GetStatus();
    DestroyWriter();
    return false;
  }
  return true;
}

void ZnxExporter::ForwardRateAndValue() {
  mWriter->SetExportValue(mExportValue);
  if (std::fabs(mPivotConversionRate) > kRateEpsilon)
    mWriter->SetPivotConversionRate(mPivotConversionRate);
}

bool ZnxExporter::ExportNow(ZnxDocument* document) {
  if (!OpenWriter()) {
    // The reason the writer or the checks gave is kept; only a failure without one is
    // reported as the file not being created.
    if (!mStatus.Error() || mStatus.GetMessage().IsEmpty())
      mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "File not created");
    mProgress.Complete("");
    return false;
  }
  mWriter->SetProgress(&mProgress);
  ForwardRateAndValue();
  bool written = false;
  if (document) {
    if (ZnxDocumentInfo* info = document->GetDocumentInfo()) {
      const ZnxString url = ZnxPathUtils::Clean(mFileName.CStr());
      info->SrcDocumentUrl.Set<ZnxString>(url);
      info->DocumentUrl.Set<ZnxString>(url);
    }
    written = mWriter->Write(document);
  }
  if (!written) {
    if (mWriter->GetStatus() && mWriter->GetStatus() != &mStatus) mStatus = *mWriter->GetStatus();
    // No document is the caller's mistake: it must not read as success.
    if (!document && !mStatus.Error()) mStatus.SetCode(ZnxStatus::InvalidParameter);
  }
  // The writer lives for one export only. (This may run on the worker thread, which must not
  // wait for itself: only the writer goes here.)
  DestroyWriter();
  mProgress.Complete("");
  return written;
}

bool ZnxExporter::Export(ZnxDocument* document, bool nonBlocking) {
  // An earlier non-blocking export still owns the writer.
  WaitForWorker();
  mProgress.Reset();
  if (!nonBlocking) return ExportNow(document);
  mWorker = ZnxNew<Worker>(Worker{this, document});
  mWorkerResult = false;
  mWorkerRunning.store(true, std::memory_order_release);
  mWorkerThread = ZnxNew<ZnxThread>(&ZnxExporter::RunWorker, mWorker, false);
  if (mWorkerThread && mWorker) return true;
  mWorkerRunning.store(false, std::memory_order_release);
  return false;
}

void ZnxExporter::RunWorker(void* argument) {
  Worker* worker = static_cast<Worker*>(argument);
  ZnxExporter* exporter = worker->mExporter;
  const bool result = exporter->ExportNow(worker->mDocument);
  exporter->mWorkerResult = result;
  exporter->mWorkerRunning.store(false, std::memory_order_release);
}

bool ZnxExporter::PollExport(bool& result) {
  if (mWorkerRunning.load(std::memory_order_acquire)) return true;
  if (mWorkerThread) {
    WaitForWorker();
    result = mWorkerResult;
  }
  return false;
}

bool ZnxExporter::GetExportOptions() {
  if (!CreateWriter()) {
    mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "File not created");
    return false;
  }
  mWriter->GetWriteOptions();
  return true;
}

// ---- Queries and settings

bool ZnxExporter::IsNativeFormat() const {
  const ZnxIOPluginRegistry* registry = GetManager() ? GetManager()->GetIOPluginRegistry() : nullptr;
  return registry && registry->IsNativeWriter(mWriterId);
}

const char* const* ZnxExporter::GetWriterVersions() const {
  const ZnxIOPluginRegistry* registry = GetManager() ? GetManager()->GetIOPluginRegistry() : nullptr;
  return registry ? registry->GetWriterVersions(mWriterId) : nullptr;
}

bool ZnxExporter::SetExportVersion(const char* versionName, int32_t exportValue) {
  mVersionName = versionName ? versionName : "";
  mExportValue = exportValue;
  if (!mWriter) return true;
  ForwardRateAndValue();
  return mWriter->SetVersionName(mVersionName.CStr());
}

void ZnxExporter::SetRenderResolution(const char* cameraName, const char* resolutionMode,
                                      double width, double height) {
  if (!mHeaderInfo || !resolutionMode || !*resolutionMode || !(width > 0.0) || !(height > 0.0))
    return;
  mHeaderInfo->mCameraName = cameraName ? cameraName : "";
  mHeaderInfo->mCameraResolutionMode = resolutionMode;
  mHeaderInfo->mCameraWidth = width;
  mHeaderInfo->mCameraHeight = height;
  mHeaderInfo->mCameraResolutionPresent = true;
}

// ---- Embedded version-5 content

bool ZnxExporter::ExportLegacyContent(ZnxDocument* document, ZnxFieldStream* stream) {
  ZnxLegacyV5Writer writer(GetManager(), this, mWriterId, &mStatus);
  if (!stream) {
    mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "File not created");
    return false;
  }
  if (!writer.Write(document, stream)) {
    // The writer's own reason, when it gave one, says more than a full disk would.
    if (!mStatus.Error()) mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "Out of disk space");
    return false;
  }
  return true;
}

// ---- Resetting

void ZnxExporter::WaitForWorker() {
  if (!mWorkerThread) return;
  mWorkerThread->Join();
  ZnxDelete(mWorkerThread);
  mWorkerThread = nullptr;
  ZnxDelete(mWorker);
  mWorker = nullptr;
}

void ZnxExporter::DestroyWriter() {
  if (!mWriter) return;
  // Create callbacks allocate their writer through the SDK allocator (ZnxNew).
  void* block = dynamic_cast<void*>(mWriter);
  mWriter->~ZnxFormatWriter();
  ZnxFree(block);
  mWriter = nullptr;
}

void ZnxExporter::CloseWriter() {
  // A running worker uses the writer: it finishes first.
  WaitForWorker();
  mWorkerResult = false;
  mWorkerRunning.store(false, std::memory_order_release);
  DestroyWriter();
}

void ZnxExporter::Reset() {
  CloseWriter();
  mStatus.Clear();
  ResetTarget();
}
