#pragma once
// The OBJ reader. It registers with the built-in plug-ins; reading OBJ files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxObjReader : public ZnxPendingFormatReader {
 public:
  ZnxObjReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatReader(manager, id, status, "OBJ") {}
};
