#pragma once
// The OBJ writer. It registers with the built-in plug-ins; writing OBJ files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxObjWriter : public ZnxPendingFormatWriter {
 public:
  ZnxObjWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatWriter(manager, id, status, "OBJ") {}
};
