#include "sdk/io/native/znx_legacy_v5_writer.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/scene/znx_scene.h"

ZnxLegacyV5Writer::ZnxLegacyV5Writer(ZnxManager* manager, ZnxExporter* exporter, int32_t id,
                                     ZnxStatus* status)
    : ZnxFormatWriter(manager, id, status), mExporter(exporter) {
  if (mExporter) SetIOSettings(mExporter->GetIOSettings());
}

ZnxLegacyV5Writer::~ZnxLegacyV5Writer() {
  if (mStream) FileClose();
}

bool ZnxLegacyV5Writer::FileCreate(const char* /*fileName*/) {
  // Version-5 files are written only as content embedded in a newer native file.
  if (mStatus) mStatus->SetCode(ZnxStatus::UnsupportedFileVersion);
  return false;
}

bool ZnxLegacyV5Writer::FileClose() {
  if (!mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  mStream->Close();
  ZnxDelete(mStream);
  mStream = nullptr;
  return true;
}

bool ZnxLegacyV5Writer::Write(ZnxDocument* document) {
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (!scene) return false;
  if (!mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not created");
    return false;
  }
  return WriteScene(scene);
}

bool ZnxLegacyV5Writer::Write(ZnxDocument* document, ZnxFieldStream* stream) {
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (!scene) return false;
  if (!stream && !mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not created");
    return false;
  }
  // The caller's stream is borrowed for this call; ours is put back afterwards.
  ZnxFieldStream* own = mStream;
  if (stream) mStream = stream;
  const bool written = WriteScene(scene);
  mStream = own;
  return written;
}

bool ZnxLegacyV5Writer::WriteScene(ZnxScene* /*scene*/) {
  // The version-5 object layout is not written yet.
  if (mStatus) mStatus->SetCode(ZnxStatus::UnsupportedFileVersion);
  return false;
}
