/*
 * Opens a zip archive by unpacking it and hands the import of one of its files to a second
 * importer. FileOpen unpacks the archive, then ChooseFile asks the manager's plugin registry for a
 * reader by file name and initializes an inner importer on the first match; Read later imports
 * through that same inner importer. A thread-local counter, raised by a scoped guard around both
 * the inner Initialize and Import, bounds how deep archives inside archives are opened. Errors of
 * the inner importer are copied into this reader's status, and entries left out while unpacking
 * become details of the user notification.
 */
#include "sdk/formats/zip/znx_zip_reader.h"

#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/zip/znx_zip_extraction.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_user_notification.h"

namespace {

// How many archives the importing thread is inside now: an archive in an archive is read by
// this reader again, through a second importer on the same thread.
thread_local int32_t sZipNesting = 0;

// Scoped guard: the count stays raised while it lives, so a nested FileOpen on this thread sees
// it, and drops on every way out, early returns included.
class ZipNestingLevel {
 public:
  ZipNestingLevel() { ++sZipNesting; }
  ~ZipNestingLevel() { --sZipNesting; }
  ZipNestingLevel(const ZipNestingLevel&) = delete;
  ZipNestingLevel& operator=(const ZipNestingLevel&) = delete;
};

}  // namespace

ZnxZipReader::ZnxZipReader(ZnxManager* manager, int32_t id, ZnxStatus* status, const char* extractionFolder)
    : ZnxFormatReader(manager, id, status), mExtractionFolder(extractionFolder ? extractionFolder : "") {}

ZnxZipReader::~ZnxZipReader() { FileClose(); }

bool ZnxZipReader::FileOpen(const char* fileName) {
  FileClose();
  if (!fileName || !*fileName) return false;
  // With kMaxNesting 2 the outermost archive opens at 0, one inside it at 1, and a third level
  // sees 2 and fails.
  if (sZipNesting >= kMaxNesting) {
    if (mStatus) {
      mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "An archive inside an archive is opened only %d levels deep",
                                kMaxNesting);
    }
    return false;
  }
  mExtraction = ZnxNew<ZnxZipExtraction>();
  if (!mExtraction) return false;
  const bool unpacked = ZnxZipExtractArchive(*mExtraction, fileName, mExtractionFolder.CStr(), mStatus,
                                             [this](const std::string& text) { Note(text.c_str()); });
  // Taken even on failure, so the folder the extraction made can be deleted below; it also
  // outlives FileClose, which deletes mExtraction.
  mPrivateFolder = mExtraction->folder;
  if (unpacked && ChooseFile()) return true;
  // Nothing of a failed archive is worth keeping.
  if (!mPrivateFolder.IsEmpty()) ZnxPathUtils::Delete(mPrivateFolder.CStr());
  return false;
}

bool ZnxZipReader::ChooseFile() {
  const ZnxIOPluginRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
  if (!registry) return false;
  for (int32_t i = 0; i < mExtraction->files.GetCount(); ++i) {
    const char* path = mExtraction->files.GetStringAt(i);
    int32_t reader = -1;
    if (!registry->FindReaderForFileName(path, &reader) || reader < 0) continue;
    // The first file a reader knows decides, whether it opens or not.
    mChosenFile = path;
    mInner = ZnxImporter::Create(mManager, "");
    if (!mInner) break;
    // The private folder becomes the inner importer's media folder, so an archive inside is
    // unpacked below the outer one's folder.
    mInner->SetMediaFolder(mExtraction->folder.CStr());
    // Spans Initialize, where the inner reader's FileOpen runs and checks the nesting count.
    ZipNestingLevel level;
    if (mInner->Initialize(path, reader, GetIOSettings())) return true;
    CopyInnerStatus();
    mInner->Destroy();
    mInner = nullptr;
    break;
  }
  // Reached with an empty name only when no file matched a reader; a match that failed already has
  // the inner importer's status copied.
  if (mChosenFile.IsEmpty() && mStatus) {
    mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "The archive holds no file of a format that can be read");
  }
  mChosenFile.Clear();
  return false;
}

bool ZnxZipReader::FileClose() {
  // The private folder is left on disk; only FileOpen's failure path deletes it.
  if (mInner) mInner->Destroy();
  mInner = nullptr;
  ZnxDelete(mExtraction);
  mExtraction = nullptr;
  mChosenFile.Clear();
  return true;
}

bool ZnxZipReader::Read(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  if (!mExtraction) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Cannot access file content");
    return false;
  }
  if (mChosenFile.IsEmpty() || !mInner) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unsupported file content");
    return false;
  }
  ZipNestingLevel level;
  const bool read = mInner->Import(document);
  // A failure says why: the inner file's reader told its own importer.
  if (!read) CopyInnerStatus();
  return read;
}

void ZnxZipReader::CopyInnerStatus() {
  // Copies only when the inner importer holds an error, so a status set here is not overwritten by
  // a clean one.
  if (mStatus && mInner && mInner->GetStatus().Error()) *mStatus = mInner->GetStatus();
}

void ZnxZipReader::Note(const char* text) {
  ZnxUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr;
  if (notification) notification->AddDetail(kNotificationEntry, text);
}
