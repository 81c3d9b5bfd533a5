/*
 * Opens a scene file through a reader plug-in chosen from the manager's registry, then reads it
 * into a document on the calling thread or on a worker thread. Each Initialize form resets state,
 * settles the IO settings, picks a reader and opens by name, file object or stream. FinishOpen
 * then records axis, unit, time mode, statistics and version, and for the native format it refuses
 * majors above 7 and keeps the render resolution. Import options are collected from the open
 * reader on demand and cached until CloseReader. CloseReader and Reset are the teardown paths, and
 * both wait for any worker first.
 */
#include "sdk/io/znx_importer.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_thread.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_scene_graph_cycles.h"

ZNX_OBJECT_IMPLEMENT(ZnxImporter)

namespace {

// The option path from which the active take name is read.
constexpr const char* kCurrentTakeOption = "Import|AdvOptGrp|FileFormat|Znx|Current_Take_Name";

// The text after the last '.', when that '.' stands in the last path component.
ZnxString ExtensionOf(const char* fileName) {
  if (!fileName) return ZnxString();
  const char* slash = std::strrchr(fileName, '/');
  if (!slash) slash = std::strrchr(fileName, '\\');
  const char* dot = std::strrchr(fileName, '.');
  // "a/b.znx" gives "znx", while "dir.v2/scene" has its '.' before the last '/' and gives an empty
  // string; '\\' is checked only when the name holds no '/'.
  if (!dot || (slash && dot < slash)) return ZnxString();
  return ZnxString(dot + 1);
}

}  // namespace

// Passed to the worker thread as its argument; the importer owns it and frees it in WaitForWorker
// after the join.
struct ZnxImporter::Worker {
  ZnxImporter* mImporter;
  ZnxDocument* mDocument;
};

ZnxImporter::ZnxImporter(ZnxManager* manager, const char* name) : ZnxIOBase(manager, name) {}

void ZnxImporter::Construct(const ZnxObject* source) {
  ZnxIOBase::Construct(source);
  // Allocated before Reset, because Reset resets it.
  mHeaderInfo = ZnxNew<ZnxFileHeaderInfo>();
  Reset();
}

void ZnxImporter::Destruct(bool recursive) {
  // Reset closes the reader and frees the takes and scene info before the header record is
  // deleted.
  Reset();
  ZnxDelete(mHeaderInfo);
  mHeaderInfo = nullptr;
  // The settings are destroyed only when this importer made them; settings the caller gave are
  // left alone.
  if (!mSettingsBelongToCaller && mIOSettings) mIOSettings->Destroy();
  mIOSettings = nullptr;
  if (mFile) ZnxDelete(mFile);
  mFile = nullptr;
  ZnxIOBase::Destruct(recursive);
}

// ---- Set-up

int32_t ZnxImporter::ChooseReaderId(const char* fileName, int32_t readerId) const {
  // An explicit id wins. Otherwise a name containing '.' is matched by extension, and anything
  // else, including an unmatched extension, falls back to the native reader; "scene" with no '.'
  // opens with the native reader.
  if (readerId >= 0) return readerId;
  const ZnxIOPluginRegistry* registry = GetManager() ? GetManager()->GetIOPluginRegistry() : nullptr;
  if (!registry) return -1;
  int32_t found = -1;
  if (fileName && std::strchr(fileName, '.') && registry->FindReaderForFileName(fileName, &found) &&
      found >= 0) {
    return found;
  }
  return registry->GetNativeReaderId();
}

bool ZnxImporter::Initialize(const char* fileName, int32_t readerId, ZnxIOSettings* settings) {
  Reset();
  SetIOSettings(settings, false);
  mReaderId = ChooseReaderId(fileName, readerId);
  ZnxIOBase::Initialize(fileName, mReaderId, settings);
  if (mFileName.IsEmpty()) {
    mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "Uninitialized filename");
    return false;
  }
  const bool opened = OpenByName();
  // The progress total comes from the statistics that FinishOpen has just read.
  if (opened) SetProgressTotal();
  return opened;
}

bool ZnxImporter::Initialize(ZnxUserStream* stream, void* streamData, int32_t readerId,
                             ZnxIOSettings* settings) {
  Reset();
  SetIOSettings(settings, false);
  // With no explicit id, the stream is asked for its preferred reader.
  if (readerId < 0 && stream) readerId = stream->PreferredReaderId();
  mReaderId = readerId;
  mStatus.Clear();
  if (!stream) {
    mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "Uninitialized filename");
    return false;
  }
  // CloseReader clears mStream and mStreamData, so it must run before they are set.
  CloseReader();
  mStream = stream;
  mStreamData = streamData;
  const bool opened = OpenWithStream();
  if (opened) SetProgressTotal();
  return opened;
}

bool ZnxImporter::InitializeWithFile(ZnxFile* file, int32_t /*ignored*/, ZnxIOSettings* settings) {
  Reset();
  SetIOSettings(settings, false);
  // The id argument is not used, and this path always creates reader 0.
  mReaderId = 0;
  mStatus.Clear();
  const bool opened = OpenWithFile(file);
  if (opened) SetProgressTotal();
  return opened;
}

void ZnxImporter::SetIOSettings(ZnxIOSettings* settings, bool noDefault) {
  if (settings) {
    // Settings made here are destroyed unless they are the very object passed in; from now on the
    // caller owns the settings.
    if (!mSettingsBelongToCaller && mIOSettings && mIOSettings != settings) mIOSettings->Destroy();
    mIOSettings = settings;
    mSettingsBelongToCaller = true;
    return;
  }
  // Null drops the caller's settings without destroying them; settings made here are destroyed
  // only when noDefault asks for none at all.
  if (mIOSettings && mSettingsBelongToCaller) {
    mIOSettings = nullptr;
  } else if (mIOSettings && noDefault) {
    mIOSettings->Destroy();
    mIOSettings = nullptr;
  }
  // When no settings remain, a default set is made and owned here, so Initialize with null
  // settings always ends up holding an "IOSRoot" set.
  if (!noDefault && !mIOSettings && GetManager()) {
    mIOSettings = ZnxIOSettings::Create(GetManager(), "IOSRoot");
    // Ours alone: the manager must not destroy them before we do.
    if (mIOSettings) GetManager()->UnregisterObject(mIOSettings);
    mSettingsBelongToCaller = false;
  }
}

void ZnxImporter::SetProgressListener(ZnxProgressCallback callback, void* userData) {
  mProgress.SetCallback(callback, userData);
}

float ZnxImporter::GetImportProgress(ZnxString* text) { return mProgress.GetProgress(text); }

void ZnxImporter::SetProgressTotal() {
  double total = 0.0;
  ZnxString name;
  int32_t count = 0;
  for (int32_t i = 0; i < mFileStatistics.GetItemCount(); ++i) {
    // Items whose GetItem fails add nothing; counts of 10 and 5 give a total of 15.
    if (mFileStatistics.GetItem(i, name, count)) total += count;
  }
  mProgress.SetTotal(static_cast<float>(total));
}

// ---- Opening

bool ZnxImporter::CreateReader() {
  const ZnxIOPluginRegistry* registry = GetManager() ? GetManager()->GetIOPluginRegistry() : nullptr;
  // The reader is created with this importer as its owner and then gets the current settings.
  mReader = registry ? registry->CreateReaderForId(GetManager(), this, mReaderId) : nullptr;
  if (!mReader) {
    mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "Unexpected file type");
    return false;
  }
  mReader->SetIOSettings(mIOSettings);
  return true;
}

bool ZnxImporter::OpenByName() {
  CloseReader();
  if (!CreateReader()) return false;
  uint32_t flags = 0;
  // The two open-time options become flag bits for the reader.
  if (mOpenReadsGlobalSettings) flags |= ZnxFormatReader::eReadGlobalSettings;
  if (mOpenReadsStatistics) flags |= ZnxFormatReader::eReadStatistics;
  if (!mReader->FileOpen(mFileName.CStr(), flags)) {
    // A failed open closes the half-opened reader, which also resets every recorded file property.
    CloseReader();
    return false;
  }
  return FinishOpen();
}

bool ZnxImporter::OpenWithFile(ZnxFile* file) {
  CloseReader();
  mFile = file;
  if (!mFile) {
    mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "Uninitialized filename");
    return false;
  }
  if (!CreateReader()) {
    // With no reader to take it, the given file object is deleted here.
    ZnxDelete(mFile);
    mFile = nullptr;
    return false;
  }
  // The reader's FileOpen takes the file object and destroys it; ours is only a record of
  // what was given.
  ZnxFile* given = mFile;
  // Cleared before FileOpen so that CloseReader after a failed open does not delete the file
  // object a second time.
  mFile = nullptr;
  if (!mReader->FileOpen(given)) {
    CloseReader();
    return false;
  }
  return FinishOpen();
}

bool ZnxImporter::OpenWithStream() {
  if (!CreateReader()) return false;
  if (!mReader->SupportsStreams()) {
    mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "Reader doesn't support streams");
    return false;
  }
  if (!mReader->FileOpen(mStream, mStreamData)) {
    CloseReader();
    return false;
  }
  return FinishOpen();
}

bool ZnxImporter::FinishOpen() {
  // Each query may leave its default in place when the reader does not support it.
  mReader->GetAxisAndUnit(&mFileAxisSystem, &mFileSystemUnit);
  mReader->GetTimeMode(mFileTimeMode);
  mReader->GetStatistics(&mFileStatistics);
  mReader->ReportFileVersion(mMajor, mMinor, mRevision);
  if (IsNativeFormat()) {
    if (!mHeaderInfo) {
      mStatus.SetCode(ZnxStatus::UnknownError);
      return false;
    }
    // Native files above version 7 are refused and the reader is closed; the major is copied first
    // so that the message reports it.
    if (mMajor > 7) {
      const int32_t major = mMajor;
      CloseReader();
      mStatus.SetCodeFormatted(6, "ZNX File version %d is not supported in this product", major);
      return false;
    }
    // The presence flag records whether the reader had a resolution; GetRenderResolution returns
    // it later.
    mHeaderInfo->mCameraResolutionPresent =
        mReader->GetRenderResolution(mHeaderInfo->mCameraName, mHeaderInfo->mCameraResolutionMode,
                                     mHeaderInfo->mCameraWidth, mHeaderInfo->mCameraHeight);
  }
  return true;
}

// ---- Importing

bool ZnxImporter::Import(ZnxDocument* document, bool nonBlocking) {
  // A blocking import runs directly on the calling thread.
  if (!nonBlocking) return ImportNow(document);
  // Any earlier worker is joined and freed first, so only one runs at a time.
  WaitForWorker();
  mWorker = ZnxNew<Worker>(Worker{this, document});
  mWorkerResult = false;
  // Set before the thread starts, so a PollImport called right afterwards already sees the import
  // as running.
  mWorkerRunning.store(true, std::memory_order_release);
  mWorkerThread = ZnxNew<ZnxThread>(&ZnxImporter::RunWorker, mWorker, false);
  if (mWorkerThread && mWorker) {
    mStatus.Clear();
    return true;
  }
  mWorkerRunning.store(false, std::memory_order_release);
  mStatus.SetCode(ZnxStatus::UnknownError);
  return false;
}

void ZnxImporter::RunWorker(void* argument) {
  Worker* worker = static_cast<Worker*>(argument);
  ZnxImporter* importer = worker->mImporter;
  importer->mWorkerResult = importer->ImportNow(worker->mDocument);
  // Cleared only after the result is stored, with release ordering, so a poller that sees false
  // also sees the result.
  importer->mWorkerRunning.store(false, std::memory_order_release);
}

bool ZnxImporter::PollImport(bool& result) {
  // Returns true while the worker runs. Once it has finished, the call joins it, fills in result
  // and returns false; with no worker at all, result is left untouched.
  if (mWorkerRunning.load(std::memory_order_acquire)) return true;
  if (mWorkerThread) {
    WaitForWorker();
    result = mWorkerResult;
  }
  return false;
}

void ZnxImporter::WaitForWorker() {
  if (!mWorkerThread) return;
  mWorkerThread->Join();
  ZnxDelete(mWorkerThread);
  mWorkerThread = nullptr;
  ZnxDelete(mWorker);
  mWorker = nullptr;
}

bool ZnxImporter::ImportNow(ZnxDocument* document) {
  // With no open reader, the import opens by the stored name first.
  if (!mReader) {
    if (mFileName.IsEmpty()) {
      mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "Uninitialized filename");
      return false;
    }
    if (!OpenByName()) return false;
  }
  mReader->SetProgress(&mProgress);
  if (!mMediaFolder.IsEmpty()) mReader->SetMediaFolder(mMediaFolder.CStr());
  mProgress.Reset();
  // Native imports refresh the options from the file before every read, whatever the cached flag
  // says.
  if (IsNativeFormat()) CollectImportOptions();
  // A null document skips Read and counts as a failed read.
  const bool read = document && mReader->Read(document);
  // A strict read refuses a hierarchy that loops but may have built it already; whatever the
  // outcome, no caller is handed a scene whose walks would never end.
  if (ZnxScene* scene = ZnxObjectCast<ZnxScene>(document)) BreakSceneGraphCycles(scene);
  if (read) {
    ZnxDocumentInfo* info = document->GetDocumentInfo();
    if (!info && GetManager()) {
      info = ZnxDocumentInfo::Create(GetManager(), "");
      // The document owns it, as it owns the one it makes itself.
      GetManager()->UnregisterObject(info);
      document->SetDocumentInfo(info);
    }
    if (info && mFileSceneInfo) {
      const ZnxString embedded = info->EmbeddedUrl.Get<ZnxString>();
      // The file's scene info replaces the document's, except that a non-empty EmbeddedUrl already
      // on the document is kept.
      info->Copy(*mFileSceneInfo);
      if (!embedded.IsEmpty()) info->EmbeddedUrl.Set<ZnxString>(embedded);
    }
  }
  if (document && document->GetDocumentInfo()) {
    // The source path is recorded whether or not the read succeeded.
    document->GetDocumentInfo()->SrcDocumentUrl.Set<ZnxString>(ZnxPathUtils::Clean(mFileName.CStr()));
  }
  // A failed read copies the reader's own status when it is a separate object; otherwise a failed
  // read with no document reports UnknownError.
  if (!read && mReader->GetStatus() != &mStatus && mReader->GetStatus()) {
    mStatus = *mReader->GetStatus();
  } else if (!read && !document) {
    mStatus.SetCode(ZnxStatus::UnknownError);
  }
  // Progress is marked complete on every path.
  mProgress.Complete("");
  return read;
}

// ---- Import options

bool ZnxImporter::EnsureImportOptions() {
  // The result is cached until CloseReader clears the flag.
  if (mImportOptionsCollected) return true;
  if (!CollectImportOptions()) return false;
  mImportOptionsCollected = true;
  return true;
}

bool ZnxImporter::CollectImportOptions() {
  if (!mReader) {
    if (mFileName.IsEmpty()) {
      mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "Uninitialized filename");
      return false;
    }
    if (!OpenByName()) return false;
  }
  if (!mReader->GetReadOptions(true)) {
    mStatus.SetCode(ZnxStatus::UnknownError);
    return false;
  }
  // The takes are deep copies, so they stay valid after the reader is closed or replaced.
  DestroyTakes();
  if (ZnxArray<ZnxTakeInfo*>* takes = mReader->GetTakeInfoList()) {
    for (ZnxTakeInfo* take : *takes) {
      if (take) mTakes.Add(ZnxNew<ZnxTakeInfo>(*take));
    }
  }
  DestroyFileSceneInfo();
  if (ZnxDocumentInfo* info = mReader->GetSceneInfo(); info && GetManager()) {
    mFileSceneInfo = ZnxDocumentInfo::Create(GetManager(), "");
    // Ours alone: the manager must not destroy it before we do.
    GetManager()->UnregisterObject(mFileSceneInfo);
    mFileSceneInfo->Copy(*info);
    // The thumbnail is set explicitly in addition to Copy.
    mFileSceneInfo->SetSceneThumbnail(info->GetSceneThumbnail());
  }
  // The active take name is empty when there are no settings.
  mActiveTakeName =
      mIOSettings ? mIOSettings->GetStringProp(kCurrentTakeOption, "") : ZnxString();
  return true;
}

// Each getter collects the options on first use, and a failure gives 0, null or an empty name.
int32_t ZnxImporter::GetTakeCount() { return EnsureImportOptions() ? mTakes.GetCount() : 0; }

ZnxTakeInfo* ZnxImporter::GetTakeInfo(int32_t index) {
  if (!EnsureImportOptions()) return nullptr;
  return mTakes.GetAt(index);
}

ZnxString ZnxImporter::GetActiveTakeName() {
  return EnsureImportOptions() ? mActiveTakeName : ZnxString();
}

ZnxDocumentInfo* ZnxImporter::GetFileSceneInfo() {
  return EnsureImportOptions() ? mFileSceneInfo : nullptr;
}

// ---- Queries

bool ZnxImporter::IsNativeFormat() const {
  const ZnxIOPluginRegistry* registry = GetManager() ? GetManager()->GetIOPluginRegistry() : nullptr;
  return registry && registry->IsNativeReader(mReaderId);
}

bool ZnxImporter::HasNativeExtension() const {
  const ZnxIOPluginRegistry* registry = GetManager() ? GetManager()->GetIOPluginRegistry() : nullptr;
  if (!registry) return false;
  const char* native = registry->GetReaderExtension(registry->GetNativeReaderId());
  if (!native) return false;
  const ZnxString extension = ExtensionOf(mFileName.CStr());
  return !extension.IsEmpty() && ZnxStricmp(extension.CStr(), native) == 0;
}

bool ZnxImporter::GetFileAxisAndUnit(ZnxAxisSystem* axisSystem, ZnxSystemUnit* systemUnit) const {
  if (!axisSystem || !systemUnit) return false;
  *axisSystem = mFileAxisSystem;
  *systemUnit = mFileSystemUnit;
  return true;
}

bool ZnxImporter::GetFileStatistics(ZnxStatistics* statistics) const {
  if (!statistics) return false;
  *statistics = mFileStatistics;
  return true;
}

bool ZnxImporter::GetFileTimeMode(int32_t& mode) const {
  // A time mode of 0 means the reader reported none, and mode is then left untouched.
  if (mFileTimeMode == 0) return false;
  mode = mFileTimeMode;
  return true;
}

void ZnxImporter::GetFileVersionNumbers(int32_t& major, int32_t& minor, int32_t& revision) const {
  // Majors 1 to 4 are reported as 5.0.0, so a file at 3.2.1 reads as 5, 0, 0, while 0 and majors
  // of 5 or more pass through unchanged.
  if (mMajor >= 1 && mMajor <= 4) {
    major = 5;
    minor = 0;
    revision = 0;
    return;
  }
  major = mMajor;
  minor = mMinor;
  revision = mRevision;
}

bool ZnxImporter::GetRenderResolution(ZnxString& cameraName, ZnxString& resolutionMode,
                                      double& width, double& height) const {
  if (!mHeaderInfo) return false;
  // The outputs are left untouched when no resolution was recorded.
  if (mHeaderInfo->mCameraResolutionPresent) {
    cameraName = mHeaderInfo->mCameraName;
    resolutionMode = mHeaderInfo->mCameraResolutionMode;
    width = mHeaderInfo->mCameraWidth;
    height = mHeaderInfo->mCameraHeight;
  }
  return mHeaderInfo->mCameraResolutionPresent;
}

// ---- Embedded version-5 content

bool ZnxImporter::ReadLegacyOptions(ZnxFieldStream* stream) {
  if (!stream) {
    mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "File not created");
    return false;
  }
  // A temporary reader shares this importer's status, so its errors land here; UnknownError is set
  // only when it recorded no error itself.
  ZnxLegacyV5Reader reader(GetManager(), this, mReaderId, &mStatus);
  if (!reader.GetReadOptions(stream, true)) {
    if (!mStatus.Error()) mStatus.SetCode(ZnxStatus::UnknownError);
    return false;
  }
  return true;
}

bool ZnxImporter::ImportLegacyContent(ZnxDocument* scene, ZnxFieldStream* stream) {
  if (!stream) {
    mStatus.SetCodeFormatted(ZnxStatus::UnknownError, "File not created");
    return false;
  }
  ZnxLegacyV5Reader reader(GetManager(), this, mReaderId, &mStatus);
  ZnxScene* target = ZnxObjectCast<ZnxScene>(scene);
  // A document that is not a scene fails in the same way as a failed read.
  if (!target || !reader.Read(target, stream)) {
    if (!mStatus.Error()) mStatus.SetCode(ZnxStatus::UnknownError);
    return false;
  }
  return true;
}

// ---- Resetting

void ZnxImporter::DestroyTakes() {
  // The takes were copied with ZnxNew, so they are freed here.
  for (ZnxTakeInfo* take : mTakes) ZnxDelete(take);
  mTakes.Clear();
}

void ZnxImporter::DestroyFileSceneInfo() {
  if (mFileSceneInfo) mFileSceneInfo->Destroy();
  mFileSceneInfo = nullptr;
}

void ZnxImporter::CloseReader() {
  // A running worker uses the reader: it finishes first.
  WaitForWorker();
  if (mReader) {
    mReader->FileClose();
    // Create callbacks allocate their reader through the SDK allocator (ZnxNew).
    void* block = dynamic_cast<void*>(mReader);
    mReader->~ZnxFormatReader();
    ZnxFree(block);
  }
  mReader = nullptr;
  // Everything read from the file returns to its default, so the next open starts clean.
  mFileAxisSystem = ZnxAxisSystem();
  mFileSystemUnit = ZnxSystemUnit();
  mFileStatistics.Reset();
  mFileTimeMode = 0;
  mWorkerResult = false;
  mWorkerRunning.store(false, std::memory_order_release);
  if (mFile) ZnxDelete(mFile);
  mFile = nullptr;
  mStream = nullptr;
  mStreamData = nullptr;
  // The options must be collected again from the next reader.
  mImportOptionsCollected = false;
}

void ZnxImporter::Reset() {
  CloseReader();
  DestroyTakes();
  mActiveTakeName = "";
  DestroyFileSceneInfo();
  // Unlike CloseReader, Reset also forgets the version, file name, status, takes and scene info.
  mMajor = mMinor = mRevision = 0;
  mFileName = "";
  mStatus.Clear();
  if (mHeaderInfo) mHeaderInfo->Reset();
}
