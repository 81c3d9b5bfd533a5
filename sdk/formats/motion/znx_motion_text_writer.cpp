/*
 * Common plumbing of the text motion writers. FileCreate opens a tokenizer core on the temporary
 * path of a replacing file. Write checks the document, runs the subclass's WriteScene and commits.
 * Finish is the one place that closes the core and then either moves the temporary file into place
 * or discards it. Every path that does not reach a successful commit discards it, including
 * FileClose and the destructor.
 */
#include "sdk/formats/motion/znx_motion_text_writer.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_motion_tokenizer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_scene.h"

ZnxMotionTextWriter::ZnxMotionTextWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxFormatWriter(manager, id, status) {}

ZnxMotionTextWriter::~ZnxMotionTextWriter() { Finish(false); }

void ZnxMotionTextWriter::Fail(const char* message) {
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", message);
}

bool ZnxMotionTextWriter::Option(const char* path, bool fallback) const {
  return mIOSettings ? mIOSettings->GetBoolProp(path, fallback) : fallback;
}

bool ZnxMotionTextWriter::FileCreate(const char* fileName) {
  Finish(false);
  mCore = CreateCore();
  if (mCore && fileName && mTarget.Begin(fileName) && mCore->Open(mTarget.GetTemporaryPath(), "w")) return true;
  Finish(false);
  if (mStatus) {
    mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Cannot open file \"%s\" for writing", fileName ? fileName : "");
  }
  return false;
}

bool ZnxMotionTextWriter::Finish(bool commit) {
  bool ok = true;
  if (mCore) {
    ok = mCore->Close();
    ZnxDelete(mCore);
    mCore = nullptr;
  }
  if (commit && ok) return mTarget.Commit();
  mTarget.Discard();
  // Without commit, the result is only whether the close succeeded; with commit and a failed
  // close, the file is discarded and false is returned.
  return ok && !commit;
}

bool ZnxMotionTextWriter::FileClose() {
  if (!mCore) {
    Fail("File not opened");
    return false;
  }
  // A file that no write completed is not the export: it leaves nothing behind.
  Finish(false);
  return true;
}

bool ZnxMotionTextWriter::Write(ZnxDocument* document) {
  if (!document) {
    Fail("Invalid document handle");
    return false;
  }
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (!scene) {
    Fail("Document not supported");
    return false;
  }
  if (!mCore) {
    Fail("File not opened");
    return false;
  }
  if (mStatus) mStatus->Clear();
  // The stream is checked before Finish(true), which both closes the core and moves the file into
  // place; a short circuit skips the commit.
  const bool written = WriteScene(scene) && mCore->IsStreamGood() && Finish(true);
  if (!written) {
    Finish(false);
    // A status WriteScene already set is kept; only a failure that left none gets the generic
    // message.
    if (!mStatus || !mStatus->Error()) Fail("File not written");
  }
  return written;
}
