#pragma once
// The DXF writer. It registers with the built-in plug-ins; writing DXF files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxDxfWriter : public ZnxPendingFormatWriter {
 public:
  ZnxDxfWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatWriter(manager, id, status, "DXF") {}
};
