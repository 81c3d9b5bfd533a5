#pragma once
// The toolkit's records are passed as the address of their pointer and allocated on first use.

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"

// The record *address points at, allocated zeroed when the pointer is null; null, with
// ERR_INVALID_ARG or ERR_NO_MEM pushed, for a null address or when no memory is left.
template <typename T>
T* YzrRecordAt(T** address) {
  if (!address) {
    YzrPushError(ERR_INVALID_ARG);
    return nullptr;
  }
  if (!*address) {
    *address = static_cast<T*>(ZnxCalloc(1, sizeof(T)));
    if (!*address) YzrPushError(ERR_NO_MEM);
  }
  return *address;
}
