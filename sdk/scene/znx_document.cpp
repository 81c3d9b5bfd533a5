#include "sdk/scene/znx_document.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"

ZNX_OBJECT_IMPLEMENT(ZnxDocument)

void ZnxDocument::Compact() {
  const int32_t count = GetMemberCount();
  for (int32_t i = 0; i < count; ++i) {
    if (ZnxObject* member = GetMember(i)) member->Compact();
  }
}
