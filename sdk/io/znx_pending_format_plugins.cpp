/*
 * Implements placeholder readers and writers whose open, create, read-option, read and write calls
 * all return false and set the status to an error that names the format. Closing reports that no
 * file is opened. A null format is stored as an empty string, so the message never prints a null.
 */
#include "sdk/io/znx_pending_format_plugins.h"

#include "sdk/foundation/znx_status.h"

ZnxPendingFormatReader::ZnxPendingFormatReader(ZnxManager* manager, int32_t id, ZnxStatus* status,
                                               const char* format)
    : ZnxFormatReader(manager, id, status), mFormat(format ? format : "") {}

// Used by the reader's Refuse; with a null status it only returns false.
bool ZnxRefusePendingRead(ZnxStatus* status, const char* format) {
  if (status) {
    status->SetCodeFormatted(ZnxStatus::UnknownError, "%s files cannot be read by this version", format ? format : "");
  }
  return false;
}

bool ZnxPendingFormatReader::Refuse() { return ZnxRefusePendingRead(mStatus, mFormat.CStr()); }

bool ZnxPendingFormatReader::FileOpen(const char*) { return Refuse(); }
bool ZnxPendingFormatReader::FileOpen(ZnxUserStream*, void*) { return Refuse(); }

bool ZnxPendingFormatReader::FileClose() {
  // These objects never hold a file, so closing always fails, in line with IsFileOpen.
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
  return false;
}

bool ZnxPendingFormatReader::GetReadOptions(bool) { return Refuse(); }
bool ZnxPendingFormatReader::Read(ZnxDocument*) { return Refuse(); }

ZnxPendingFormatWriter::ZnxPendingFormatWriter(ZnxManager* manager, int32_t id, ZnxStatus* status,
                                               const char* format)
    : ZnxFormatWriter(manager, id, status), mFormat(format ? format : "") {}

bool ZnxPendingFormatWriter::Refuse() {
  if (mStatus) {
    mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s files cannot be written by this version", mFormat.CStr());
  }
  return false;
}

bool ZnxPendingFormatWriter::FileCreate(const char*) { return Refuse(); }
bool ZnxPendingFormatWriter::FileCreate(ZnxUserStream*, void*) { return Refuse(); }

bool ZnxPendingFormatWriter::FileClose() {
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
  return false;
}

bool ZnxPendingFormatWriter::Write(ZnxDocument*) { return Refuse(); }
