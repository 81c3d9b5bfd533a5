#include "sdk/io/native/znx_legacy_v5_reader.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/znx_importer.h"
#include "sdk/scene/znx_scene.h"

namespace {
// Files from 7000 on use the 7.x layout, which the newer native readers handle.
constexpr int32_t kFirst7xVersion = 7000;
}  // namespace

ZnxLegacyV5Reader::ZnxLegacyV5Reader(ZnxManager* manager, ZnxImporter* importer, int32_t id,
                                     ZnxStatus* status)
    : ZnxFormatReader(manager, id, status), mImporter(importer) {
  if (mImporter) SetIOSettings(mImporter->GetIOSettings());
}

ZnxLegacyV5Reader::~ZnxLegacyV5Reader() {
  if (mStream) {
    mStream->Close();
    ZnxDelete(mStream);
  }
}

bool ZnxLegacyV5Reader::Accept(bool opened) {
  if (opened) {
    mVersion = mStream->GetFileVersion();
    if (mVersion < kFirst7xVersion && !mStream->IsVersion7Mode()) return true;
    if (mStatus) mStatus->SetCode(ZnxStatus::UnsupportedFileVersion);
  }
  mStream->Close();
  ZnxDelete(mStream);
  mStream = nullptr;
  mVersion = 0;
  return false;
}

bool ZnxLegacyV5Reader::FileOpen(const char* fileName) {
  FileClose();
  if (mStatus) mStatus->Clear();
  mStream = ZnxNew<ZnxFieldStream>(mStatus, false);
  return Accept(mStream->OpenFile(fileName));
}

bool ZnxLegacyV5Reader::FileOpen(const char* fileName, uint32_t /*openFlags*/) {
  return FileOpen(fileName);
}

bool ZnxLegacyV5Reader::FileOpen(ZnxFile* file) {
  FileClose();
  if (mStatus) mStatus->Clear();
  mStream = ZnxNew<ZnxFieldStream>(mStatus, false);
  const bool opened = file && mStream->OpenZnxFile(file);
  if (file) ZnxDelete(file);
  return Accept(opened);
}

bool ZnxLegacyV5Reader::FileOpen(ZnxUserStream* stream, void* streamData) {
  FileClose();
  if (mStatus) mStatus->Clear();
  mStream = ZnxNew<ZnxFieldStream>(mStatus, false);
  return Accept(stream && mStream->OpenStream(stream, streamData));
}

bool ZnxLegacyV5Reader::FileClose() {
  if (!mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  mStream->Close();
  ZnxDelete(mStream);
  mStream = nullptr;
  return true;
}

bool ZnxLegacyV5Reader::IsFileOpen() { return mStream != nullptr; }

bool ZnxLegacyV5Reader::ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision) {
  major = mVersion / 1000;
  minor = (mVersion % 1000) / 100;
  revision = mVersion % 100;
  return mStream != nullptr;
}

bool ZnxLegacyV5Reader::GetReadOptions(bool parse) {
  return mStream && GetReadOptions(mStream, parse);
}

bool ZnxLegacyV5Reader::Read(ZnxDocument* document) {
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  return mStream && scene && Read(scene, mStream);
}

bool ZnxLegacyV5Reader::GetReadOptions(ZnxFieldStream* stream, bool /*parse*/) {
  // The version-5 object layout is not read yet.
  (void)stream;
  if (mStatus) mStatus->SetCode(ZnxStatus::UnsupportedFileVersion);
  return false;
}

bool ZnxLegacyV5Reader::Read(ZnxScene* scene, ZnxFieldStream* stream) {
  (void)scene;
  (void)stream;
  if (mStatus) mStatus->SetCode(ZnxStatus::UnsupportedFileVersion);
  return false;
}
