#pragma once
// The Acclaim ASF reader. It registers with the built-in plug-ins; reading Acclaim ASF files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxAsfReader : public ZnxPendingFormatReader {
 public:
  ZnxAsfReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatReader(manager, id, status, "Acclaim ASF") {}
};
