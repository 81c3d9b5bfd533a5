#pragma once
// The Acclaim AMC writer. It registers with the built-in plug-ins; writing Acclaim AMC files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxAmcWriter : public ZnxPendingFormatWriter {
 public:
  ZnxAmcWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatWriter(manager, id, status, "Acclaim AMC") {}
};
