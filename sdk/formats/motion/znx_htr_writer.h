#pragma once
// The Motion Analysis HTR writer. It registers with the built-in plug-ins; writing Motion Analysis HTR files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxHtrWriter : public ZnxPendingFormatWriter {
 public:
  ZnxHtrWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatWriter(manager, id, status, "Motion Analysis HTR") {}
};
