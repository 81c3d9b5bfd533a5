/*
 * Implements the never-savable base; Initialize records the file name, with null stored as empty,
 * and clears the status.
 */
#include "sdk/io/znx_io_base.h"

ZNX_OBJECT_IMPLEMENT(ZnxIOBase)

void ZnxIOBase::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  SetObjectFlag(eSavable, false);
}

bool ZnxIOBase::Initialize(const char* fileName, int32_t /*id*/, ZnxIOSettings* /*settings*/) {
  mFileName = fileName ? fileName : "";
  mStatus.Clear();
  return true;
}
