/*
 * Implements the open, close and query side of the 6.x native-layout reader. Both FileOpen paths
 * create the field stream once, sizing its cache from the import settings, and open a file or a
 * user stream on it. FinishOpen then runs the open-time reads that the open flags ask for. Read
 * brackets the document read with plugin begin and end calls when the document is a scene. The
 * content reader shares this reader's stream, so it is unbound before that stream is closed or
 * freed.
 */
#include "sdk/io/native/znx_native_reader_a.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_progress.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_scene.h"

namespace {
// Import setting for the stream's cache size; 8 is used when there are no settings.
constexpr const char* kCacheSizeOption = "Import|AdvOptGrp|Cache|CacheSize";
}  // namespace

ZnxNativeReaderA::ZnxNativeReaderA(ZnxManager* manager, ZnxImporter* importer, int32_t id,
                                   ZnxStatus* status)
    : ZnxFormatReader(manager, id, status), mImporter(importer) {
  // Node names from "Model" records compare exactly, so "Cube" and "cube" stay two entries.
  mNames.SetCaseSensitive(true);
  SetIOSettings(importer ? importer->GetIOSettings() : nullptr);
}

ZnxNativeReaderA::~ZnxNativeReaderA() {
  // FileClose also unbinds the content reader, so the stream is gone before that reader is deleted
  // and it never closes it.
  if (mStream) FileClose();
  if (mContentReader) {
    UnbindContentReader();
    ZnxDelete(mContentReader);
    mContentReader = nullptr;
  }
  mTemplates.DestroyTemplates();
  DestroyTakeInfos();
  ZnxDelete(mStatistics);
  if (mSceneInfo) mSceneInfo->Destroy();
  ZnxDelete(mOwnHeaderInfo);
}

void ZnxNativeReaderA::DestroyTakeInfos() {
  for (ZnxTakeInfo* take : mTakeInfos) ZnxDelete(take);
  mTakeInfos.Clear();
}

bool ZnxNativeReaderA::ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision) {
  // With no stream, version 0 is split and false is returned.
  const int32_t version = mStream ? mStream->GetFileVersion() : 0;
  ZnxFieldStream::SplitVersionNumber(version, &major, &minor, &revision);
  return mStream != nullptr;
}

bool ZnxNativeReaderA::FinishOpen(bool opened) {
  // Open-time reads run only after a successful open; statistics are on by default, global
  // settings off.
  if (!opened) return false;
  if (mReadGlobalSettingsAtOpen) ReadGlobalSettingsAtOpen();
  if (mReadStatisticsAtOpen) ReadStatisticsAtOpen();
  return true;
}

bool ZnxNativeReaderA::FileOpen(const char* fileName) {
  // Resets any earlier resolution before this file's header can set a new one.
  if (mCameraResolution) *mCameraResolution = CameraResolution();
  // The stream is made on the first open and reused; the cache size is only set then.
  if (!mStream) {
    mStream = ZnxNew<ZnxFieldStream>(mStatus, false);
    const ZnxIOSettings* settings = GetIOSettings();
    mStream->SetCacheSize(settings ? settings->GetIntProp(kCacheSizeOption, 8) : 8);
  }
  // A relative name is resolved against the working folder; a null name counts as empty.
  const ZnxString path =
      ZnxPathUtils::Bind(ZnxPathUtils::GetWorkingFolder().CStr(), fileName ? fileName : "", true);
  // The importer's header info is preferred; otherwise the reader's own, freed in the destructor,
  // is used.
  ZnxFileHeaderInfo* info = mImporter ? mImporter->GetFileHeaderInfo() : nullptr;
  if (!info) {
    if (!mOwnHeaderInfo) mOwnHeaderInfo = ZnxNew<ZnxFileHeaderInfo>();
    info = mOwnHeaderInfo;
  }
  if (!mStream->OpenFile(path.CStr(), this, false, true, info)) return false;
  // The render resolution is set only when both sizes are nonzero and a mode is named.
  if (info->mCameraWidth != 0.0 && info->mCameraHeight != 0.0 && !info->mCameraResolutionMode.IsEmpty()) {
    SetRenderResolution(info->mCameraName.CStr(), info->mCameraResolutionMode.CStr(), info->mCameraWidth,
                        info->mCameraHeight);
  }
  return FinishOpen(true);
}

bool ZnxNativeReaderA::FileOpen(const char* fileName, uint32_t openFlags) {
  mReadGlobalSettingsAtOpen = (openFlags & eReadGlobalSettings) != 0;
  mReadStatisticsAtOpen = (openFlags & eReadStatistics) != 0;
  // The flags stay set for later opens through FileOpen(fileName) as well.
  return FileOpen(fileName);
}

bool ZnxNativeReaderA::FileOpen(ZnxUserStream* stream, void* streamData) {
  if (!stream) return false;
  if (!mStream) {
    mStream = ZnxNew<ZnxFieldStream>(mStatus, false);
    const ZnxIOSettings* settings = GetIOSettings();
    mStream->SetCacheSize(settings ? settings->GetIntProp(kCacheSizeOption, 8) : 8);
  }
  ZnxFileHeaderInfo* info = mImporter ? mImporter->GetFileHeaderInfo() : nullptr;
  // The user-stream path skips path binding and the camera resolution step.
  return FinishOpen(mStream->OpenStream(stream, streamData, this, false, true, info));
}

bool ZnxNativeReaderA::FileClose() {
  if (!mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  // Unbinding first keeps the content reader from holding the stream that is deleted next.
  UnbindContentReader();
  const bool closed = mStream->Close();
  ZnxDelete(mStream);
  mStream = nullptr;
  return closed;
}

bool ZnxNativeReaderA::IsFileOpen() { return mStream != nullptr; }

bool ZnxNativeReaderA::GetReadOptions(bool parse) { return GetReadOptions(nullptr, parse); }

bool ZnxNativeReaderA::Read(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  // Plugins are told only for scenes; the end call comes whatever the read returned.
  if (scene) PluginsReadBegin(scene);
  const bool result = Read(document, nullptr);
  if (scene) PluginsReadEnd(scene);
  return result;
}

void ZnxNativeReaderA::ReadObjectProperties(ZnxObject* object) {
  if (!object) return;
  ReadObjectPropertiesBlock(object, mStream, false);
}

bool ZnxNativeReaderA::ReadObjectPropertiesBlock(ZnxObject* object, ZnxFieldStream* stream, bool readAll) {
  if (!object) return false;
  // Progress is reported only when a progress object is set and reporting is not suppressed, which
  // it is at construction.
  if (mProgress && !mProgressSuppressed) mProgress->Update(1.0f, object->GetName());
  return ReadPropertiesBlock(this, object, stream, readAll);
}

bool ZnxNativeReaderA::GetAxisAndUnit(ZnxAxisSystem* axisSystem, ZnxSystemUnit* systemUnit) {
  if (!axisSystem || !systemUnit) return false;
  *axisSystem = mAxisSystem;
  *systemUnit = mSystemUnit;
  return true;
}

bool ZnxNativeReaderA::GetStatistics(ZnxStatistics* statistics) {
  if (!statistics) return false;
  if (!mStatistics) {
    // With nothing gathered, the caller's statistics are reset rather than left stale.
    statistics->Reset();
    return false;
  }
  *statistics = *mStatistics;
  return true;
}

bool ZnxNativeReaderA::GetTimeMode(int32_t& timeMode) {
  // 0 means no time mode was read.
  if (mTimeMode == 0) return false;
  timeMode = mTimeMode;
  return true;
}

ZnxDocumentInfo* ZnxNativeReaderA::GetSceneInfo() { return mSceneInfo; }

ZnxArray<ZnxTakeInfo*>* ZnxNativeReaderA::GetTakeInfoList() { return &mTakeInfos; }

void ZnxNativeReaderA::SetProgress(ZnxProgress* progress) { mProgress = progress; }

void ZnxNativeReaderA::SetMediaFolder(const char* path) {
  if (mStream) mStream->SetStoredMediaFolder(path);
}

bool ZnxNativeReaderA::VerifyPassword(const char* password) {
  // No stream or no password set passes; a null password is checked as "".
  if (!mStream || !mStream->HasPassword()) return true;
  return mStream->CheckPassword(password ? password : "");
}

ZnxString ZnxNativeReaderA::GetLegacyCameraName(const char* name) {
  static const char* const kCameras[] = {"Producer Perspective", "Producer Top",  "Producer Bottom",
                                         "Producer Front",       "Producer Back", "Producer Right",
                                         "Producer Left",        "Camera Switcher"};
  constexpr const char* kPrefix = "Model::";
  if (!name) return ZnxString();
  // "Model::Producer Top" gives "Producer Top"; "Model::Camera1" comes back as "Model::Camera1".
  if (std::strncmp(name, kPrefix, std::strlen(kPrefix)) == 0) {
    const char* rest = name + std::strlen(kPrefix);
    for (const char* camera : kCameras) {
      if (std::strcmp(rest, camera) == 0) return ZnxString(camera);
    }
  }
  return ZnxString(name);
}

