#pragma once
// The YZR reader. It registers with the built-in plug-ins; reading YZR files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxYzrReader : public ZnxPendingFormatReader {
 public:
  ZnxYzrReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatReader(manager, id, status, "YZR") {}
};
