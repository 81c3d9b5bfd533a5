#pragma once
// The Acclaim ASF writer. It registers with the built-in plug-ins; writing Acclaim ASF files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxAsfWriter : public ZnxPendingFormatWriter {
 public:
  ZnxAsfWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatWriter(manager, id, status, "Acclaim ASF") {}
};
