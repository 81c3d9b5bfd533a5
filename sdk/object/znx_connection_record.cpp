/*
 * Records are placement-constructed in ZnxMalloc memory with a zero count; Release destroys and
 * frees one once its count falls to zero.
 */
#include "sdk/object/znx_connection_record.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"

ZnxConnectionRecord* ZnxConnectionRecord::Create(ZnxPropertyPage* page, int32_t id) {
  return new (ZnxMalloc(sizeof(ZnxConnectionRecord))) ZnxConnectionRecord(page, id);
}

void ZnxConnectionRecord::Release(bool wipe) {
  if (--mRefCount > 0) return;
  if (wipe) mPoint.ClearWithoutNotify();
  this->~ZnxConnectionRecord();
  ZnxFree(this);
}
