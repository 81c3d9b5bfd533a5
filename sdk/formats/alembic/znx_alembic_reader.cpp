/*
 * Passes each plug-in call on to its one importer, which the constructor creates and which
 * FileClose or the destructor destroys. Every call checks the importer pointer, so after
 * FileClose, opens and reads fail and IsFileOpen is false. When an open fails, the importer's
 * error text goes into the reader's status as InvalidFile.
 */
#include "sdk/formats/alembic/znx_alembic_reader.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/alembic/znx_alembic_importer.h"
#include "sdk/scene/znx_scene.h"

ZnxAlembicReader::ZnxAlembicReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxFormatReader(manager, id, status), mImporter(ZnxNew<ZnxAlembicImporter>()) {}

ZnxAlembicReader::~ZnxAlembicReader() { ZnxDelete(mImporter); }

bool ZnxAlembicReader::ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision) {
  major = 1;
  minor = 0;
  revision = 0;
  return true;
}

bool ZnxAlembicReader::FileOpen(const char* fileName) {
  if (!mImporter || !fileName || !*fileName) return false;
  if (mImporter->Open(fileName)) return true;
  // The archive layer says why: an HDF5 archive, a damaged one, a file that is none.
  if (mStatus && !mImporter->GetOpenError().IsEmpty()) {
    // Passed through "%s" so a percent sign in the message is not read as a format.
    mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "%s", mImporter->GetOpenError().CStr());
  }
  return false;
}

bool ZnxAlembicReader::FileClose() {
  // Nulling the pointer lets a second FileClose return true and makes later calls fail on the
  // pointer check.
  ZnxDelete(mImporter);
  mImporter = nullptr;
  return true;
}

bool ZnxAlembicReader::IsFileOpen() { return mImporter && mImporter->IsOpen(); }

void ZnxAlembicReader::SetProgress(ZnxProgress* progress) {
  if (mImporter) mImporter->SetProgress(progress);
}

bool ZnxAlembicReader::Read(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  // A non-scene document or a closed reader is refused without setting the status.
  if (!document->GetClassId().Is(ZnxScene::ClassId) || !mImporter) return false;
  return mImporter->Read(static_cast<ZnxScene*>(document));
}
