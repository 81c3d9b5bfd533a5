#pragma once
// The Motion Analysis HTR reader. It registers with the built-in plug-ins; reading Motion Analysis HTR files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxHtrReader : public ZnxPendingFormatReader {
 public:
  ZnxHtrReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatReader(manager, id, status, "Motion Analysis HTR") {}
};
