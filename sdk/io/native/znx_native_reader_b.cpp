/*
 * Opens a native file by name or through a user stream, first with a wide-header field stream and,
 * if that fails, once more with a narrow one, then passes the header to the read context, the
 * importer and the caller. All state lives in a context object the reader owns: the open stream,
 * settings, progress, document info copies, statistics and the take list, so most getters just
 * read from it. FileOpen comes before GetReadOptions and Read. GetReadOptions may borrow a
 * caller's stream and puts its own back afterwards.
 */
#include "sdk/io/native/znx_native_reader_b.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_progress.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_c_numeric_locale.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_header_info.h"
#include "sdk/io/native/znx_native_properties70.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_scene.h"

namespace {
// Read only when OpenSource has to create a stream; the value is 8 when no settings are set.
constexpr const char* kCacheSizeOptionPath = "Import|AdvOptGrp|Cache|CacheSize";

// Copies field by field, so a header field not listed here never reaches the importer's record.
void CopyHeaderRecord(const ZnxFileHeaderInfo& from, ZnxFileHeaderInfo* to) {
  to->mCameraResolutionPresent = from.mCameraResolutionPresent;
  to->mCameraName = from.mCameraName;
  to->mCameraResolutionMode = from.mCameraResolutionMode;
  to->mCameraWidth = from.mCameraWidth;
  to->mCameraHeight = from.mCameraHeight;
  to->mFileVersion = from.mFileVersion;
  to->mTimeStampPresent = from.mTimeStampPresent;
  to->mYear = from.mYear;
  to->mMonth = from.mMonth;
  to->mDay = from.mDay;
  to->mHour = from.mHour;
  to->mMinute = from.mMinute;
  to->mSecond = from.mSecond;
  to->mMillisecond = from.mMillisecond;
  to->mCreator = from.mCreator;
}
}  // namespace

// The context is built before SetIOSettings runs, because the override below writes into it; with
// no importer the settings start as null.
ZnxNativeReaderB::ZnxNativeReaderB(ZnxManager* manager, ZnxImporter* importer, int32_t id,
                                   ZnxStatus* status)
    : ZnxFormatReader(manager, id, status),
      mContext(ZnxNew<ZnxNativeReadContext>(manager, importer, this, status)) {
  SetIOSettings(importer ? importer->GetIOSettings() : nullptr);
}

// An open stream is closed first so that FileClose deletes it before the context goes.
ZnxNativeReaderB::~ZnxNativeReaderB() {
  if (mContext->mStream) FileClose();
  ZnxDelete(mContext);
}

ZnxFieldStream* ZnxNativeReaderB::GetStream() const { return mContext->mStream; }

// With no open stream the outputs are still filled, split from version 0, and false is returned.
bool ZnxNativeReaderB::ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision) {
  const int32_t version = mContext->mStream ? mContext->mStream->GetFileVersion() : 0;
  ZnxFieldStream::SplitVersionNumber(version, &major, &minor, &revision);
  return mContext->mStream != nullptr;
}

// Does not free an existing stream, so callers close it first; the cache size comes from
// mCacheSize, which must already be set.
void ZnxNativeReaderB::CreateStream(bool wide) {
  mContext->mStream = ZnxNew<ZnxFieldStream>(mStatus, wide);
  mContext->mStream->SetCacheSize(mCacheSize);
  mContext->mStream->SetVersion7Mode(true);
}

// The path is used only for Source::kName; for a stream source only the user stream and its data
// matter.
bool ZnxNativeReaderB::OpenOnce(Source source, const ZnxString& path, ZnxUserStream* stream,
                                void* streamData, ZnxNativeHeaderInfo* info) {
  ZnxFieldStream* fieldStream = mContext->mStream;
  if (source == Source::kName) return fieldStream->OpenFile(path.CStr(), this, false, true, info);
  return fieldStream->OpenStream(stream, streamData, this, false, true, info);
}

bool ZnxNativeReaderB::OpenSource(Source source, const char* fileName, ZnxUserStream* stream,
                                  void* streamData) {
  // Clears any earlier resolution before this header may set a new one.
  if (mCameraResolution) *mCameraResolution = CameraResolution();
  if (!mContext->mStream) {
    const ZnxIOSettings* settings = mContext->mIOSettings;
    // The cache size is taken only when the first stream is created; a reopen keeps the existing
    // stream and its size.
    mCacheSize = settings ? settings->GetIntProp(kCacheSizeOptionPath, 8) : 8;
    CreateStream(true);
  }
  ZnxString path;
  if (source == Source::kName) {
    // A relative name is bound to the current working folder; a null name is bound as an empty
    // string.
    path = ZnxPathUtils::Bind(ZnxPathUtils::GetWorkingFolder().CStr(), fileName ? fileName : "", true);
  }
  ZnxNativeHeaderInfo info(mManager);
  // On failure the wide stream is closed and replaced by a narrow one, and the header info is
  // reset so nothing from the failed attempt survives the single retry.
  if (!OpenOnce(source, path, stream, streamData, &info)) {
    // Files before 7500 have 32-bit record headers.
    FileClose();
    CreateStream(false);
    info.Reset();
    if (!OpenOnce(source, path, stream, streamData, &info)) return false;
  }
  // The resolution is applied only when both sizes are nonzero and a mode is named.
  if (info.mCameraWidth != 0.0 && info.mCameraHeight != 0.0 && !info.mCameraResolutionMode.IsEmpty()) {
    SetRenderResolution(info.mCameraName.CStr(), info.mCameraResolutionMode.CStr(), info.mCameraWidth,
                        info.mCameraHeight);
  }
  mContext->SetHeaderDocumentInfo(info.TakeSceneInfo());
  // These optional steps follow the flags stored by the two-argument FileOpen.
  if (mContext->mReadGlobalSettingsAtOpen) ReadGlobalSettingsAtOpen(mContext->mTempGlobalSettings, true);
  if (mContext->mReadStatisticsAtOpen) ReadStatisticsAtOpen();
  ZnxImporter* importer = mContext->mImporter;
  if (importer && importer->GetFileHeaderInfo()) CopyHeaderRecord(info, importer->GetFileHeaderInfo());
  return true;
}

bool ZnxNativeReaderB::FileOpen(const char* fileName) {
  return OpenSource(Source::kName, fileName, nullptr, nullptr);
}

bool ZnxNativeReaderB::FileOpen(const char* fileName, uint32_t openFlags) {
  // The flags are stored before opening because OpenSource reads them; the one-argument overload
  // keeps whatever an earlier call left.
  mContext->mReadGlobalSettingsAtOpen = (openFlags & eReadGlobalSettings) != 0;
  mContext->mReadStatisticsAtOpen = (openFlags & eReadStatistics) != 0;
  return FileOpen(fileName);
}

bool ZnxNativeReaderB::FileOpen(ZnxUserStream* stream, void* streamData) {
  // A null stream is rejected without setting a status.
  if (!stream) return false;
  return OpenSource(Source::kStream, nullptr, stream, streamData);
}

// Closing with nothing open is an error; otherwise the stream is deleted even when Close fails,
// and Close's result is returned.
bool ZnxNativeReaderB::FileClose() {
  if (!mContext->mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  const bool closed = mContext->mStream->Close();
  ZnxDelete(mContext->mStream);
  mContext->mStream = nullptr;
  return closed;
}

bool ZnxNativeReaderB::IsFileOpen() { return mContext->mStream != nullptr; }

bool ZnxNativeReaderB::GetReadOptions(bool parse) { return GetReadOptions(nullptr, parse); }

bool ZnxNativeReaderB::GetReadOptions(ZnxFieldStream* stream, bool parse) {
  ZnxFieldStream* own = mContext->mStream;
  if (!stream && !own) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  // A caller's stream stands in for the own one so that ScanFileInfo reads from it; the own one is
  // restored before returning.
  if (stream) mContext->mStream = stream;
  // Each call destroys the previous caller copy and makes a fresh one, unregistered from the
  // manager and held by the context.
  if (ZnxDocumentInfo* header = mContext->mHeaderDocumentInfo; header && mManager) {
    if (mContext->mCallerDocumentInfo) mContext->mCallerDocumentInfo->Destroy();
    ZnxDocumentInfo* copy = ZnxDocumentInfo::Create(mManager, "");
    if (copy) {
      mManager->UnregisterObject(copy);
      copy->Copy(*header);
      copy->SetSceneThumbnail(header->GetSceneThumbnail());
    }
    mContext->mCallerDocumentInfo = copy;
  }
  bool result = false;
  ZnxFieldStream* current = mContext->mStream;
  // With no section open, the first section is opened only for the scan and closed again; with one
  // open, the scan runs in place. With parse false the result is false.
  if (current->GetCurrentSectionIndex() == -1) {
    if (parse) {
      result = current->OpenFirstSection();
      if (result) {
        ScanFileInfo();
        current->CloseSection();
      }
    }
  } else if (parse) {
    ScanFileInfo();
    result = true;
  }
  if (stream) mContext->mStream = own;
  return result;
}

bool ZnxNativeReaderB::Read(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (scene) PluginsReadBegin(scene);
  bool result;
  {
    // Parsing under the C numeric locale keeps decimal separators independent of the user's
    // locale; the locale is restored before PluginsReadEnd.
    const ZnxScopedCNumericLocale numbers;
    result = Read(document, nullptr);
  }
  if (scene) PluginsReadEnd(scene);
  return result;
}

void ZnxNativeReaderB::ReadObjectProperties(ZnxObject* object) {
  if (!object) return;
  // Each object read counts as one progress step unless progress is suppressed.
  if (mContext->mProgress && !mContext->mProgressSuppressed) {
    mContext->mProgress->Update(1.0f, object->GetName());
  }
  ReadProperties70(mContext->mStream, object);
}

bool ZnxNativeReaderB::GetAxisAndUnit(ZnxAxisSystem* axisSystem, ZnxSystemUnit* systemUnit) {
  // Fails when no global settings were read into the context.
  if (!axisSystem || !systemUnit || !mContext->mTempGlobalSettings) return false;
  *axisSystem = mContext->mTempGlobalSettings->GetAxisSystem();
  *systemUnit = mContext->mTempGlobalSettings->GetSystemUnit();
  return true;
}

bool ZnxNativeReaderB::GetStatistics(ZnxStatistics* statistics) {
  if (!statistics) return false;
  if (!mContext->mStatistics) {
    statistics->Reset();
    return false;
  }
  *statistics = *mContext->mStatistics;
  return true;
}

bool ZnxNativeReaderB::GetTimeMode(int32_t& timeMode) {
  // A mode of 0 counts as unknown, so false is returned both without settings and for mode 0.
  timeMode = mContext->mTempGlobalSettings ? mContext->mTempGlobalSettings->GetTimeMode() : 0;
  return timeMode != 0;
}

ZnxDocumentInfo* ZnxNativeReaderB::GetSceneInfo() { return mContext->mCallerDocumentInfo; }

ZnxArray<ZnxTakeInfo*>* ZnxNativeReaderB::GetTakeInfoList() { return &mContext->mTakeInfos; }

void ZnxNativeReaderB::SetProgress(ZnxProgress* progress) { mContext->mProgress = progress; }

// Keeps the base reader and the context in step; OpenSource reads the cache size from the context
// copy.
void ZnxNativeReaderB::SetIOSettings(ZnxIOSettings* settings) {
  ZnxFormatReader::SetIOSettings(settings);
  mContext->mIOSettings = settings;
}

// Has no effect while no stream is open; the folder is not kept for a later open.
void ZnxNativeReaderB::SetMediaFolder(const char* path) {
  if (mContext->mStream) mContext->mStream->SetStoredMediaFolder(path);
}

bool ZnxNativeReaderB::VerifyPassword(const char* password) {
  ZnxFieldStream* stream = mContext->mStream;
  // With no stream or no password any input passes; a null password is checked as an empty one.
  if (!stream || !stream->HasPassword()) return true;
  return stream->CheckPassword(password ? password : "");
}
