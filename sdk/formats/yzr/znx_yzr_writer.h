#pragma once
// The YZR writer. It registers with the built-in plug-ins; writing YZR files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxYzrWriter : public ZnxPendingFormatWriter {
 public:
  ZnxYzrWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatWriter(manager, id, status, "YZR") {}
};
