// The version-5 reader's life: construction, opening and closing, the version, and the
// read options gathered before a read.

#include "sdk/io/native/znx_legacy_v5_reader.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/znx_c_numeric_locale.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Files from 7000 on use the 7.x layout, which the newer native readers handle.
constexpr int32_t kV5First7xVersion = 7000;
// The settings path read as an int for the field stream's cache size; FileOpen uses 8 when the
// option is absent or the reader has no settings.
constexpr const char* kV5CacheSizeOption = "Import|AdvOptGrp|Cache|CacheSize";

}  // namespace

// The four name tables are made case-sensitive before any read fills them. The importer's I/O
// settings are taken only when an importer is given; with none, SetIOSettings is not called here.
ZnxLegacyV5Reader::ZnxLegacyV5Reader(ZnxManager* manager, ZnxImporter* importer, int32_t id,
                                     ZnxStatus* status)
    : ZnxFormatReader(manager, id, status), mImporter(importer) {
  // The tables compare names with regard to case, as the files were written.
  for (ZnxNameMap* table : {&mModels, &mTargets, &mUpTargets, &mBackgrounds}) table->SetCaseSensitive(true);
  if (mImporter) SetIOSettings(mImporter->GetIOSettings());
}

// An open stream is closed through FileClose, which also deletes it. The scene information and the
// take infos are then released, so pointers handed out by GetSceneInfo and GetTakeInfoList are
// invalid after destruction.
ZnxLegacyV5Reader::~ZnxLegacyV5Reader() {
  if (mStream) FileClose();
  // The document information belongs to no manager list: this reader owns it.
  if (mSceneInfo) mSceneInfo->Destroy();
  DestroyTakeInfos();
}

// Deletes each take info and then empties the array, so the list never keeps pointers to deleted
// entries.
void ZnxLegacyV5Reader::DestroyTakeInfos() {
  for (ZnxTakeInfo* take : mTakeInfos) ZnxDelete(take);
  mTakeInfos.Clear();
}

// Reads a boolean read option, or returns the fallback when the reader has no settings.
// GetIOSettings is called through a non-const this.
bool ZnxLegacyV5Reader::Option(const char* path, bool fallback) const {
  const ZnxIOSettings* settings = const_cast<ZnxLegacyV5Reader*>(this)->GetIOSettings();
  return settings ? settings->GetBoolProp(path, fallback) : fallback;
}

bool ZnxLegacyV5Reader::IsOldLayout() const { return mStream && mStream->GetNoDefinitionsFlag(); }

// Keeps the stream only when the open succeeded, the version is below 7000 and the stream is not
// in version-7 mode. For example, 6100 is kept and 7100 is refused. A refused but successful open
// reports UnsupportedFileVersion; a failed open keeps the stream's own status. In both cases the
// stream is closed, deleted and nulled, so IsFileOpen turns false.
bool ZnxLegacyV5Reader::FinishOpen(bool opened) {
  if (opened && mStream->GetFileVersion() < kV5First7xVersion && !mStream->IsVersion7Mode()) return true;
  if (opened && mStatus) mStatus->SetCode(ZnxStatus::UnsupportedFileVersion);
  mStream->Close();
  ZnxDelete(mStream);
  mStream = nullptr;
  return false;
}

// Resets any camera resolution, closes a previous stream and clears the status before opening. A
// null name is never opened but still passes through FinishOpen, which frees the new stream.
bool ZnxLegacyV5Reader::FileOpen(const char* fileName) {
  if (mCameraResolution) *mCameraResolution = CameraResolution();
  if (mStream) FileClose();
  if (mStatus) mStatus->Clear();
  mStream = ZnxNew<ZnxFieldStream>(mStatus, false);
  const ZnxIOSettings* settings = GetIOSettings();
  mStream->SetCacheSize(settings ? settings->GetIntProp(kV5CacheSizeOption, 8) : 8);
  const ZnxString path = ZnxPathUtils::Bind(ZnxPathUtils::GetWorkingFolder().CStr(), fileName ? fileName : "", true);
  ZnxFileHeaderInfo local;
  // The importer's header info is filled when it has one; otherwise a local copy is used and
  // dropped on return.
  ZnxFileHeaderInfo* info = mImporter && mImporter->GetFileHeaderInfo() ? mImporter->GetFileHeaderInfo() : &local;
  // Sections are opened by the reads themselves: the read options and the read tell a file's
  // own sections from embedded content by whether one is open.
  const bool opened = fileName && mStream->OpenFile(path.CStr(), this, false, false, info);
  // The render resolution is applied only when the header reports one with a nonzero width and
  // height and a non-empty mode.
  if (opened && info->mCameraResolutionPresent && info->mCameraWidth != 0.0 && info->mCameraHeight != 0.0 &&
      !info->mCameraResolutionMode.IsEmpty()) {
    SetRenderResolution(info->mCameraName.CStr(), info->mCameraResolutionMode.CStr(), info->mCameraWidth,
                        info->mCameraHeight);
  }
  return FinishOpen(opened);
}

// The open flags are ignored; the file is opened as by name.
bool ZnxLegacyV5Reader::FileOpen(const char* fileName, uint32_t /*openFlags*/) { return FileOpen(fileName); }

// Opens a user stream the same way as a file, but the header info is discarded and no render
// resolution is taken from it. A null stream fails.
bool ZnxLegacyV5Reader::FileOpen(ZnxUserStream* stream, void* streamData) {
  if (mStream) FileClose();
  if (mStatus) mStatus->Clear();
  mStream = ZnxNew<ZnxFieldStream>(mStatus, false);
  ZnxFileHeaderInfo local;
  return FinishOpen(stream && mStream->OpenStream(stream, streamData, this, false, false, &local));
}

// With no stream, reports UnknownError. If Close fails, the stream is kept, so IsFileOpen stays
// true.
bool ZnxLegacyV5Reader::FileClose() {
  if (!mStream) {
    if (mStatus) mStatus->SetCode(ZnxStatus::UnknownError);
    return false;
  }
  if (!mStream->Close()) return false;
  ZnxDelete(mStream);
  mStream = nullptr;
  return true;
}

bool ZnxLegacyV5Reader::IsFileOpen() { return mStream != nullptr; }

// Splits the decimal version: 5800 gives 5, 8, 0 and 5120 gives 5, 1, 20. The return is true
// whenever a stream exists, even when the version is 0.
bool ZnxLegacyV5Reader::ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision) {
  const int32_t version = mStream && mStream->GetSectionCount() > 0 ? mStream->GetFileVersion() : 0;
  major = version / 1000;
  minor = (version % 1000) / 100;
  revision = version % 100;
  return mStream != nullptr;
}

void ZnxLegacyV5Reader::SetLayoutFromVersion(bool sectionZeroOpen) {
  int32_t major = 0, minor = 0, revision = 0;
  ReportFileVersion(major, minor, revision);
  // A version of 0 (no section) also takes the old layout. For 5.8.00 with section 0 not open, the
  // flag is left as it was.
  if (major < 5 || (major == 5 && minor < 8)) {
    mStream->SetNoDefinitionsFlag(true);
  } else if (major == 5 && minor == 8 && revision == 0) {
    // 5.8.00 files were written both ways: the section itself tells.
    if (sectionZeroOpen) mStream->SetNoDefinitionsFlag(mStream->GetFieldCount("Definitions") == 0);
  } else {
    mStream->SetNoDefinitionsFlag(false);
  }
}

bool ZnxLegacyV5Reader::GetReadOptions(bool parse) { return GetReadOptions(nullptr, parse); }

// A given stream replaces mStream for the call, and the reader's own is restored at the end. The
// early return happens only when both are null, so nothing needs restoring there.
bool ZnxLegacyV5Reader::GetReadOptions(ZnxFieldStream* stream, bool parse) {
  ZnxFieldStream* own = mStream;
  if (stream) mStream = stream;
  if (!mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  // Keeps number parsing in the "C" form until the function returns.
  ZnxScopedCNumericLocale cLocale;
  bool result = true;
  // A stream with an open section holds embedded content. Without parse, the call returns false.
  if (mStream->GetCurrentSectionIndex() != -1) {
    // Embedded content: its options come from the block the caller left open.
    if (parse) ReadOldLayoutOptions();
    result = parse;
  } else if (ReadSummary()) {
    if (mStream->OpenSection(0)) {
      SetLayoutFromVersion(true);
      mStream->CloseSection();
    } else {
      SetLayoutFromVersion(false);
    }
  } else if (!parse || !mStream->OpenSection(0)) {
    result = false;
  } else {
    SetLayoutFromVersion(true);
    ReadOldLayoutOptions();
    // A file is input: the options counted here are never written back into it.
    mStream->CloseSection();
  }
  // Puts the reader's own stream back, whichever stream was used.
  mStream = own;
  return result;
}

// Accepts only scenes. A null or non-scene document sets UnknownError with a message, and the read
// uses the reader's own stream.
bool ZnxLegacyV5Reader::Read(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (!scene) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Document not supported");
    return false;
  }
  return Read(scene, nullptr);
}

// An exact lookup by the full name; a null name gives null.
ZnxObject* ZnxLegacyV5Reader::FindObject(const char* fullName) const {
  if (!fullName) return nullptr;
  auto* node = mObjects.Find(ZnxString(fullName));
  return node ? node->GetValue() : nullptr;
}

// A null name or object is ignored.
void ZnxLegacyV5Reader::RecordObject(const char* fullName, ZnxObject* object) {
  if (fullName && object) mObjects.Insert(ZnxString(fullName), object);
}

// Empties the name tables and the texture list. The object table and the take infos are kept.
void ZnxLegacyV5Reader::ClearTables() {
  mModels.Clear();
  mTargets.Clear();
  mUpTargets.Clear();
  mBackgrounds.Clear();
  mTextureList.Clear();
}
