#pragma once
// The DXF reader. It registers with the built-in plug-ins; reading DXF files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxDxfReader : public ZnxPendingFormatReader {
 public:
  ZnxDxfReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatReader(manager, id, status, "DXF") {}
};
